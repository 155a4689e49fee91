#pragma once
// The smoke run's rows, bound to the fixtures and suites of every self-test folder, and
// the run the program's main hands the client.

#include <vector>

#include "app/core/client_entry.h"
#include "selftest/smoke/smoke_rows.h"

namespace korvale {

// The 29 rows in their running order.
const std::vector<SmokeRow>& smokeRows();

// The smoke run of the program's main: the full tour and rows.
SmokeHook smokeHook();

}  // namespace korvale
