// Whole-process start-up of two programs, as the X server sees it: from the
// launch to the MapNotify of the window titled "Korvane" and to the first
// damage (drawing) in it, and the process's peak memory. The programs take
// turns round by round, so that a slow spell of the machine falls on both.
// Needs an X server (Xvfb), with or without a window manager, named by DISPLAY.
// Usage: korvane_startup_bench ROUNDS PROGRAM REFERENCE [LAUNCHER [ARG...]]
// With a launcher (a full path, e.g. Wine's loader) each program is started
// as LAUNCHER ARG... PROGRAM, both the same way.

#include "Rounds.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace {

constexpr int kTimeoutMs = 10000;
constexpr int kSettleMs = 300;  // the window runs on a little before it is closed

// Windows come and go under us; requests on gone ones fail harmlessly.
int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

struct Start {
    double mappedMs = 0;
    double drawnMs = 0;
    double peakMiB = 0;
    bool ok = false;
};

class Watcher {
public:
    Watcher(Display* display, std::vector<char*> launcher)
        : m_display(display), m_root(DefaultRootWindow(display)), m_launcher(std::move(launcher))
    {
        int error = 0;
        if (!XDamageQueryExtension(m_display, &m_damageEvent, &error)) {
            std::fprintf(stderr, "The X server has no DAMAGE extension.\n");
            std::exit(1);
        }
        m_netWmName = XInternAtom(m_display, "_NET_WM_NAME", False);
        m_protocols = XInternAtom(m_display, "WM_PROTOCOLS", False);
        m_delete = XInternAtom(m_display, "WM_DELETE_WINDOW", False);
        XSetErrorHandler(IgnoreErrors);
        // The program's windows are made as the root's children: their
        // creation comes to us from there.
        XSelectInput(m_display, m_root, SubstructureNotifyMask);
        XSync(m_display, False);
    }

    Start Run(const char* program)
    {
        Drain();
        Start start;
        pid_t pid = 0;
        std::vector<char*> argv = m_launcher;
        argv.push_back(const_cast<char*>(program));
        argv.push_back(nullptr);
        const double launched = NowMs();
        if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
            std::perror(argv[0]);
            std::exit(1);
        }
        Window window = None;
        double mapped = 0;
        double drawn = 0;
        while (drawn == 0 && WaitForEvent(launched + kTimeoutMs)) {
            XEvent event;
            XNextEvent(m_display, &event);
            const double now = NowMs();
            if (event.type == CreateNotify && event.xcreatewindow.parent == m_root) {
                // Watched from its creation, so that no drawing escapes; and
                // its own map seen, which a window manager does inside its
                // frame, out of the root's sight.
                XDamageCreate(m_display, event.xcreatewindow.window, XDamageReportNonEmpty);
                XSelectInput(m_display, event.xcreatewindow.window, StructureNotifyMask);
                XFlush(m_display);
            } else if (event.type == MapNotify && window == None && IsOurs(event.xmap.window)) {
                window = event.xmap.window;
                mapped = now;
            } else if (event.type == m_damageEvent + XDamageNotify) {
                const auto& damage = reinterpret_cast<const XDamageNotifyEvent&>(event);
                if (window != None && damage.drawable == window)
                    drawn = now;
            }
        }
        if (drawn != 0) {
            Sleep(kSettleMs);
            Close(window);
        }
        start.peakMiB = Reap(pid);
        start.ok = drawn != 0 && start.peakMiB > 0;
        start.mappedMs = mapped - launched;
        start.drawnMs = drawn - launched;
        return start;
    }

