#pragma once
// Ray and rectangle tests. Ray directions are expected to be unit vectors;
// distances are along the direction as given.

#include "gfx/types.h"

// Half-open on the far edges: x in [rec.x, rec.x + width).
bool CheckCollisionPointRec(Vector2 point, Rectangle rec);
// Touching edges do not collide.
bool CheckCollisionRecs(Rectangle rec1, Rectangle rec2);
// The overlap of two rectangles; zero size when they do not overlap.
Rectangle GetCollisionRec(Rectangle rec1, Rectangle rec2);
bool CheckCollisionPointCircle(Vector2 point, Vector2 center, float radius);
bool CheckCollisionCircles(Vector2 center1, float radius1, Vector2 center2, float radius2);

// Hit whenever the line meets the sphere: a sphere wholly behind the origin
// still hits, with a negative distance. From inside, the far root is reported
// and the normal points inward.
RayCollision GetRayCollisionSphere(Ray ray, Vector3 center, float radius);
// Slab test. From inside the box the hit reports the exit point with a
// negative distance (minus the exit distance) and an inward normal.
RayCollision GetRayCollisionBox(Ray ray, BoundingBox box);
// Both faces; hit only for a distance above 1e-6.
RayCollision GetRayCollisionTriangle(Ray ray, Vector3 p1, Vector3 p2, Vector3 p3);
// The nearest triangle hit of the mesh's CPU vertices (through its indices when
// present) placed by transform.
RayCollision GetRayCollisionMesh(Ray ray, Mesh mesh, Matrix transform);
