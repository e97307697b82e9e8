#include "app/AppIcon.h"

#include <QPainter>
#include <QTest>

#include <algorithm>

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

    // The icon decodes each picture when asked and keeps none; what it gives
    // must be what Qt's own icon holding the six pictures gives, at the
    // sizes drawn and between them, in every look a widget asks for, both
    // as the window's property takes it and painted.
    void givesWhatTheHeldPicturesGive_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("look");
        QTest::addRow("16 normal") << 16 << int(QIcon::Normal);
        for (int drawn : {32, 48, 64, 128, 256})
            QTest::addRow("%d normal", drawn) << drawn << int(QIcon::Normal);
        QTest::addRow("24 between two sizes") << 24 << int(QIcon::Normal);
        QTest::addRow("512 above the largest") << 512 << int(QIcon::Normal);
        QTest::addRow("10 below the smallest") << 10 << int(QIcon::Normal);
        QTest::addRow("48 disabled") << 48 << int(QIcon::Disabled);
        QTest::addRow("32 active") << 32 << int(QIcon::Active);
        QTest::addRow("20 selected") << 20 << int(QIcon::Selected);
    }

    void givesWhatTheHeldPicturesGive()
    {
        QFETCH(int, size);
        QFETCH(int, look);
        const auto mode = QIcon::Mode(look);
        QIcon held;
        for (int drawn : {16, 32, 48, 64, 128, 256})
            held.addFile(QStringLiteral(":/icons/%1x%1/apps/korvane.png").arg(drawn));
        const QIcon icon = LoadAppIcon();
        // The same sizes, listed largest first.
        QList<QSize> heldSizes = held.availableSizes(mode);
        std::reverse(heldSizes.begin(), heldSizes.end());
        QCOMPARE(icon.availableSizes(mode), heldSizes);
        QCOMPARE(icon.actualSize(QSize(size, size), mode), held.actualSize(QSize(size, size), mode));
        // As Qt's X11 platform takes each size into the window's property.
        const auto straight = [&](const QIcon& from) {
            return from.pixmap(size, mode).toImage().convertToFormat(QImage::Format_ARGB32);
        };
        QCOMPARE(straight(icon), straight(held));
        // Painted into a square, as a button or a list paints it.
        QImage painted(size, size, QImage::Format_ARGB32_Premultiplied);
        QImage paintedHeld = painted;
        painted.fill(Qt::transparent);
        paintedHeld.fill(Qt::transparent);
        {
            QPainter painter(&painted);
            icon.paint(&painter, painted.rect(), Qt::AlignCenter, mode);
        }
        {
            QPainter painter(&paintedHeld);
            held.paint(&painter, paintedHeld.rect(), Qt::AlignCenter, mode);
        }
        QCOMPARE(painted, paintedHeld);
    }
};

QTEST_MAIN(TestAppIcon)
#include "tst_appicon.moc"
