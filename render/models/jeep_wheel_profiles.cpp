/*
 * Supplies the two outlines that are revolved about the axle to form the tyre and rim.
 */
#include "render/models/jeep_wheel_profiles.h"

namespace korvale {

const std::vector<Vector2>& jeepTyreProfile()
{
    // Built on the first call and shared afterwards. The points cross the outer side from -x to
    // +x, then return along the inside.
    static const std::vector<Vector2> profile{
        {-0.145f, 0.294f}, {-0.194f, 0.343f}, {-0.21f, 0.41f},  {-0.213f, 0.457f}, {-0.202f, 0.509f}, {-0.181f, 0.541f},
        {-0.125f, 0.562f}, {0.0f, 0.57f},     {0.125f, 0.562f}, {0.181f, 0.541f},  {0.202f, 0.509f},  {0.213f, 0.457f},
        {0.21f, 0.41f},    {0.194f, 0.343f},  {0.145f, 0.294f}, {0.0f, 0.307f}};
    return profile;
}

const std::vector<Vector2>& jeepRimProfile()
{
    static const std::vector<Vector2> profile{{-0.19f, 0.3f},  {-0.177f, 0.314f}, {-0.13f, 0.285f},  {0.13f, 0.285f},
                                              {0.177f, 0.314f}, {0.19f, 0.3f},    {0.135f, 0.274f}, {-0.135f, 0.274f}};
    return profile;
}

}  // namespace korvale
