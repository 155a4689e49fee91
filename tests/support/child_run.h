#pragma once
// A test that needs a fresh process (a library that chooses its output or its window
// settings once per process) runs itself again in a child with only its own name
// selected.

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace korvale::test {

// Runs this test program again with --gtest_filter=testName, the environment extended
// by the "NAME=value" entries of added, any entry beginning with dropped (when given)
// left out first. Returns the child's exit status, or -1 when it did not exit.
inline int runTestInChild(const std::string& testName, const std::vector<std::string>& added,
                          const std::string& dropped = {})
{
    std::string filter = "--gtest_filter=" + testName;
    std::vector<std::string> entries;
    for (char** e = environ; *e != nullptr; ++e) {
        if (dropped.empty() || std::strncmp(*e, dropped.c_str(), dropped.size()) != 0) {
            entries.emplace_back(*e);
        }
    }
    entries.insert(entries.end(), added.begin(), added.end());
    std::vector<char*> env;
    for (std::string& entry : entries) {
        env.push_back(entry.data());
    }
    env.push_back(nullptr);
    char self[] = "/proc/self/exe";
    char* args[] = {self, filter.data(), nullptr};
    const pid_t child = ::fork();
    if (child < 0) {
        return -1;
    }
    if (child == 0) {
        ::execve(self, args, env.data());
        ::_exit(127);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

}  // namespace korvale::test
