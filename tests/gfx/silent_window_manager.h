#pragma once
// A pretend window manager on the current display that advertises frame requests and
// never answers them, kept apart from the drawing layer since Xlib's names (Font,
// Window, ...) clash with its own.

namespace korvale::gfxtest {

// Sets the manager's root-window properties and keeps the connection that owns its
// check window open; null when the display does not open.
void* startSilentWindowManager();
void stopSilentWindowManager(void* manager);
// Waits until the X server has handled every request of the window library's own
// connection, so that the events they cause wait in its queue.
void syncWindowLibraryDisplay();

}  // namespace korvale::gfxtest
