#pragma once
// Meshes on the GPU. Each array present is uploaded to its own buffer at the
// fixed attribute location of its kind (positions 0, texcoords 1, normals 2,
// colours 3 as normalised bytes, tangents 4, texcoords2 5), so any program
// linked by the layer reads them. The CPU arrays stay with the mesh.

#include "gfx/types.h"

// Needs vertices; does nothing for a mesh already uploaded. dynamic = the
// buffers will be rewritten often (UpdateMeshBuffer). A static unindexed mesh whose
// triangles repeat corners (the same bytes in every array) goes up as its distinct
// corners behind an index list, with triangleCount set: the same triangles, fewer
// corners for the rasterizer to shade.
void UploadMesh(Mesh* mesh, bool dynamic);
// Writes dataSize bytes at offset bytes into buffer index (see
// maxMeshVertexBuffers); a write past the buffer's end is refused with a warning.
// A mesh uploaded as distinct corners first goes back to one GPU corner per
// vertex, from its CPU arrays.
void UpdateMeshBuffer(Mesh mesh, int index, const void* data, int dataSize, int offset);
// Frees the GPU buffers and the CPU arrays.
void UnloadMesh(Mesh mesh);
// Extents of the CPU vertices; all zero for a mesh without vertices.
BoundingBox GetMeshBoundingBox(Mesh mesh);
// True when DrawMesh(mesh, any material, transform) would give no fragment under
// the current matrices: the box of the positions last uploaded for the mesh, placed
// as DrawMesh places it, lies wholly beyond one clip plane. False for a mesh never
// uploaded through UploadMesh, and whenever in doubt.
bool IsMeshOutsideClipVolume(Mesh mesh, Matrix transform);
