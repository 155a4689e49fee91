#pragma once
// Drives a window of another process on the test's X display as a player would: finds
// it by its owner's pid, moves the pointer there, clicks and asks it to close. libX11
// is loaded at run time (the GLFW client already needs it), so the tests link nothing
// more; the clicks are sent events, which the window library treats as real ones.

#include <dlfcn.h>
#include <sys/types.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/Xatom.h>

#include <algorithm>
#include <string>
#include <vector>

namespace korvale::test {

class X11Driver {
public:
    // On the named display; nullptr: the one DISPLAY names.
    explicit X11Driver(const char* displayName = nullptr)
    {
        library = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            return;
        }
        load(openDisplay, "XOpenDisplay");
        load(closeDisplay, "XCloseDisplay");
        load(internAtom, "XInternAtom");
        load(queryTree, "XQueryTree");
        load(getWindowProperty, "XGetWindowProperty");
        load(getWindowAttributes, "XGetWindowAttributes");
        load(warpPointer, "XWarpPointer");
        load(sendEvent, "XSendEvent");
        load(flush, "XFlush");
        load(sync, "XSync");
        load(xfree, "XFree");
        load(defaultRoot, "XDefaultRootWindow");
        load(getImage, "XGetImage");
        load(setErrorHandler, "XSetErrorHandler");
        if (ready()) {
            display = openDisplay(displayName);
            // Other programs on the shared display open and close windows while the tree
            // is walked; a window gone between two requests must fail that request, not end
            // the test process as the default handler would. Callers check every result.
            keptErrorHandler = setErrorHandler(ignoreError);
        }
    }
    ~X11Driver()
    {
        if (display != nullptr) {
            closeDisplay(display);
            setErrorHandler(keptErrorHandler);
        }
        if (library != nullptr) {
            ::dlclose(library);
        }
    }
    X11Driver(const X11Driver&) = delete;
    X11Driver& operator=(const X11Driver&) = delete;

    bool connected() const { return display != nullptr; }

    // The viewable top-level window whose _NET_WM_PID is pid; 0 when there is none.
    Window windowOf(pid_t pid)
    {
        const Atom pidAtom = internAtom(display, "_NET_WM_PID", True);
        if (pidAtom == None) {
            return 0;
        }
        std::vector<Window> pending{defaultRoot(display)};
        while (!pending.empty()) {
            const Window at = pending.back();
            pending.pop_back();
            Window root = 0;
            Window parent = 0;
            Window* children = nullptr;
            unsigned int count = 0;
            if (queryTree(display, at, &root, &parent, &children, &count) == 0) {
                continue;
            }
            for (unsigned int i = 0; i < count; ++i) {
                pending.push_back(children[i]);
            }
            if (children != nullptr) {
                xfree(children);
            }
            if (at != defaultRoot(display) && ownerPid(at, pidAtom) == pid && viewable(at)) {
                return at;
            }
        }
        return 0;
    }

    // Window pixels of a point of the client's 1440 x 900 layout, fitted and centred.
    bool layoutPoint(Window window, float x, float y, int& px, int& py)
    {
        XWindowAttributes attributes{};
        if (getWindowAttributes(display, window, &attributes) == 0) {
            return false;
        }
        const float scale = std::min(attributes.width / 1440.0f, attributes.height / 900.0f);
        px = static_cast<int>((attributes.width - 1440.0f * scale) * 0.5f + x * scale);
        py = static_cast<int>((attributes.height - 900.0f * scale) * 0.5f + y * scale);
        return true;
    }

    // The window's pixel at (x, y) as the display holds it; 0 (black) before anything
    // was drawn there or when it cannot be read.
    unsigned long pixel(Window window, int x, int y)
    {
        XImage* image = getImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
        if (image == nullptr) {
            return 0;
        }
        const unsigned long value = image->f.get_pixel(image, 0, 0);
        image->f.destroy_image(image);
        return value;
    }

    // Two moves, the last onto (x, y): a window library that ignores moves to the point
    // it last put the pointer still sees the first, a pixel off.
    void movePointer(Window window, int x, int y)
    {
        warpPointer(display, None, window, 0, 0, 0, 0, x + 1, y + 1);
        sync(display, False);
        warpPointer(display, None, window, 0, 0, 0, 0, x, y);
        sync(display, False);
    }

    // One left-button edge at (x, y) of the window.
    void button(Window window, int x, int y, bool press)
    {
        XEvent event{};
        event.xbutton.type = press ? ButtonPress : ButtonRelease;
        event.xbutton.display = display;
        event.xbutton.window = window;
        event.xbutton.root = defaultRoot(display);
        event.xbutton.x = x;
        event.xbutton.y = y;
        event.xbutton.button = Button1;
        event.xbutton.state = press ? 0 : Button1Mask;
        event.xbutton.same_screen = True;
        sendEvent(display, window, True, press ? ButtonPressMask : ButtonReleaseMask, &event);
        sync(display, False);
    }

    // What the window manager sends when the player closes the window.
    void requestClose(Window window)
    {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.display = display;
        event.xclient.window = window;
        event.xclient.message_type = internAtom(display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(internAtom(display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        sendEvent(display, window, False, NoEventMask, &event);
        sync(display, False);
    }

private:
    template <typename Function>
    void load(Function& function, const char* name)
    {
        function = reinterpret_cast<Function>(::dlsym(library, name));
    }
    bool ready() const
    {
        return openDisplay && closeDisplay && internAtom && queryTree && getWindowProperty && getWindowAttributes &&
               warpPointer && sendEvent && flush && sync && xfree && defaultRoot && getImage && setErrorHandler;
    }
    pid_t ownerPid(Window window, Atom pidAtom)
    {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        pid_t pid = 0;
        if (getWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                              &data) == Success &&
            data != nullptr) {
            if (type == XA_CARDINAL && format == 32 && items == 1) {
                pid = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
            }
            xfree(data);
        }
        return pid;
    }
    bool viewable(Window window)
    {
        XWindowAttributes attributes{};
        return getWindowAttributes(display, window, &attributes) != 0 && attributes.map_state == IsViewable;
    }

    void* library = nullptr;
    Display* display = nullptr;
    Display* (*openDisplay)(const char*) = nullptr;
    int (*closeDisplay)(Display*) = nullptr;
    Atom (*internAtom)(Display*, const char*, Bool) = nullptr;
    Status (*queryTree)(Display*, Window, Window*, Window*, Window**, unsigned int*) = nullptr;
    int (*getWindowProperty)(Display*, Window, Atom, long, long, Bool, Atom, Atom*, int*, unsigned long*,
                             unsigned long*, unsigned char**) = nullptr;
    Status (*getWindowAttributes)(Display*, Window, XWindowAttributes*) = nullptr;
    int (*warpPointer)(Display*, Window, Window, int, int, unsigned int, unsigned int, int, int) = nullptr;
    Status (*sendEvent)(Display*, Window, Bool, long, XEvent*) = nullptr;
    int (*flush)(Display*) = nullptr;
    int (*sync)(Display*, Bool) = nullptr;
    int (*xfree)(void*) = nullptr;
    Window (*defaultRoot)(Display*) = nullptr;
    XImage* (*getImage)(Display*, Drawable, int, int, unsigned int, unsigned int, unsigned long, int) = nullptr;
    using ErrorHandler = int (*)(Display*, XErrorEvent*);
    ErrorHandler (*setErrorHandler)(ErrorHandler) = nullptr;
    ErrorHandler keptErrorHandler = nullptr;
    static int ignoreError(Display*, XErrorEvent*) { return 0; }
};

}  // namespace korvale::test
