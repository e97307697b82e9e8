#include "AppIcon.h"
#include "CommandLine.h"
#include "MainWindow.h"
#include "RussianTexts.h"
#include "StartUp.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    korvane::PrepareProcess();
    if (const std::optional<int> answered = korvane::AnswerWithoutWindow(argc, argv))
        return *answered;
    QApplication app(argc, argv);
    const korvane::CommandLine command = korvane::ParseCommandLine(app.arguments());
    if (!command.startWindow)
        return korvane::PrintAndExit(command);
    const QIcon icon = korvane::LoadAppIcon();
    korvane::InstallRussianTexts(app);
    korvane::MainWindow window;
    // The window's own icon, and the program's only once the window is
    // shown: X11 windows get the program's icon as they are created and then
    // their own, each converted anew into the window's property.
    window.setWindowIcon(icon);
    window.show();
    app.setWindowIcon(icon);  // for the dialogs and boxes to come
    // Opened in the shown window, so a failure's message sits over it as Open's does.
    if (command.file)
        window.OpenFile(*command.file);
    return app.exec();
}
