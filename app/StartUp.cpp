#include "app/StartUp.h"

#include <csignal>

namespace korvane {

void PrepareProcess()
{
#ifdef SIGXFSZ
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

}  // namespace korvane
