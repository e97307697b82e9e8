#include "CommandLine.h"
#include "MainWindow.h"
#include "RussianTexts.h"
#include "StartUp.h"

#include <QApplication>

#ifndef Q_OS_WIN
#include "AppIcon.h"
#endif

int main(int argc, char* argv[])
{
    korvane::PrepareProcess();
    if (const std::optional<int> answered = korvane::AnswerWithoutWindow(argc, argv))
        return *answered;
    QApplication app(argc, argv);
    const korvane::CommandLine command = korvane::ParseCommandLine(app.arguments());
    if (!command.startWindow)
        return korvane::PrintAndExit(command);
    // On Windows the windows take the program's icon resource (the same six
    // pictures) from their class, in the sizes the system shows; decoding the
    // PNGs as well cost about 10 ms of start-up under Wine.
#ifndef Q_OS_WIN
    app.setWindowIcon(korvane::LoadAppIcon());
#endif
    korvane::InstallRussianTexts(app);
    korvane::MainWindow window;
    window.show();
    // Opened in the shown window, so a failure's message sits over it as Open's does.
    if (command.file)
        window.OpenFile(*command.file);
    return app.exec();
}
