/*
 * The constructor asks the X server for damage reports on the window, then starts a thread that
 * stamps each one with NowMs. The mutex guards the times, which that thread appends and FirstAfter
 * scans. The display belongs to the thread until the destructor has joined it, and a byte through
 * the pipe is what ends it.
 */
#include "DamageWatcher.h"

#include "Rounds.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

struct DamageWatcher::Connection {
    Display* display = nullptr;
    int damageEvent = 0;
    int stop[2] = {-1, -1};
    mutable std::mutex mutex;
    std::vector<double> times;
    std::thread thread;

    void Watch()
    {
        for (;;) {
            // Drain Xlib's own queue before sleeping: events already read from the socket would
            // not wake poll.
            while (XPending(display)) {
                XEvent event;
                XNextEvent(display, &event);
                const double now = NowMs();
                if (event.type == damageEvent + XDamageNotify) {
                    std::lock_guard lock(mutex);
                    times.push_back(now);
                }
            }
            pollfd fds[] = {{ConnectionNumber(display), POLLIN, 0}, {stop[0], POLLIN, 0}};
            poll(fds, 2, -1);
            if (fds[1].revents)
                return;
        }
    }
};

DamageWatcher::DamageWatcher(unsigned long window) : m_connection(std::make_unique<Connection>())
{
    Connection& c = *m_connection;
    c.display = XOpenDisplay(nullptr);
    int error = 0;
    if (!c.display || !XDamageQueryExtension(c.display, &c.damageEvent, &error) || pipe(c.stop) != 0) {
        std::fprintf(stderr, "No X display with the DAMAGE extension.\n");
        std::exit(1);
    }
    // Every drawing operation reported on its own, none merged away.
    XDamageCreate(c.display, window, XDamageReportRawRectangles);
    // Waits until the server has handled the request, so drawing after construction is reported.
    // It must precede the thread, which uses the display from then on.
    XSync(c.display, False);
    c.thread = std::thread([&c] { c.Watch(); });
}

DamageWatcher::~DamageWatcher()
{
    Connection& c = *m_connection;
    (void)!write(c.stop[1], "x", 1);
    c.thread.join();
    XCloseDisplay(c.display);
    close(c.stop[0]);
    close(c.stop[1]);
}

double DamageWatcher::FirstAfter(double since) const
{
    std::lock_guard lock(m_connection->mutex);
    // Times are appended in the order taken, so the first match is the earliest.
    for (double t : m_connection->times)
        if (t >= since)
            return t;
    return 0;
}
