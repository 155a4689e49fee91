/*
 * Keeps the rest skeleton as a constant table and answers two lookups by joint number, the parent
 * and the rest position. Nothing changes at run time, so the lookups can be called in any order.
 */
#include "render/models/avatar_rig.h"

#include <cassert>

namespace korvale {
namespace {

struct JointRow {
    int32_t parent;
    Vector3 rest;
};

// Row order is the AvatarJoint numbering. Positions are absolute, not offsets from the parent: row
// 6 has y 1.105 although its parent, row 5, is at 1.4.
constexpr JointRow rig[avatarJointCount] = {
    {-1, {0.0f, 0.9f, 0.0f}},         {0, {0.0f, 1.035f, 0.0f}},        {1, {0.0f, 1.325f, 0.0f}},
    {2, {0.0f, 1.46f, 0.0f}},         {3, {0.0f, 1.55f, 0.0f}},         {2, {-0.205f, 1.4f, 0.0f}},
    {5, {-0.283f, 1.105f, 0.0f}},     {6, {-0.312f, 0.855f, 0.0f}},     {7, {-0.317f, 0.803f, -0.009f}},
    {2, {0.205f, 1.4f, 0.0f}},        {9, {0.283f, 1.105f, 0.0f}},      {10, {0.312f, 0.855f, 0.0f}},
    {11, {0.317f, 0.803f, -0.009f}},  {0, {-0.095f, 0.89f, 0.0f}},      {13, {-0.095f, 0.485f, 0.012f}},
    {14, {-0.095f, 0.085f, 0.018f}},  {0, {0.095f, 0.89f, 0.0f}},       {16, {0.095f, 0.485f, 0.012f}},
    {17, {0.095f, 0.085f, 0.018f}},
};

}  // namespace

int32_t avatarJointParent(int32_t index)
{
    assert(index >= 0 && index < static_cast<int32_t>(avatarJointCount));
    return rig[index].parent;
}

Vector3 avatarJointRest(int32_t index)
{
    assert(index >= 0 && index < static_cast<int32_t>(avatarJointCount));
    return rig[index].rest;
}

}  // namespace korvale
