#include "app/AppIcon.h"

#include <QTest>

using namespace korvane;

// The window icon comes from the compiled-in resource; a size missing there
// would be scaled from another one and look blurred in title bars and docks.
class TestAppIcon : public QObject
{
    Q_OBJECT

private slots:
    void holdsEveryDrawnSize_data()
    {
        QTest::addColumn<int>("size");
        for (int size : {16, 32, 48, 64, 128, 256})
            QTest::addRow("%dx%d", size, size) << size;
    }

    void holdsEveryDrawnSize()
    {
        QFETCH(int, size);
        const QIcon icon = LoadAppIcon();
        QVERIFY(icon.availableSizes().contains(QSize(size, size)));
        // The pixmap really decodes and is not an empty square.
        const QImage image = icon.pixmap(size).toImage();
        QCOMPARE(image.size(), QSize(size, size));
        QVERIFY(image.pixelColor(size / 2, size / 2).alpha() > 0);
    }
};

QTEST_MAIN(TestAppIcon)
#include "tst_appicon.moc"
