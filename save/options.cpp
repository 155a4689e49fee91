/*
 * Turns an Options value into keyword text and back, with isValid guarding both directions.
 * Loading takes the whole file into memory, parses it into a fresh Options and returns that only
 * once it has parsed to the end and passed the range check. Saving checks first, builds the full
 * text in memory and then hands it to atomicWriteFile. The writer puts out the newest revision
 * alone while the reader also takes the older ones, so save and readOptions must name the same
 * keys in the same order.
 */
#include "save/options.h"

#include "save/number_text.h"
#include "save/save_files.h"
#include "save/text_tokens.h"

#include <cmath>
#include <exception>

// The file is read as words in a fixed order; anything unexpected gives every default
// rather than a mixture, and the next save replaces the bad file. Numbers go through the
// save text streams, so the process's locale never changes them.

namespace korvale {

namespace {

// The newest revision the reader accepts and the one save writes. A new key needs this raised, a
// matching revision test in readOptions and a line at the same place in save; otherwise load would
// refuse the file just written.
constexpr int32_t optionsRevision = 6;
const char* const optionsFileName = "options.cfg";

bool inUnitRange(float value)
{
    return std::isfinite(value) && value >= 0.0f && value <= 1.0f;
}

bool readInt(std::istream& in, const char* key, int32_t& value)
{
    return expectKeyword(in, key) && static_cast<bool>(in >> value);
}

bool readFloat(std::istream& in, const char* key, float& value)
{
    return expectKeyword(in, key) && static_cast<bool>(in >> value);
}

bool readBool(std::istream& in, const char* key, bool& value)
{
    return expectKeyword(in, key) && readFlag(in, value);
}

// Reads the keys of the revision in the file's order into options; false on any fault.
bool readOptions(std::istream& in, Options& options)
{
    int32_t revision = 0;
    // A revision of 7 or more is refused outright, because its keys and their order are not known
    // here.
    if (!expectKeyword(in, "KORVALE_OPTIONS") || !(in >> revision) || revision < 1 || revision > optionsRevision) {
        return false;
    }
    if (!readInt(in, "autosave_seconds", options.autosaveSeconds) ||
        !readFloat(in, "sensitivity", options.sensitivity) || !readFloat(in, "volume", options.volume) ||
        !readInt(in, "quality", options.quality) || !readBool(in, "fullscreen", options.fullscreen)) {
        return false;
    }
    // Each block from here on belongs to the revision that added its keys, and a key the file is
    // too old to have keeps its default. A revision 2 file sets shadows, for example, but leaves
    // vsync false and fpsLimit 60.
    if (revision >= 2 && !readInt(in, "shadows", options.shadows)) {
        return false;
    }
    if (revision >= 3 && (!readBool(in, "vsync", options.vsync) || !readInt(in, "fps_limit", options.fpsLimit))) {
        return false;
    }
    if (revision >= 4 && !readBool(in, "dashboard_hud", options.dashboardHud)) {
        return false;
    }
    if (revision >= 5) {
        if (!readFloat(in, "head_bob", options.headBob) || !expectKeyword(in, "audio_categories")) {
            return false;
        }
        // One keyword covers all the values, so the array's size is part of the file format.
        for (float& category : options.audioCategories) {
            if (!(in >> category)) {
                return false;
            }
        }
    }
    if (revision >= 6 && !readInt(in, "antialiasing", options.antialiasing)) {
        return false;
    }
    if (!expectKeyword(in, "END")) {
        return false;
    }
    // Another word after END makes this extraction succeed and the file is refused; the newline
    // that save puts there does not.
    std::string extra;
    return !(in >> extra);
}

}  // namespace

bool Options::isValid(const Options& options)
{
    // The indices are written out, so a category added to the array needs its own test here.
    const bool categoriesValid = inUnitRange(options.audioCategories[0]) && inUnitRange(options.audioCategories[1]) &&
                                 inUnitRange(options.audioCategories[2]) && inUnitRange(options.audioCategories[3]);
    // Autosave takes 0 or 30 to 3600, so 29 fails. The casts to unsigned let one comparison cover
    // both ends: a quality of -1 becomes 4294967295 and fails the test against 2.
    return (options.autosaveSeconds == 0 || (options.autosaveSeconds >= 30 && options.autosaveSeconds <= 3600)) &&
           std::isfinite(options.sensitivity) && options.sensitivity >= 0.01f && options.sensitivity <= 1.0f &&
           inUnitRange(options.volume) && inUnitRange(options.headBob) && categoriesValid &&
           static_cast<uint32_t>(options.quality) <= 2u && static_cast<uint32_t>(options.shadows) <= 3u &&
           static_cast<uint32_t>(options.fpsLimit) <= 1000u &&
           (options.antialiasing == 0 || options.antialiasing == 4);
}

Options Options::load(const std::filesystem::path& directory)
{
    std::string text;
    std::string ignored;
    if (!readFileBounded(directory / optionsFileName, text, ignored)) {
        return Options{};
    }
    detail::WorldTextInput in(text.data(), text.size());
    // A local object takes the values, so a parse that stops halfway leaves nothing behind in the
    // result.
    Options options;
    if (!readOptions(in, options) || !isValid(options)) {
        return Options{};
    }
    return options;
}

bool Options::save(const std::filesystem::path& directory, const Options& options, std::string& failure)
{
    failure.clear();
    try {
        // Refused before the disk is touched: load would answer one bad value with defaults for
        // every setting.
        if (!isValid(options)) {
            failure = "Options contain invalid values.";
            return false;
        }
        detail::WorldTextOutput out;
        out.precision(17);
        // Floats are widened to double so that 17 digits read back to the same float.
        auto real = [](float value) { return static_cast<double>(value); };
        out << "KORVALE_OPTIONS " << optionsRevision << '\n'
            << "autosave_seconds " << options.autosaveSeconds << '\n'
            << "sensitivity " << real(options.sensitivity) << '\n'
            << "volume " << real(options.volume) << '\n'
            << "quality " << options.quality << '\n'
            << "fullscreen " << (options.fullscreen ? 1 : 0) << '\n'
            << "shadows " << options.shadows << '\n'
            << "vsync " << (options.vsync ? 1 : 0) << '\n'
            << "fps_limit " << options.fpsLimit << '\n'
            << "dashboard_hud " << (options.dashboardHud ? 1 : 0) << '\n'
            << "head_bob " << real(options.headBob) << '\n'
            << "audio_categories";
        for (const float category : options.audioCategories) {
            out << ' ' << real(category);
        }
        out << '\n' << "antialiasing " << options.antialiasing << '\n' << "END\n";
        return atomicWriteFile(directory / optionsFileName, out.str(), failure, true);
    } catch (const std::exception& e) {
        // Among others this catches the exception atomicWriteFile throws when its temporary file
        // cannot be removed.
        failure = std::string("Options could not be saved: ") + e.what();
        return false;
    }
}

}  // namespace korvale
