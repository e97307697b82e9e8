#include "AppIcon.h"
#include "MainWindow.h"
#include "RussianTexts.h"
#include "StartUp.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    korvane::PrepareProcess();
    QApplication app(argc, argv);
    app.setWindowIcon(LoadAppIcon());
    InstallRussianTexts(app);
    MainWindow window;
    window.show();
    return app.exec();
}
