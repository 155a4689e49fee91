#pragma once

#include <filesystem>
#include <string>

namespace korvale::test {

// A fresh directory under the system temporary directory, removed with everything in
// it when the value goes out of scope. Throws when the directory cannot be made.
struct TempDir {
    std::filesystem::path path;
    TempDir();
    ~TempDir();
    std::string file(const char* name) const { return (path / name).string(); }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
};

// The whole content of a file; empty when it cannot be read.
std::string readFile(const std::filesystem::path& path);
// Replaces the file's content with text, bytes as they are.
void plant(const std::filesystem::path& path, const std::string& text);

}  // namespace korvale::test
