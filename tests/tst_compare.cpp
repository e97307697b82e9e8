// «Сравнить с файлом...» through the window: the file dialog, the rows of
// the differences, the values taken and what a save or an apply then does
// with them; with scripted answers, and the real dialogs.

#include "WindowFixture.h"
#include "editor/CompareDialog.h"
#include "editor/MainWindow.h"
#include "editor/QtPrompts.h"
#include "fields/Conversions.h"
#include "header/HeaderCodec.h"
#include "header/HeaderFile.h"
#include "header/SaveRules.h"
#include "tests/support/SampleHeader.h"
#include "tests/support/TestFiles.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <functional>

using namespace korvane;
using namespace testfiles;

namespace {

using Icon = Prompts::Icon;
using Change = std::function<void(HistoryHeader&)>;

const QString kSame = QStringLiteral("Заголовки совпадают.");
const QString kDialogTitle = QStringLiteral("Выберите файл для сравнения");

HistoryHeader Changed(const Change& change)
{
    HistoryHeader h = sample::EurUsdHour();
    if (change)
        change(h);
    return h;
}

// A row as «label: ours | theirs», «(не взять)» after one that cannot be taken.
QStringList Rows(const std::vector<ComparedRow>& rows)
{
    QStringList lines;
    for (const ComparedRow& row : rows)
        lines << row.label + QStringLiteral(": ") + row.ours + QStringLiteral(" | ") + row.theirs
                     + (row.takeable ? QString() : QStringLiteral(" (не взять)"));
    return lines;
}

// The other file of most tests: other conditions, a swap type the list
// lacks, a byte after the symbol's end and other bytes at the end.
HistoryHeader Broker()
{
    return Changed([](HistoryHeader& h) {
        h.Quality = 0.1 + 0.2;
        h.Spred = 20;
        h.SwapType = 9;
        h.Symbol[10] = 'X';
        h.OpaqueTail.fill(0);
    });
}

}  // namespace

Q_DECLARE_METATYPE(Change)

class CompareTest : public QObject, WindowFixture {
    Q_OBJECT

    QString file(const QString& name, const HistoryHeader& h)
    {
        const QString file = path(name);
        if (!WriteFile(file, Encoded(h) + RandomBytes(88, 4)))
            qWarning("could not write %s", qPrintable(file));
        return file;
    }
    QString openSample()
    {
        const QString own = file(QStringLiteral("EURUSD60.hst"), sample::EurUsdHour());
        open(own);
        return own;
    }
    // The command, `other` chosen and the rows `take` checked.
    void compare(const QString& other, const std::vector<int>& take = {})
    {
        m_prompts.filesToRead.push_back(other);
        m_prompts.takes.push_back(take);
        action("mnuFCompare")->trigger();
    }
    QString text(const char* field) const { return child<QLineEdit>(field)->text(); }

private slots:
    void init() { makeWindow(); }
    void cleanup()
    {
        m_window.reset();
        QVERIFY2(scriptUsedUp(), "a scripted answer was not asked for");
    }

    // The rows: the fields the window shows apart, in header order; a value
    // the window cannot show, without a box; bytes that read alike only in
    // the note. Nothing taken, nothing changes.
    void rowsOfTheDifferences()
    {
        const QString own = openSample();
        child<QLineEdit>("txtMDigits")->setText(QStringLiteral("5"));
        const QString other = file(QStringLiteral("broker.hst"), Broker());
        compare(other);
        QCOMPARE(m_prompts.fileToReadTitles, QStringList{kDialogTitle});
        QCOMPARE(m_prompts.fileToReadFolders, QStringList{QFileInfo(own).absolutePath()});
        QCOMPARE(m_prompts.comparedFiles, QStringList{other});
        QCOMPARE(Rows(m_prompts.comparedRows.front()),
                 (QStringList{QStringLiteral("Качество: 90 | ") + QLocale().toString(0.3), "Спрэд: 2 | 20",
                              "Точность: 5 | 4", "Тип свопа: Points | 9 — нет такого пункта (не взять)"}));
        QCOMPARE(m_prompts.compareNotes,
                 QStringList{"Различаются также байты, которых окно не показывает: Символ, скрытые байты 320–383."});
        QVERIFY(m_prompts.messages.isEmpty());
        QCOMPARE(text("txtMSpred"), QStringLiteral("2"));
        QCOMPARE(text("txtMDigits"), QStringLiteral("5"));
    }

