#include "app/core/client_entry.h"
#include "app/dispatch/game_screens.h"
#include "selftest/smoke/smoke_run.h"
#include "selftest/support/fixture_table.h"

int main(int argc, char** argv)
{
    return korvale::runClient(argc, argv, korvale::gameScreens(), korvale::selfTestFixtures(), korvale::smokeHook());
}