private:
    // Blocks until the server has something for us or the deadline passes.
    bool WaitForEvent(double deadline)
    {
        while (!XPending(m_display)) {
            const int left = int(deadline - NowMs());
            if (left <= 0)
                return false;
            pollfd fd{ConnectionNumber(m_display), POLLIN, 0};
            poll(&fd, 1, left);
        }
        return true;
    }

    void Sleep(int ms)
    {
        const double until = NowMs() + ms;
        while (WaitForEvent(until)) {
            XEvent event;
            XNextEvent(m_display, &event);
        }
    }

    void Drain()
    {
        XSync(m_display, False);
        while (XPending(m_display)) {
            XEvent event;
            XNextEvent(m_display, &event);
        }
    }

    bool IsOurs(Window window)
    {
        for (Atom name : {m_netWmName, Atom(XA_WM_NAME)}) {
            Atom type = None;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(m_display, window, name, 0, 64, False, AnyPropertyType, &type,
                                   &format, &count, &after, &data) == Success && data) {
                const bool ours = format == 8 && std::string(reinterpret_cast<char*>(data), count) == "Korvane";
                XFree(data);
                if (ours)
                    return true;
            }
        }
        return false;
    }

    // As a window manager closes a window: the program quits on its own.
    void Close(Window window)
    {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = m_protocols;
        event.xclient.format = 32;
        event.xclient.data.l[0] = long(m_delete);
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(m_display, window, False, NoEventMask, &event);
        XFlush(m_display);
    }

    // The peak resident memory over the process's life, in MiB; 0 when it
    // did not end by itself in time.
    double Reap(pid_t pid)
    {
        int status = 0;
        rusage usage{};
        for (int waited = 0; waited < kTimeoutMs; waited += 10) {
            if (wait4(pid, &status, WNOHANG, &usage) == pid)
                return WIFEXITED(status) ? usage.ru_maxrss / 1024.0 : 0;
            usleep(10000);
        }
        kill(pid, SIGKILL);
        wait4(pid, &status, 0, &usage);
        return 0;
    }

    Display* m_display;
    Window m_root;
    std::vector<char*> m_launcher;
    int m_damageEvent = 0;
    Atom m_netWmName = None;
    Atom m_protocols = None;
    Atom m_delete = None;
};

struct Series {
    std::vector<double> mapped, drawn, peak;
    int failed = 0;

    void Add(const Start& start)
    {
        if (!start.ok) {
            ++failed;
            return;
        }
        mapped.push_back(start.mappedMs);
        drawn.push_back(start.drawnMs);
        peak.push_back(start.peakMiB);
    }
};

void PrintRow(const char* what, const char* unit, const std::vector<double>& ours,
              const std::vector<double>& reference, double goal)
{
    const double a = Median(ours);
    const double b = Median(reference);
    const double ratio = b > 0 ? a / b : 0;
    std::printf("| %s | %.1f %s | %.1f %s | %.3f | ≤ %.2f | %s |\n", what, a, unit, b, unit, ratio, goal,
                ratio <= goal ? "yes" : "**no**");
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc < 4) {
        std::fprintf(stderr, "Usage: %s ROUNDS PROGRAM REFERENCE [LAUNCHER [ARG...]]\n", argv[0]);
        return 2;
    }
    const int rounds = std::atoi(argv[1]);
    const char* program = argv[2];
    const char* reference = argv[3];
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "Cannot open the X display \"%s\".\n", getenv("DISPLAY") ? getenv("DISPLAY") : "");
        return 1;
    }
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    Watcher watcher(display, std::vector<char*>(argv + 4, argv + argc));

    // One unmeasured start of each fills the caches a user's second start finds.
    watcher.Run(program);
    watcher.Run(reference);

    Series ours, theirs;
    for (int round = 0; round < rounds; ++round) {
        // Who goes first alternates too, so neither always follows the other.
        const bool programFirst = round % 2 == 0;
        (programFirst ? ours : theirs).Add(watcher.Run(programFirst ? program : reference));
        (programFirst ? theirs : ours).Add(watcher.Run(programFirst ? reference : program));
    }

    std::printf("\nStart-up, medians of %d alternating rounds (%d and %d failed)\n\n", rounds, ours.failed,
                theirs.failed);
    std::printf("| From launch to | Korvane | empty window | ratio | goal | met |\n");
    std::printf("|---|---:|---:|---:|---:|:---:|\n");
    PrintRow("window mapped", "ms", ours.mapped, theirs.mapped, 1.1);
    PrintRow("first drawn", "ms", ours.drawn, theirs.drawn, 1.15);
    PrintRow("peak memory", "MiB", ours.peak, theirs.peak, 1.05);
    XCloseDisplay(display);
    return ours.failed + theirs.failed == 0 ? 0 : 1;
}
