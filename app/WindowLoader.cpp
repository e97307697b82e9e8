#include "app/Window.h"

#include "app/Console.h"
#include "app/PlainStart.h"

#include <QFile>
#include <QString>

#include <vector>

#ifdef KORVANE_WINDOW_MODULE
#include <dlfcn.h>
#include <unistd.h>

#include <string>
#endif

namespace korvane {

namespace {

// The arguments QApplication is made from: the program's name and Qt's own
// options, nothing else to take out or decode again.
struct QtArguments {
    explicit QtArguments(const CommandLine& command, char* programName)
    {
        words.push_back(QByteArray(programName));
        for (const QString& option : command.qtOptions)
            words.push_back(QFile::encodeName(option));
        for (QByteArray& word : words)
            pointers.push_back(word.data());
        pointers.push_back(nullptr);
        count = int(words.size());
    }
    std::vector<QByteArray> words;
    std::vector<char*> pointers;
    int count = 0;  // QApplication keeps a reference to it
};

}  // namespace

#ifdef KORVANE_WINDOW_MODULE

namespace {

// Hot: on the window's path (see RunProgram).
[[gnu::hot]] std::string ProgramFolder()
{
    std::string path(4096, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
    // A name as long as the buffer may have been cut short.
    path.resize(length > 0 && std::size_t(length) < path.size() ? std::size_t(length) : 0);
    return path.substr(0, path.rfind('/') + 1);
}

// Whether the platform Qt would pick for the window needs a display that is
// not there: xcb without DISPLAY (nor -display), Wayland without its
// variable, the desktop's default without either. Platforms that need none
// (offscreen, vnc, linuxfb, eglfs) pass.
// Hot: on the window's path (see RunProgram).
[[gnu::hot]] bool DisplayMissing(const QStringList& qtOptions)
{
    QString platforms = qEnvironmentVariable("QT_QPA_PLATFORM");
    bool displayOption = false;
    for (qsizetype i = 0; i + 1 < qtOptions.size(); ++i) {
        const QString name = qtOptions[i].mid(qtOptions[i].startsWith(QStringLiteral("--")) ? 2 : 1);
        if (name == QStringLiteral("platform"))
            platforms = qtOptions[i + 1];
        displayOption = displayOption || name == QStringLiteral("display");
    }
    const bool x11 = displayOption || !qEnvironmentVariableIsEmpty("DISPLAY");
    const bool wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    if (platforms.isEmpty())
        return !x11 && !wayland;
    // "wayland;xcb": the first that starts; "xcb:option=value": its options.
    for (const QString& entry : platforms.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString platform = entry.section(QLatin1Char(':'), 0, 0);
        if (platform == QStringLiteral("xcb") ? x11 : platform.startsWith(QStringLiteral("wayland")) ? wayland : true)
            return false;
    }
    return true;
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KORVANE_SANITIZED
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KORVANE_SANITIZED
#endif

#if defined(RTLD_DEEPBIND) && !defined(KORVANE_SANITIZED)
// Whether anything is preloaded to stand before the program's libraries (a
// replacement allocator, a tracer). Valgrind's core preload is not counted:
// it defines two names of its own and replaces none.
bool SomethingPreloaded()
{
    if (::access("/etc/ld.so.preload", F_OK) == 0)
        return true;
    const QByteArray preload = qgetenv("LD_PRELOAD");
    for (const QByteArray& entry : preload.split(' '))
        for (const QByteArray& name : entry.split(':'))
            if (!name.isEmpty() && !name.mid(name.lastIndexOf('/') + 1).startsWith("vgpreload_core-"))
                return true;
    return false;
}
#endif

// RTLD_DEEPBIND where it is safe, else 0. Every symbol Qt Gui, Qt Widgets
// and their 30 libraries bind at load is otherwise looked for first among
// the program's own 17 objects, which define none of them: 3.3 million
// instructions before the first frame. The module's own scope holds those
// 17 as well, so each lookup ends at the same definition; only something
// preloaded would be passed over, so then the module binds as usual.
int OwnScopeFirst()
{
#if defined(RTLD_DEEPBIND) && !defined(KORVANE_SANITIZED)
    if (!SomethingPreloaded())
        return RTLD_DEEPBIND;
#endif
    return 0;
}

// The entry `symbol` of one of our modules, beside the program in a build
// tree (`built`) or where installing put it (`installed`, relative to the
// program's folder); never by a bare name, which the loader would look for
// along the library path. Bound lazily, as a program's own calls are:
// binding all of them at once cost the window's start about 2 million
// instructions (Qt's own libraries bind theirs at load anyway, and versions
// are checked then). Null after saying why on standard error.
// Hot: on the window's path (see RunProgram).
[[gnu::hot]] void* ModuleEntry(const char* built, const char* installed, const char* symbol, const QString& missing)
{
    const std::string folder = ProgramFolder();
    void* module = nullptr;
    for (const char* relative : {built, installed})
        if (!folder.empty() && (module = ::dlopen((folder + relative).c_str(), RTLD_LAZY | RTLD_LOCAL | OwnScopeFirst())))
            break;
    void* entry = module ? ::dlsym(module, symbol) : nullptr;
    if (!entry) {
        const char* why = ::dlerror();
        Print(Stream::Errors, QStringLiteral("korvane: %1\n")
                                  .arg(why ? QString::fromLocal8Bit(why) : missing));
    }
    return entry;
}

}  // namespace

// Hot: on the window's path (see RunProgram).
[[gnu::hot]] int StartWindow(const CommandLine& command, char* programName)
{
    if (DisplayMissing(command.qtOptions)) {
        Print(Stream::Errors, NoDisplayText());
        return 2;
    }
    using Run = int (*)(int, char*[], const QString*);
    const auto run = reinterpret_cast<Run>(
        ModuleEntry(KORVANE_WINDOW_MODULE, KORVANE_WINDOW_MODULE_INSTALLED, "korvane_run_window",
                    QStringLiteral("окно не загружено")));
    if (!run)
        return 1;
    QtArguments arguments(command, programName);
    return run(arguments.count, arguments.pointers.data(), command.file ? &*command.file : nullptr);
}

#ifdef KORVANE_COMMANDS_MODULE
// Hot: on the window's path (see RunProgram).
[[gnu::hot]] int RunLauncher(int argc, char* argv[])
{
    char* programName = PreparedProgram(argc, argv);
    if (const std::optional<CommandLine> window = PlainWindowStart(ProgramArguments(argc, argv)))
        return FinishOutput(StartWindow(*window, programName));
    using Run = int (*)(int, char*[], char*);
    const auto run = reinterpret_cast<Run>(
        ModuleEntry(KORVANE_COMMANDS_MODULE, KORVANE_COMMANDS_MODULE_INSTALLED, "korvane_run_program",
                    QStringLiteral("команды не загружены")));
    return run ? run(argc, argv, programName) : FinishOutput(1);
}
#endif

#else

int StartWindow(const CommandLine& command, char* programName)
{
    QtArguments arguments(command, programName);
    return RunWindow(arguments.count, arguments.pointers.data(), command.file);
}

#endif

}  // namespace korvane
