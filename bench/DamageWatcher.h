#pragma once

#include <memory>

// Notes when the X server reports drawing in one window, on a connection and
// a thread of its own, so that the times are the server's reports and not
// the toolkit's. Needs DISPLAY and the DAMAGE extension.
class DamageWatcher {
public:
    explicit DamageWatcher(unsigned long window);
    ~DamageWatcher();

    // The first drawing reported at or after `since` (NowMs); 0 if none yet.
    double FirstAfter(double since) const;

private:
    struct Connection;
    std::unique_ptr<Connection> m_connection;
};
