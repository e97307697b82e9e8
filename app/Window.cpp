#include "app/Window.h"

#include "app/AppIcon.h"
#include "app/CommandLine.h"
#include "editor/MainWindow.h"
#include "editor/RussianTexts.h"

#include <QApplication>

namespace korvane {

int RunWindow(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const CommandLine command = ParseCommandLine(app.arguments());
    if (!command.startWindow)
        return RunWithoutWindow(command);
    InstallRussianTexts(app);
    MainWindow window;
    ShowWithAppIcon(window);
    // Opened in the shown window, so a failure's message sits over it as Open's does.
    if (command.file)
        window.OpenFile(*command.file);
    return app.exec();
}

}  // namespace korvane

#ifdef KORVANE_WINDOW_MODULE
// The one symbol main looks up in the module.
extern "C" __attribute__((visibility("default"))) int korvane_run_window(int argc, char* argv[])
{
    return korvane::RunWindow(argc, argv);
}
#endif
