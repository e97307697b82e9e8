#include "WindowFixture.h"
#include "editor/QtPrompts.h"
#include "editor/WidestLine.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QMessageBox>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>

#include <algorithm>

using namespace korvane;

namespace {

// Lines as long as a tester folder's paths, the widest of them `widest`
// among `count`.
QString Paths(int count, int widest)
{
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines << QStringLiteral("/home/trader/Tester/history/%1%2.hst")
                     .arg(i == widest ? QStringLiteral("WWWWWW") : QStringLiteral("EURUSD"))
                     .arg(i);
    return lines.join(QLatin1Char('\n'));
}

// `count` lines of `start` and a digit.
QString AlikeLines(int count, const QString& start)
{
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines << start + QString::number(i);
    return lines.join(QLatin1Char('\n'));
}

// Every line laid out and measured, as the box did it before.
int EveryLineMeasured(const QFont& font, const QString& text)
{
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, QFontMetrics(font).horizontalAdvance(line));
    return widest;
}

}  // namespace

class DetailsBoxTest : public QObject {
    Q_OBJECT

private slots:
    // Only the lines that could be the widest are laid out; the answer is
    // the widest line's width, never less (the list would scroll sideways)
    // and not noticeably more.
    void widestLine_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("wide letters beat more narrow ones") << QStringLiteral("iiiiiiiiiiiiiiiiiiii\nWWWWWWW\nllllllllllll");
        QTest::newRow("Cyrillic") << QStringLiteral("/home/Тестер/ЖЖЖЖЖЖ.hst\n/home/tester/iiiiiiiiiii.hst");
        QTest::newRow("beyond the first plane") << QStringLiteral("a\U0001F600\U0001F600\U0001F600\U00010348\nabcdefgh");
        QTest::newRow("more lines than are laid out, the widest last") << Paths(40, 39);
        QTest::newRow("hundreds alike, the widest among them") << Paths(500, 250);
        QTest::newRow("hundreds alike") << Paths(500, -1);
        // The widest line among more than are laid out, after lines that
        // begin as it does: its width is not what those left.
        QTest::newRow("lines alike up to within a character beyond the first plane")
            << QStringLiteral("x\U0001F600\nx\U0001F601\U0001F601\U0001F601\U0001F601\n")
                   + AlikeLines(10, QStringLiteral("x\U0001F600\U0001F600\U0001F600l"));
        QTest::newRow("lines alike at the start, then narrow, wide and wider")
            << QStringLiteral("/home/trader/iiiiiiii\n/home/trader/WWWWWWWW\n/home/trader/WWWWWWWWWWW\n")
                   + AlikeLines(10, QStringLiteral("/home/trader/WWWWWWWWWW"));
        QTest::newRow("one line") << QStringLiteral("EURUSD60.hst: записан");
        QTest::newRow("empty lines and a last line break") << QStringLiteral("\n\nEURUSD60.hst\n");
        QTest::newRow("nothing") << QString();
    }
    void widestLine()
    {
        QFETCH(QString, text);
        const QFont font = QApplication::font();
        const int exact = EveryLineMeasured(font, text);
        const int found = WidestLine(font, text);
        QVERIFY2(found >= exact, qPrintable(QStringLiteral("%1 < %2").arg(found).arg(exact)));
        QVERIFY2(found <= exact + 2, qPrintable(QStringLiteral("%1 > %2 + 2").arg(found).arg(exact)));
    }

    // The real summary box: its details are the lines given, unwrapped,
    // the area as wide as the widest line up to two thirds of the screen,
    // and laid out when shown down to the last line.
    void detailsArea_data()
    {
        QTest::addColumn<QString>("details");
        QTest::addColumn<bool>("fits");
        QTest::newRow("a few files") << Paths(3, 1) << true;
        QTest::newRow("10,000 files") << Paths(10000, 7000) << true;
        QTest::newRow("a line wider than the screen") << QStringLiteral("a: записан\n") + QString(3000, QLatin1Char('W'))
                                                      << false;
    }
    void detailsArea()
    {
        QFETCH(QString, details);
        QFETCH(bool, fits);
        QWidget window;
        window.show();
        QtPrompts prompts(&window);
        bool checked = false;
        WhenModal([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box);
            QCOMPARE(box->detailedText(), details);
            auto* edit = box->findChild<QTextEdit*>();
            QVERIFY(edit);
            QCOMPARE(edit->lineWrapMode(), QTextEdit::NoWrap);
            const int room = box->screen()->availableGeometry().width() * 2 / 3;
            for (QAbstractButton* button : box->buttons())
                if (box->buttonRole(button) == QMessageBox::ActionRole)
                    button->click();  // the details shown
            QTRY_VERIFY(edit->isVisible());
            if (fits) {
                QVERIFY(edit->minimumWidth() < room);
                QTRY_COMPARE(edit->horizontalScrollBar()->maximum(), 0);
            } else {
                QCOMPARE(edit->minimumWidth(), room);
                QTRY_VERIFY(edit->horizontalScrollBar()->maximum() > 0);
            }
            QScrollBar* vertical = edit->verticalScrollBar();
            vertical->setValue(vertical->maximum());
            QTRY_COMPARE(vertical->value(), vertical->maximum());
            QTextCursor bottom = edit->cursorForPosition(QPoint(4, edit->viewport()->height() - 4));
            bottom.select(QTextCursor::LineUnderCursor);
            QCOMPARE(bottom.selectedText(), details.section(QLatin1Char('\n'), -1));
            checked = true;
            box->button(QMessageBox::Ok)->click();
        });
        prompts.Report(Prompts::Icon::Information, QStringLiteral("Записано: 3, уже содержали эти значения: 0, не записано: 0."),
                       details);
        QVERIFY(checked);
    }
};

QTEST_MAIN(DetailsBoxTest)
#include "tst_detailsbox.moc"
