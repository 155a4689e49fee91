#include "app/core/self_test_dispatch.h"

#include "app/core/app.h"
#include "app/core/startup_settings.h"

namespace korvale {

// This build carries no check fixtures: a run that asks for one is refused before the
// window opens, so a request seen here can only fail.
int runRequestedSelfTest(App& app, const StartupSettings& settings)
{
    if (!settings.anyCheck) {
        return 0;
    }
    app.running = false;
    return 1;
}

}  // namespace korvale
