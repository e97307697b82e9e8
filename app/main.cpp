#include "AppIcon.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    app.setWindowIcon(LoadAppIcon());
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Korvane"));
    window.show();
    return app.exec();
}
