#include "gui_ecran.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

namespace {

// The search itself; X errors are the caller's to trap.
bool shows_a_window_untrapped(Display* d, GPid pid) {
    const Atom pid_atom = XInternAtom(d, "_NET_WM_PID", True);
    if (pid_atom == None) return false;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n)) return false;
    bool shown = false;
    for (unsigned int i = 0; i < n && !shown; ++i) {
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* value = nullptr;
        if (XGetWindowProperty(d, children[i], pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                               &value) == Success &&
            value != nullptr && format == 32 && items == 1 && *reinterpret_cast<unsigned long*>(value) == gulong(pid)) {
            XWindowAttributes a;
            shown = XGetWindowAttributes(d, children[i], &a) != 0 && a.map_state == IsViewable;
        }
        if (value != nullptr) XFree(value);
    }
    if (children != nullptr) XFree(children);
    return shown;
}

}  // namespace

// The toolkit marks its top-level windows with their process identifier
// (_NET_WM_PID); without a window manager they are children of the root.
// Another program's window can be destroyed between the listing and the
// reading of its properties (an instance that ended meanwhile): the X
// errors are trapped, so such a window just does not count, instead of
// the toolkit's handler ending the test with BadWindow.
bool shows_a_window(GPid pid) {
    Display* d = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    gdk_error_trap_push();
    const bool shown = shows_a_window_untrapped(d, pid);
    // Every call above waits for its reply; the sync makes sure that no
    // error can arrive after the trap is gone.
    XSync(d, False);
    gdk_error_trap_pop();
    return shown;
}
