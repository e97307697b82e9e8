#include "AppIcon.h"
#include "MainWindow.h"
#include "RussianTexts.h"

#include <QApplication>

#include <future>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    // Decoded beside the window's construction; set before the window is
    // shown, so that it is there when the window is mapped.
    std::future<QList<QImage>> icon = std::async(std::launch::async, DecodeAppIconImages);
    InstallRussianTexts(app);
    MainWindow window;
    app.setWindowIcon(AppIconOf(icon.get()));
    window.show();
    return app.exec();
}
