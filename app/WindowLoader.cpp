#include "app/Window.h"

#include "app/Console.h"

#include <QString>

#ifdef KORVANE_WINDOW_MODULE
#include <dlfcn.h>
#include <unistd.h>

#include <string>
#endif

namespace korvane {

#ifdef KORVANE_WINDOW_MODULE

namespace {

std::string ProgramFolder()
{
    std::string path(4096, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
    // A name as long as the buffer may have been cut short.
    path.resize(length > 0 && std::size_t(length) < path.size() ? std::size_t(length) : 0);
    return path.substr(0, path.rfind('/') + 1);
}

}  // namespace

int StartWindow(int argc, char* argv[])
{
    // Beside the program in a build tree; where installing put it otherwise.
    // Never by a bare name, which the loader would look for along the
    // library path.
    const std::string folder = ProgramFolder();
    void* module = nullptr;
    for (const char* relative : {KORVANE_WINDOW_MODULE, KORVANE_WINDOW_MODULE_INSTALLED})
        if (!folder.empty() && (module = ::dlopen((folder + relative).c_str(), RTLD_NOW | RTLD_LOCAL)))
            break;
    using Run = int (*)(int, char*[]);
    const auto run = module ? reinterpret_cast<Run>(::dlsym(module, "korvane_run_window")) : nullptr;
    if (!run) {
        const char* why = ::dlerror();
        Print(Stream::Errors, QStringLiteral("korvane: %1\n")
                                  .arg(why ? QString::fromLocal8Bit(why) : QStringLiteral("окно не загружено")));
        return 1;
    }
    return run(argc, argv);
}

#else

int StartWindow(int argc, char* argv[])
{
    return RunWindow(argc, argv);
}

#endif

}  // namespace korvane
