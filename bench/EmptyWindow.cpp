#include "EmptyWindow.h"

#include <QMainWindow>
#include <QMenuBar>

void MakeEmptyWindow(QMainWindow& window)
{
    window.setWindowTitle(QStringLiteral("Korvane"));
    QMenu* file = window.menuBar()->addMenu(QStringLiteral("Файл"));
    for (const char* item : {"Создать", "Открыть", "Сохранить", "Сохранить как"})
        file->addAction(QString::fromUtf8(item));
    file->addSeparator();
    file->addAction(QStringLiteral("Выход"));
    window.menuBar()->addAction(QStringLiteral("?..."));
    window.setCentralWidget(new QWidget(&window));
    // The editor's client area (8655 x 5040 twips) under the menu bar, as the
    // editor sizes itself: the same window, so the same pixels to fill.
    window.resize(577, 336 + window.menuBar()->sizeHint().height());
}