    // Taken values count as edited: the field list offers them checked,
    // and a save stores the other file's numbers exactly, the real the
    // shown form rounds too. A row without a box is never taken.
    void takenValuesCountAsEdited()
    {
        const QString own = openSample();
        const QByteArray bars = ReadFile(own).mid(384);
        compare(file(QStringLiteral("broker.hst"), Broker()), {0, 1, 2});
        QCOMPARE(text("txtMSpred"), QStringLiteral("20"));
        QCOMPARE(text("txtMQuality"), ExactRealText(0.1 + 0.2));
        QCOMPARE(child<QComboBox>("cmbMSwap")->currentIndex(), 0);

        m_prompts.fieldAnswers.push_back({ScriptedPrompts::FieldAnswer::Cancel, {}});
        action("mnuFApply")->trigger();
        QStringList edited;
        for (const FieldChoice& field : m_prompts.offeredFields.front())
            if (field.edited)
                edited << field.label;
        QCOMPARE(edited, (QStringList{"Качество", "Спрэд"}));

        save(true);
        const HistoryHeader expected = Changed([](HistoryHeader& h) {
            h.Quality = 0.1 + 0.2;
            h.Spred = 20;
        });
        QCOMPARE(ReadFile(own), Encoded(expected) + bars);
        QCOMPARE(Encoded(m_window->Header()), Encoded(expected));
    }

    // Nothing the window shows differs: a message instead of the rows.
    void nothingToShow_data()
    {
        QTest::addColumn<Change>("other");
        QTest::addColumn<QString>("spread");  // typed into «Спрэд» first; empty: unedited
        QTest::addColumn<QString>("message");
        QTest::newRow("the same header") << Change() << QString() << kSame;
        QTest::newRow("the window edited to the file's value")
            << Change([](HistoryHeader& h) { h.Spred = 20; }) << "20" << kSame;
        QTest::newRow("only bytes the window does not show")
            << Change([](HistoryHeader& h) {
                   h.Symbol[10] = 'X';
                   h.Opaque1[0] = 0;
               })
            << QString()
            << "Значения в окне совпадают со значениями файла. Различаются только байты, которых окно не"
               " показывает: Символ, скрытые байты 108–111.";
    }
    void nothingToShow()
    {
        QFETCH(Change, other);
        QFETCH(QString, spread);
        QFETCH(QString, message);
        openSample();
        if (!spread.isEmpty())
            child<QLineEdit>("txtMSpred")->setText(spread);
        m_prompts.filesToRead.push_back(file(QStringLiteral("other.hst"), Changed(other)));
        action("mnuFCompare")->trigger();
        QVERIFY(m_prompts.comparedRows.empty());
        QCOMPARE(m_prompts.messages, QStringList{message});
        QCOMPARE(m_prompts.messageIcons.front(), std::optional(Icon::Information));
    }

