#pragma once
// Visual checkpoints: scene frames kept as evidence at the reference size of 1440 x 900,
// with a dimension check and an export check; the road checkpoint can also measure the
// luma around fixed world points and hand over every pixel.

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "gfx/types.h"
#include "render/renderer/world_camera.h"
#include "selftest/support/fixture_report.h"
#include "world/vec.h"

namespace korvale {

constexpr int checkpointWidth = 1440;
constexpr int checkpointHeight = 900;

// What differs between the three checkpoints.
struct CheckpointRule {
    std::string dimensionPrefix = "Capture dimensions / ";  // the jeep's "1440x900 capture / "
    bool countAlways = true;  // road: counter + 1 whatever the export; else only for a written file
};

// Reads the window after the caller's frames, records "<prefix><file name>" for the
// 1440 x 900 size and "Visual checkpoint / <file name>" for the export into
// directory/fileName, advances the captures counter by the rule, then calls inspect (if
// any) with the image before releasing it. Never throws for a failed check. Returns
// whether the file was written.
bool captureCheckpoint(FixtureReport& report, const std::filesystem::path& directory, const std::string& fileName,
                       const CheckpointRule& rule, const std::function<void(const Image&)>& inspect = {});

// The road samples of one measured checkpoint.
struct RoadSampleObservation {
    std::vector<float> luma;  // per sample: 0..255 when seen, -1 outside the picture
    int visible = 0;
    int matched = 0;          // seen now and in the previous list of the same length
    double lumaSum = 0.0;
    double deltaSum = 0.0;
    double maxDelta = 0.0;
};

// Measures samples already projected to screen points (pixels, unrounded): a sample is
// seen when its rounded pixel keeps the 3 x 3 block around it inside the picture; its
// luma is that block's mean in single precision. previous: the last checkpoint's list.
RoadSampleObservation measureRoadSamples(const Color* pixels, int width, int height,
                                         const std::vector<Vector2>& screenPoints, const std::vector<float>& previous);
// Projects world samples with the camera, both taken relative to the camera's eye.
std::vector<Vector2> projectRoadSamples(const WorldCamera& camera, const std::vector<Vec3>& samples);
// "Observed road samples / <file name>: visible= ... (0..255; no pass threshold)\n"
std::string roadSampleLine(const std::string& fileName, const RoadSampleObservation& observation);

// The road checkpoint's measuring step after the capture: projects, measures, writes the
// observation line to out and replaces previous with the new list.
void observeRoadSamples(const Image& image, const WorldCamera& camera, const std::vector<Vec3>& samples,
                        std::vector<float>& previous, const std::string& fileName, std::ostream& out);
// Replaces copy with every pixel of the image, rows from the top-left.
void copyPixels(const Image& image, std::vector<Color>& copy);

}  // namespace korvale
