#pragma once
// The client's screens bound to their drawing and keys, for the App's screen table. The
// one place that knows every screen: the program's main hands the table to runClient,
// and tests that show a screen give it to their App.

#include "app/core/screen_table.h"

namespace korvale {

ScreenTable gameScreens();

}  // namespace korvale
