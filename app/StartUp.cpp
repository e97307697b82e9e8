#include "app/StartUp.h"

#include <csignal>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace korvane {

// Hot: on the window's path (see RunProgram).
[[gnu::hot]] void PrepareProcess()
{
#ifdef SIGXFSZ
    std::signal(SIGXFSZ, SIG_IGN);
#endif
#ifndef _WIN32
    // A standard stream the program was started without (`>&-`) would be
    // the number the next file opened gets, and a printed line would land
    // in a history file. Taken by /dev/null opened for reading only, the
    // number stays a stream whose writes fail, which the output checks see.
    for (int fd = 0; fd <= 2; ++fd)
        if (::fcntl(fd, F_GETFD) == -1 && ::open("/dev/null", O_RDONLY) != fd)
            break;
#endif
}

}  // namespace korvane