    // A file with no header to compare: its reason, and no rows.
    void unreadableFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        QTest::newRow("too short") << "short.hst" << TooShortText();
        QTest::newRow("missing") << "missing.hst" << MissingFileText();
    }
    void unreadableFile()
    {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        openSample();
        QVERIFY(WriteFile(path(QStringLiteral("short.hst")), RandomBytes(383, 2)));
        m_prompts.filesToRead.push_back(path(name));
        action("mnuFCompare")->trigger();
        QVERIFY(m_prompts.comparedRows.empty());
        QCOMPARE(m_prompts.messages, QStringList{QStringLiteral("Не удалось прочитать заголовок файла %1: %2")
                                                     .arg(QDir::toNativeSeparators(path(name)), reason)});
        QCOMPARE(m_prompts.messageIcons.front(), std::optional(Icon::Warning));
    }

    void cancelledFileDialog()
    {
        openSample();
        m_prompts.filesToRead.push_back(std::nullopt);
        action("mnuFCompare")->trigger();
        QVERIFY(m_prompts.comparedRows.empty() && m_prompts.messages.isEmpty());
    }

    // The real dialog: its rows, the row without a box, the note, and the
    // keys and buttons that check rows.
    void realCompareDialog_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<std::vector<int>>("taken");
        QTest::newRow("Return takes none checked") << QStringList{"return"} << std::vector<int>{};
        QTest::newRow("Space, Down past the grey row, Space")
            << QStringList{"space", "down", "space", "return"} << std::vector<int>{0, 2};
        QTest::newRow("check all") << QStringList{"all", "return"} << std::vector<int>{0, 2};
        QTest::newRow("check all, clear all") << QStringList{"all", "none", "return"} << std::vector<int>{};
        QTest::newRow("checked, then closed") << QStringList{"all", "cancel"} << std::vector<int>{};
        QTest::newRow("checked, then Escape") << QStringList{"all", "escape"} << std::vector<int>{};
    }
    void realCompareDialog()
    {
        QFETCH(QStringList, steps);
        QFETCH(std::vector<int>, taken);
        m_window->show();
        QtPrompts prompts(m_window.get());
        const QString other = path(QStringLiteral("broker.hst"));
        const std::vector<ComparedRow> rows{{"Спрэд", "2", "20", true},
                                            {"Тип свопа", "Points", "9 — нет такого пункта", false},
                                            {"Плечо", "100", "500", true}};
        bool checked = false;
        WhenModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<CompareDialog*>(modal);
            QVERIFY(dialog);
            checked = true;
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Сравнение с файлом"));
            QVERIFY(dialog->findChild<QLabel*>("lblCompare")->text().contains(QDir::toNativeSeparators(other)));
            QCOMPARE(dialog->findChild<QLabel*>("lblCompareNote")->text(),
                     QStringLiteral("Значения серых строк окно не может показать: их нельзя взять.\nЗаметка"));
            auto* list = dialog->findChild<QTreeWidget*>("lstDifferences");
            QCOMPARE(list->headerItem()->text(2), QStringLiteral("В файле"));
            QCOMPARE(list->topLevelItemCount(), 3);
            QCOMPARE(list->topLevelItem(1)->text(2), QStringLiteral("9 — нет такого пункта"));
            QVERIFY(!(list->topLevelItem(1)->flags() & Qt::ItemIsEnabled));
            QVERIFY(!list->topLevelItem(1)->data(0, Qt::CheckStateRole).isValid());
            QCOMPARE(list->topLevelItem(0)->checkState(0), Qt::Unchecked);
            QCOMPARE(list->currentItem(), list->topLevelItem(0));
            TakeListSteps(dialog, list, steps);
            QVERIFY2(!dialog->isVisible(), "still open after the steps");
        });
        QCOMPARE(prompts.ChooseValuesToTake(other, rows, QStringLiteral("Заметка")), taken);
        QVERIFY(checked);
    }

    // The whole command with the real dialogs: the file chosen, a row
    // checked, the value in the field.
    void throughTheRealDialogs()
    {
        const QString own = file(QStringLiteral("EURUSD60.hst"), sample::EurUsdHour());
        const QString other = file(QStringLiteral("broker.hst"), Broker());
        MainWindow window;  // its own prompts, the user's dialogs
        window.show();
        window.OpenFile(own);
        bool reached = false;
        WhenModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            QVERIFY(dialog);
            WhenModal([&](QWidget* next) {
                auto* compared = qobject_cast<CompareDialog*>(next);
                QVERIFY(compared);
                reached = true;
                auto* list = compared->findChild<QTreeWidget*>("lstDifferences");
                list->topLevelItem(1)->setCheckState(0, Qt::Checked);  // «Спрэд»
                QTest::keyClick(list, Qt::Key_Return);
            });
            if (QWidget* focused = dialog->focusWidget())
                focused->clearFocus();
            dialog->selectFile(other);
            static_cast<QDialog*>(dialog)->accept();
        });
        window.findChild<QAction*>("mnuFCompare")->trigger();
        QVERIFY(reached);
        QCOMPARE(window.findChild<QLineEdit*>("txtMSpred")->text(), QStringLiteral("20"));
        QCOMPARE(window.findChild<QLineEdit*>("txtMQuality")->text(), QStringLiteral("90"));
    }
};

QTEST_MAIN(CompareTest)
#include "tst_compare.moc"
