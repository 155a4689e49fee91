#pragma once
// A virtual X server of the test's own, for a test that needs a screen of a given size
// or a display no other test program shares. It tells its number through -displayfd,
// so parallel runs never race for one.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace korvale::test {

struct OwnDisplay {
    pid_t pid = 0;
    std::string name;  // ":N"; empty when the server did not start

    // screen: width x height x depth, as Xvfb takes it ("1920x1200x24").
    explicit OwnDisplay(const char* screen)
    {
        int numbers[2] = {-1, -1};
        if (::pipe(numbers) != 0) {
            return;
        }
        pid = ::fork();
        if (pid == 0) {
            ::close(numbers[0]);
            const int quiet = ::open("/dev/null", O_WRONLY);
            ::dup2(quiet, 1);
            ::dup2(quiet, 2);
            const std::string fd = std::to_string(numbers[1]);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten", "tcp", "-noreset",
                     static_cast<char*>(nullptr));
            ::_exit(121);
        }
        ::close(numbers[1]);
        if (pid < 0) {
            ::close(numbers[0]);
            return;
        }
        // The server writes the number once it accepts connections; end of file means it
        // did not start.
        std::string number;
        char c = 0;
        while (::read(numbers[0], &c, 1) == 1 && c != '\n') {
            number += c;
        }
        ::close(numbers[0]);
        if (!number.empty()) {
            name = ":" + number;
        }
    }
    ~OwnDisplay()
    {
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            int status = 0;
            ::waitpid(pid, &status, 0);
        }
    }
    OwnDisplay(const OwnDisplay&) = delete;
    OwnDisplay& operator=(const OwnDisplay&) = delete;
};

}  // namespace korvale::test
