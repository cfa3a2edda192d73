// x_window_event: sends one event to the top-level X window with a given
// title, as a window manager or the keyboard would, for the display tests
// that run velkarn under Xvfb (where no window manager runs).
//
//   x_window_event TITLE close         the WM_DELETE_WINDOW message of a close button
//   x_window_event TITLE key NAME      a press and a release of a key
//   x_window_event TITLE press NAME    a press alone (the key stays held)
//   x_window_event TITLE release NAME  a release alone
//
// NAME is an X key name: Escape, p, Tab, BackSpace, F2, ...  Status 0 when
// the event was sent, 1 when no such window exists (yet), 2 for bad
// arguments, an unknown key name or no display.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

bool has_title(Display* display, Window window, const char* title) {
    char* name = nullptr;
    bool same = XFetchName(display, window, &name) && name && std::strcmp(name, title) == 0;
    if (name) XFree(name);
    return same;
}

// The root's children and their children: a client's top-level window sits
// directly under the root when no window manager reparents it.
Window find_window(Display* display, Window parent, const char* title, int depth) {
    Window root_return, parent_return, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, parent, &root_return, &parent_return, &children, &count)) return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        if (has_title(display, children[i], title)) found = children[i];
        else if (depth > 1) found = find_window(display, children[i], title, depth - 1);
    }
    if (children) XFree(children);
    return found;
}

void send_close(Display* display, Window window) {
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
}

void send_key(Display* display, Window window, KeySym symbol, bool press, bool release) {
    XEvent event = {};
    event.xkey.display = display;
    event.xkey.window = window;
    event.xkey.root = DefaultRootWindow(display);
    event.xkey.same_screen = True;
    event.xkey.keycode = XKeysymToKeycode(display, symbol);
    if (press) {
        event.xkey.type = KeyPress;
        XSendEvent(display, window, True, KeyPressMask, &event);
    }
    if (release) {
        event.xkey.type = KeyRelease;
        XSendEvent(display, window, True, KeyReleaseMask, &event);
    }
}

bool is(const char* argument, const char* word) { return std::strcmp(argument, word) == 0; }

}  // namespace

int main(int argc, char** argv) {
    bool close = argc == 3 && is(argv[2], "close");
    bool key = argc == 4 && (is(argv[2], "key") || is(argv[2], "press") || is(argv[2], "release"));
    KeySym symbol = key ? XStringToKeysym(argv[3]) : NoSymbol;
    if (!close && (!key || symbol == NoSymbol)) {
        std::fputs("usage: x_window_event TITLE close | key|press|release NAME\n", stderr);
        return 2;
    }
    // A busy X server can refuse a connection for a moment (its listen queue
    // is full: EAGAIN), so the connection is tried for a few seconds.
    Display* display = XOpenDisplay(nullptr);
    for (int attempt = 0; !display && attempt < 50; ++attempt) {
        usleep(100 * 1000);
        display = XOpenDisplay(nullptr);
    }
    if (!display) {
        std::fputs("x_window_event: cannot open the display\n", stderr);
        return 2;
    }
    Window window = find_window(display, DefaultRootWindow(display), argv[1], 2);
    if (window) {
        if (close) send_close(display, window);
        else send_key(display, window, symbol, !is(argv[2], "release"), !is(argv[2], "press"));
        XSync(display, False);
    }
    XCloseDisplay(display);
    return window ? 0 : 1;
}
