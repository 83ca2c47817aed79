// A drag source for the drop tests: what a file manager does when files are
// dragged onto a window, in the X drag and drop protocol (XDND), offering
// them as text/uri-list. Every wait is bounded.
//   xdnd_source TARGET_WINDOW ROOT_X ROOT_Y FILE...
// TARGET_WINDOW is the X window id (decimal or 0x hex) of the top-level
// window that takes the drop at (ROOT_X, ROOT_Y) of the screen. With
// XDND_HOLD_MS set, the files are held over that point so long before they
// are let go, as a hand that hesitates does. Exit status 0 when the target
// took the drop and said it was done with it. A FILE that is a URI already
// ("file:…" or "SCHEME://…") is offered as it is.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct Atoms {
    Atom aware, enter, position, status, drop, finished, selection, actionCopy, uriList, targets;
    explicit Atoms(Display* display)
        : aware(XInternAtom(display, "XdndAware", False)), enter(XInternAtom(display, "XdndEnter", False)),
          position(XInternAtom(display, "XdndPosition", False)), status(XInternAtom(display, "XdndStatus", False)),
          drop(XInternAtom(display, "XdndDrop", False)), finished(XInternAtom(display, "XdndFinished", False)),
          selection(XInternAtom(display, "XdndSelection", False)),
          actionCopy(XInternAtom(display, "XdndActionCopy", False)),
          uriList(XInternAtom(display, "text/uri-list", False)), targets(XInternAtom(display, "TARGETS", False)) {}
};

void Send(Display* display, Window target, Atom type, long l0, long l1, long l2, long l3, long l4) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.display = display;
    event.xclient.window = target;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    event.xclient.data.l[0] = l0;
    event.xclient.data.l[1] = l1;
    event.xclient.data.l[2] = l2;
    event.xclient.data.l[3] = l3;
    event.xclient.data.l[4] = l4;
    XSendEvent(display, target, False, NoEventMask, &event);
    XFlush(display);
}

// "file:///a%20b.png" for "/a b.png": everything but unreserved characters and '/' encoded.
std::string FileUri(const std::string& path) {
    std::string uri = "file://";
    for (unsigned char c : path) {
        if (std::isalnum(c) || std::strchr("/-._~", c)) {
            uri += char(c);
        } else {
            char encoded[4];
            std::snprintf(encoded, sizeof encoded, "%%%02X", c);
            uri += encoded;
        }
    }
    return uri;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: xdnd_source TARGET_WINDOW ROOT_X ROOT_Y FILE...\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "xdnd_source: no display\n");
        return 1;
    }
    // Closed on every way out, so nothing of the connection is left behind.
    struct Closer {
        Display* display;
        ~Closer() { XCloseDisplay(display); }
    } closer{display};
    const Atoms atom(display);
    const Window target = Window(std::strtoul(argv[1], nullptr, 0));
    const long x = std::atol(argv[2]), y = std::atol(argv[3]);
    std::string uriList;
    for (int i = 4; i < argc; ++i) {
        const std::string item = argv[i];
        const bool isUri = item.rfind("file:", 0) == 0 || item.find("://") != std::string::npos;
        uriList += (isUri ? item : FileUri(item)) + "\r\n";
    }

    // The version the target speaks, from its XdndAware property.
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* value = nullptr;
    if (XGetWindowProperty(display, target, atom.aware, 0, 1, False, AnyPropertyType, &type, &format, &items, &after,
                           &value) != Success ||
        !value || items == 0) {
        std::fprintf(stderr, "xdnd_source: window %s does not take drops (no XdndAware)\n", argv[1]);
        return 1;
    }
    const long version = std::min(5L, long(*reinterpret_cast<Atom*>(value)));
    XFree(value);

    const Window source = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(display, atom.selection, source, CurrentTime);
    Send(display, target, atom.enter, long(source), version << 24, long(atom.uriList), None, None);
    Send(display, target, atom.position, long(source), 0, (x << 16) | y, CurrentTime, long(atom.actionCopy));

    enum class Stage { WaitStatus, WaitFinished } stage = Stage::WaitStatus;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        if (!XPending(display)) {
            usleep(10000);
            continue;
        }
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == ClientMessage && event.xclient.message_type == atom.status && stage == Stage::WaitStatus) {
            if (!(event.xclient.data.l[1] & 1)) {
                std::fprintf(stderr, "xdnd_source: the target refuses the drop there\n");
                return 1;
            }
            // Within the 10 s the whole drop may take.
            if (const char* hold = std::getenv("XDND_HOLD_MS"))
                usleep(useconds_t(std::min(std::strtoul(hold, nullptr, 10), 5000UL) * 1000));
            Send(display, target, atom.drop, long(source), 0, CurrentTime, 0, 0);
            stage = Stage::WaitFinished;
        } else if (event.type == ClientMessage && event.xclient.message_type == atom.finished) {
            return 0;
        } else if (event.type == SelectionRequest) {
            // The target asks for the files: as text/uri-list, or which types there are.
            const XSelectionRequestEvent& request = event.xselectionrequest;
            XEvent reply{};
            reply.xselection.type = SelectionNotify;
            reply.xselection.requestor = request.requestor;
            reply.xselection.selection = request.selection;
            reply.xselection.target = request.target;
            reply.xselection.time = request.time;
            reply.xselection.property = request.property ? request.property : request.target;
            if (request.target == atom.uriList) {
                XChangeProperty(display, request.requestor, reply.xselection.property, atom.uriList, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(uriList.data()), int(uriList.size()));
            } else if (request.target == atom.targets) {
                const Atom offered[] = {atom.targets, atom.uriList};
                XChangeProperty(display, request.requestor, reply.xselection.property, XA_ATOM, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(offered), 2);
            } else {
                reply.xselection.property = None;
            }
            XSendEvent(display, request.requestor, False, NoEventMask, &reply);
            XFlush(display);
        }
    }
    std::fprintf(stderr, "xdnd_source: the target did not finish the drop within 10 s\n");
    return 1;
}
