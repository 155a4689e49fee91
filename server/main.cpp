/*
 * Turns the arguments into options, claims the control directory when one was named, and hands
 * both to the server loop, whose result becomes the exit status. Help ends with 0, an exception
 * before the loop with 2.
 */
#include <csignal>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "server/control_directory.h"
#include "server/server_options.h"
#include "server/server_run.h"

namespace {

void installStopSignals()
{
    struct sigaction action {};
    action.sa_handler = korvale::onStopSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

}  // namespace

int main(int argc, char** argv)
{
    korvale::ProgramOptions options;
    korvale::ControlDirectory control;
    try {
        options = korvale::readProgramOptions(std::vector<std::string>(argv + 1, argv + argc));
        if (options.helpOnly) {
            std::cout << korvale::usageText() << std::flush;
            return 0;
        }
        if (!options.controlDirectory.empty()) {
            control.open(options.controlDirectory);
        }
        // Comes last: until here a signal isn't routed to onStopSignal, which merely clears a flag
        // that the loop reads.
        installStopSignals();
    } catch (const std::exception& e) {
        std::cerr << (std::string(e.what()) + "\n") << std::flush;
        return 2;
    }
    return korvale::runServer(options, control);
}
