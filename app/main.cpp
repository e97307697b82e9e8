#include "AppIcon.h"
#include "MainWindow.h"
#include "RussianTexts.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    app.setWindowIcon(korvane::LoadAppIcon());
    korvane::InstallRussianTexts(app);
    korvane::MainWindow window;
    window.show();
    return app.exec();
}
