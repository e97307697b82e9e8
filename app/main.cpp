#include "AppIcon.h"
#include "MainWindow.h"
#include "RussianTexts.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    app.setWindowIcon(LoadAppIcon());
    InstallRussianTexts(app);
    MainWindow window;
    window.show();
    return app.exec();
}
