#include "server/server_run.h"

#include <filesystem>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "server/control_directory.h"
#include "tests/support/temp_dir.h"

namespace korvale {
namespace {

namespace fs = std::filesystem;
using korvale::test::readFile;
using korvale::test::TempDir;

TEST(RunServer, ExceptionInTheLoopTriesTheFinalSaveAndFails)
{
    TempDir dir;
    ProgramOptions options;
    options.settings.config.port = 0;
    options.settings.config.bindAddress = "127.0.0.1";
    options.settings.config.worldDirectory = dir.path / "world";
    ControlDirectory control;
    control.open(dir.path / "control");
    const fs::path checkpoint = dir.path / "world" / "checkpoint.kvs";
    // The server's clock breaks once the loop is about to start; the start-up checkpoint
    // goes with it, so only the final save can bring one back.
    bool broken = false;
    auto clock = [&]() -> double {
        if (broken || fs::exists(dir.path / "control" / "ready.txt")) {
            if (!broken) {
                fs::remove(checkpoint);
            }
            broken = true;
            throw std::runtime_error("clock broke");
        }
        return 1.0;
    };
    EXPECT_EQ(runServer(options, control, clock), 1);
    EXPECT_TRUE(broken);
    EXPECT_TRUE(fs::is_regular_file(checkpoint));
    const std::string status = readFile(dir.path / "control" / "status.txt");
    EXPECT_NE(status.find("\nstate=error\n"), std::string::npos) << status;
    EXPECT_NE(status.find("\nerror=\"Server loop failed: clock broke\"\n"), std::string::npos) << status;
}

}  // namespace
}  // namespace korvale
