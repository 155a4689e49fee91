#pragma once

#include <string>

// Where this build tree keeps what the tests and benchmarks read and start. Each is an
// absolute path, or empty where the tree builds no such program.
namespace korvale::test {

const char* sourceDir();
// The client's assets folder: generated pictures and sounds, fonts, shaders.
const char* assetsDir();
// A file in the assets folder, by its path there ("fonts/Barlow-Regular.ttf").
inline std::string assetFile(const std::string& relative)
{
    return std::string(assetsDir()) + "/" + relative;
}
const char* clientProgram();
const char* serverProgram();
const char* assetgenProgram();
// Where the hosting tests run their real servers; the suite's cleanup kills any left.
const char* hostingTestRoot();

}  // namespace korvale::test
