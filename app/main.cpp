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
        return korvane::RunWithoutWindow(command);
    korvane::InstallRussianTexts(app);
    korvane::MainWindow window;
    korvane::ShowWithAppIcon(window);
    // Opened in the shown window, so a failure's message sits over it as Open's does.
    if (command.file)
        window.OpenFile(*command.file);
    return app.exec();
}
