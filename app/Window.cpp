#include "app/Window.h"

#include "app/AppIcon.h"
#include "app/Console.h"
#include "editor/FirstFrame.h"
#include "editor/MainWindow.h"
#include "editor/RussianTexts.h"

#include <QApplication>
#include <QThreadPool>

#include <algorithm>
#include <cstdlib>

namespace korvane {

namespace {

// Qt's own warnings (XDG_RUNTIME_DIR not set, a missing font or theme) are
// for Qt's developers: held back unless asked for (QT_LOGGING_RULES,
// QT_DEBUG_PLUGINS). Only when Qt cannot start the window at all does the
// user read them, and for a display that cannot be reached our own text.
QStringList& HeldMessages()
{
    static QStringList held;
    return held;
}

void HoldQtMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type != QtFatalMsg) {
        // A failed start tells its story in a few lines; a long session's
        // warnings are not kept.
        if (HeldMessages().size() < 20)
            HeldMessages() << message;
        return;
    }
    // The xcb plugin's own words before the fatal "no Qt platform plugin".
    const auto noDisplay = [](const QString& line) {
        return line.contains(QStringLiteral("could not connect to display"));
    };
    if (std::any_of(HeldMessages().cbegin(), HeldMessages().cend(), noDisplay)) {
        Print(Stream::Errors, NoDisplayText());
        FinishOutput(2);
        std::_Exit(2);
    }
    for (const QString& line : HeldMessages())
        Print(Stream::Errors, line + QLatin1Char('\n'));
    Print(Stream::Errors, message + QLatin1Char('\n'));
    std::abort();  // as Qt itself ends on a fatal message
}

}  // namespace

int RunWindow(int argc, char* argv[], const std::optional<QString>& file)
{
    if (!qEnvironmentVariableIsSet("QT_LOGGING_RULES") && !qEnvironmentVariableIsSet("QT_DEBUG_PLUGINS"))
        qInstallMessageHandler(HoldQtMessages);
    QApplication app(argc, argv);
    InstallRussianTexts(app);
    // Qt's raster engine splits a fill taller than 96 lines (the scroll
    // bar's) across the global pool, a thread per core, each with its stack
    // and its allocator arena; the window's few such fills do not need more
    // than one helper.
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    MainWindow window(nullptr, nullptr, MainWindow::Rows::VisibleFirst);
    window.show();
    // The icon is nothing the first frame shows: its six pictures decoded
    // and converted into the window's property would delay it.
    AfterFirstFrame(&window, [&window] { GiveAppIcon(window); });
    // Opened in the shown window, so a failure's message sits over it as Open's does.
    if (file)
        window.OpenFile(*file);
    return app.exec();
}

}  // namespace korvane

#ifdef KORVANE_WINDOW_MODULE
// The one symbol main looks up in the module; `file` is null for none.
extern "C" __attribute__((visibility("default"))) int korvane_run_window(int argc, char* argv[],
                                                                         const QString* file)
{
    return korvane::RunWindow(argc, argv, file ? std::optional<QString>(*file) : std::nullopt);
}
#endif
