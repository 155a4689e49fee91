/*
 * Poses as a window manager by publishing the properties that clients look for on the root window,
 * over an X connection of its own. The returned handle is that connection, so it must be kept open
 * while the pretence is needed and then passed to the stop call.
 */
#include "tests/gfx/silent_window_manager.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

// The window library's own X connection; declared here, since its native header also
// wants the RandR extension's headers.
extern "C" Display* glfwGetX11Display(void);

namespace korvale::gfxtest {

void* startSilentWindowManager()
{
    Display* manager = XOpenDisplay(nullptr);
    if (manager == nullptr) {
        return nullptr;
    }
    const Window root = DefaultRootWindow(manager);
    Window check = XCreateSimpleWindow(manager, root, 0, 0, 1, 1, 0, 0, 0);
    const Atom supportingCheck = XInternAtom(manager, "_NET_SUPPORTING_WM_CHECK", False);
    Atom supported[] = {XInternAtom(manager, "_NET_REQUEST_FRAME_EXTENTS", False),
                        XInternAtom(manager, "_NET_FRAME_EXTENTS", False),
                        XInternAtom(manager, "_NET_WM_STATE", False)};
    XChangeProperty(manager, root, supportingCheck, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&check), 1);
    // Clients follow the root's property to the check window and expect the same id there, so both
    // must be set.
    XChangeProperty(manager, check, supportingCheck, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&check), 1);
    XChangeProperty(manager, root, XInternAtom(manager, "_NET_SUPPORTED", False), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(supported), 3);
    // Without this, the requests could still sit unsent in Xlib's buffer when another connection
    // looks for them.
    XSync(manager, False);
    return manager;
}

void stopSilentWindowManager(void* manager)
{
    if (manager != nullptr) {
        XCloseDisplay(static_cast<Display*>(manager));
    }
}

void syncWindowLibraryDisplay()
{
    XSync(glfwGetX11Display(), False);
}

}  // namespace korvale::gfxtest
