/*
 * Turns the current window picture into a checked and exported checkpoint, and measures brightness
 * at fixed world points on it. captureCheckpoint owns the image and lends it to an inspect
 * callback, where observeRoadSamples or copyPixels can read it. observeRoadSamples projects the
 * points, measures them and hands its luma list on through previous, which links one checkpoint to
 * the next. For the comparison to mean anything, the caller must pass the same samples in the same
 * order each time.
 */
#include "selftest/support/visual_checkpoints.h"

#include <cmath>
#include <ostream>
#include <sstream>

#include "gfx/gfx.h"

namespace korvale {

bool captureCheckpoint(FixtureReport& report, const std::filesystem::path& directory, const std::string& fileName,
                       const CheckpointRule& rule, const std::function<void(const Image&)>& inspect)
{
    const Image image = LoadImageFromScreen();
    // A wrong size is only recorded; the export, the count and the inspection still follow.
    expect(report, image.width == checkpointWidth && image.height == checkpointHeight,
           rule.dimensionPrefix + fileName);
    const std::filesystem::path file = directory / fileName;
    const bool written = ExportImage(image, file.c_str());
    expect(report, written, "Visual checkpoint / " + fileName);
    if (rule.countAlways || written) {
        ++report.captures;
    }
    // inspect also runs after a failed export. The image is released right after it, so a callback
    // must copy whatever it wants to keep.
    if (inspect) {
        inspect(image);
    }
    UnloadImage(image);
    return written;
}

RoadSampleObservation measureRoadSamples(const Color* pixels, int width, int height,
                                         const std::vector<Vector2>& screenPoints, const std::vector<float>& previous)
{
    RoadSampleObservation o;
    // -1 can mark an unseen sample because a measured luma is never below 0.
    o.luma.assign(screenPoints.size(), -1.0f);
    for (std::size_t j = 0; j < screenPoints.size(); ++j) {
        const int px = static_cast<int>(std::roundf(screenPoints[j].x));
        const int py = static_cast<int>(std::roundf(screenPoints[j].y));
        // The margin is two pixels, one more than the block needs: at width 1440, px may run from
        // 2 to 1437 and the block reads columns 1 to 1438.
        if (px < 2 || px > width - 3 || py < 2 || py > height - 3) {
            continue;
        }
        float luma = 0.0f;
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                const Color c = pixels[static_cast<std::size_t>(py + dy) * static_cast<std::size_t>(width) +
                                       static_cast<std::size_t>(px + dx)];
                // The weights add up to 1, so the mean stays within 0..255. Nine pixels of (100,
                // 200, 50) give 21.26 + 143.04 + 3.61 = 167.91.
                luma += (0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b) / 9.0f;
            }
        }
        o.luma[j] = luma;
        o.lumaSum += luma;
        ++o.visible;
        // An empty or differently sized previous list matches nothing, so the first checkpoint
        // reports matched=0. The test for 0 or more skips samples unseen last time.
        if (previous.size() == o.luma.size() && previous[j] >= 0.0f) {
            const double delta = std::fabs(static_cast<double>(luma) - previous[j]);
            o.deltaSum += delta;
            ++o.matched;
            if (delta > o.maxDelta) {
                o.maxDelta = delta;
            }
        }
    }
    return o;
}

std::vector<Vector2> projectRoadSamples(const WorldCamera& camera, const std::vector<Vec3>& samples)
{
    auto toFloats = [](const Vec3& v) {
        return Vector3{static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
    };
    // The eye is subtracted in double before narrowing to float. Near 10000 a float can only step
    // by about 0.001, which would shift the projected points.
    const Camera3D relative{Vector3{0.0f, 0.0f, 0.0f}, toFloats(camera.target - camera.position), toFloats(camera.up),
                            camera.fovy, camera.projection};
    std::vector<Vector2> points;
    points.reserve(samples.size());
    for (const Vec3& sample : samples) {
        points.push_back(GetWorldToScreen(toFloats(sample - camera.position), relative));
    }
    return points;
}

std::string roadSampleLine(const std::string& fileName, const RoadSampleObservation& o)
{
    std::ostringstream line;
    line << "Observed road samples / " << fileName << ": visible=" << o.visible
         << " mean_luma=" << (o.visible > 0 ? o.lumaSum / o.visible : 0.0) << " matched=" << o.matched
         << " mean_delta=" << (o.matched > 0 ? o.deltaSum / o.matched : 0.0) << " max_delta=" << o.maxDelta
         << " (0..255; no pass threshold)\n";
    return line.str();
}

void observeRoadSamples(const Image& image, const WorldCamera& camera, const std::vector<Vec3>& samples,
                        std::vector<float>& previous, const std::string& fileName, std::ostream& out)
{
    Color* pixels = LoadImageColors(image);
    RoadSampleObservation o;
    if (pixels != nullptr) {
        o = measureRoadSamples(pixels, image.width, image.height, projectRoadSamples(camera, samples), previous);
        UnloadImageColors(pixels);
    } else {
        // Without pixels the list still gets its full length, all unseen, so the next checkpoint
        // compares nothing with it.
        o.luma.assign(samples.size(), -1.0f);
    }
    out << roadSampleLine(fileName, o);
    // Replaced only after measuring, which still needed the old list.
    previous = o.luma;
}

void copyPixels(const Image& image, std::vector<Color>& copy)
{
    Color* pixels = LoadImageColors(image);
    // Cleared before the null test, so a failed read leaves an empty copy and not the last
    // picture's pixels.
    copy.clear();
    if (pixels != nullptr) {
        copy.assign(pixels, pixels + static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height));
        UnloadImageColors(pixels);
    }
}

}  // namespace korvale
