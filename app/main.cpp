/*
 * Hands the command line, screen table, self-test fixtures and smoke hook to runClient and returns
 * its result.
 */
#include "app/core/client_entry.h"
#include "app/dispatch/game_screens.h"
#include "selftest/table/fixture_table.h"
#include "selftest/table/smoke_table.h"

int main(int argc, char** argv)
{
    return korvale::runClient(argc, argv, korvale::gameScreens(), korvale::selfTestFixtures(), korvale::smokeHook());
}
