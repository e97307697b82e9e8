/*
 * Drives the editor's main window through its menu actions and checks both the window and the
 * bytes left on disk. A typical test writes a sample file, opens it, edits controls, queues the
 * dialog answers in `m_prompts` and triggers an action; the questions and messages gathered there
 * are then compared with the expected ones. Answers have to be queued before the action runs,
 * because the command asks for them while it is being triggered. Each test function, and each data
 * row, gets its own window. The last test leaves the scripted prompts aside and closes a real
 * message box.
 */
#include "WindowFixture.h"
#include "editor/LockableComboBox.h"
#include "editor/MainWindow.h"
#include "header/HeaderCodec.h"
#include "header/HeaderFile.h"
#include "tests/support/SampleHeader.h"
#include "tests/support/TestFiles.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDateTimeEdit>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <cstring>
#include <deque>
#include <functional>

using namespace korvane;

// The file commands on real files in a temporary folder, with scripted
// answers in place of the dialogs (tst_qtprompts has the real ones).

using namespace testfiles;

namespace {

// The name as the platform writes it: with backslashes on Windows.
QString Question(const QString& target)
{
    // The tests compare the question as a whole string, so the path has to be in native form here
    // too, or the comparison would fail on Windows.
    return QStringLiteral("Сделанные изменения будут внесены в файл ") + QDir::toNativeSeparators(target)
           + QStringLiteral(". Корректность данных не проверяется. Продолжить?");
}

// For some failures this prefix, trailing space included, is the entire message; for an unknown
// period a reason follows it.
const QString kLoadFailed = QStringLiteral("Не удалось загрузить файл! ");
// The tests check only that some text follows this prefix, not how it is worded.
const QString kSaveFailed = QStringLiteral("При сохранении произошла ошибка: ");

}  // namespace

// `QObject` has to stay the first base, since moc requires that when a class has several.
class CommandsTest : public QObject, WindowFixture {
    Q_OBJECT

    void setText(const char* field, const QString& text) { child<QLineEdit>(field)->setText(text); }

    // A sample file of `size` bytes: the sample header, then random bars.
    QString sampleFile(const QString& name, qsizetype size = 384, const HistoryHeader& h = sample::EurUsdHour())
    {
        const QString file = path(name);
        QByteArray bytes = RandomBytes(size, 11);
        // Replaces the first 384 bytes with an encoded header of the same length, so the file
        // keeps `size` bytes: 5000 gives 4616 bytes of bars, the default 384 none. A `size` below
        // 384 would still give a 384-byte file.
        bytes.replace(0, 384, Encoded(h));
        if (!WriteFile(file, bytes))
            qWarning("could not write %s", qPrintable(file));
        // `QVERIFY` returns without a value and so cannot be used in this function; a failed write
        // is only logged and the path is returned all the same.
        return file;
    }
private slots:
    void init() { makeWindow(); }
    void cleanup()
    {
        m_window.reset();
        // A queued answer is thereby a check of its own: a test fails if its command never asks
        // for the file or the confirmation that was scripted.
        QVERIFY2(scriptUsedUp(), "a scripted answer was not asked for");
    }

    void openShowsTheHeaderAndUnlocks()
    {
        const QString file = sampleFile(QStringLiteral("EURUSD60.hst"));
        open(file);
        QVERIFY(m_prompts.messages.isEmpty());
        QVERIFY(!m_prompts.lastMayNotExist);
        QCOMPARE(m_window->TargetFile(), file);
        // Comparing the encoded forms covers the whole 384 bytes, including those that no control
        // displays.
        QCOMPARE(Encoded(m_window->Header()), Encoded(sample::EurUsdHour()));
        QCOMPARE(child<QLineEdit>("txtMSymbol")->text(), QStringLiteral("EURUSD"));
        QCOMPARE(child<QComboBox>("cmbMPeriod")->currentText(), QStringLiteral("H1"));
        // `QDateTime` equality compares moments in time, so a control holding 13:45 in local time
        // would fail here wherever local time differs from UTC.
        QCOMPARE(child<QDateTimeEdit>("dtTo")->dateTime(),
                 QDateTime(QDate(2005, 12, 20), QTime(13, 45), Qt::UTC));
        QVERIFY(action("mnuFSave")->isEnabled() && action("mnuFSaveAs")->isEnabled());
        QVERIFY(!action("mnuFCreate")->isEnabled());

        // Every text field and list now takes the user's changes.
        for (QLineEdit* edit : m_window->findChildren<QLineEdit*>())
            QVERIFY2(!edit->isReadOnly(), qPrintable(edit->objectName()));
        for (LockableComboBox* list : m_window->findChildren<LockableComboBox*>())
            QVERIFY2(!list->IsLocked(), qPrintable(list->objectName()));
    }

    // Open, edit three fields, Save with Yes: exactly their bytes change,
    // and nothing of the 10 MB after the header.
    void saveWritesTheEditedFieldsOnly()
    {
        const QString file = sampleFile(QStringLiteral("big.hst"), 10 << 20);
        const QByteArray barsBefore = ReadFile(file).mid(384);
        open(file);
        // `setText` and `setCurrentIndex` emit `textChanged` and `currentIndexChanged`, but not
        // `textEdited` or `activated`; a window that noticed edits through the latter two alone
        // would miss these.
        setText("txtMSymbol", QStringLiteral("GBPUSD"));
        setText("txtMSpred", QStringLiteral("5"));
        child<QComboBox>("cmbMPeriod")->setCurrentIndex(5);  // H4
        save(true);
        QCOMPARE(m_prompts.questions, QStringList{Question(file)});
        QVERIFY2(m_prompts.messages.isEmpty(), qPrintable(m_prompts.messages.join('\n')));

        HistoryHeader expected = sample::EurUsdHour();
        // Six letters and six spaces make up the 12 bytes, so the padding is part of what is
        // expected; the literal's closing zero is not copied.
        std::memcpy(expected.Symbol.data(), "GBPUSD      ", 12);  // space-padded
        expected.Spred = 5;
        expected.Period = 240;
        const QByteArray after = ReadFile(file);
        QCOMPARE(after.size(), qsizetype(10 << 20));
        QCOMPARE(after.first(384), Encoded(expected));
        QVERIFY(after.mid(384) == barsBefore);
    }

    void saveLeavesTheFileAsItWas_data()
    {
        QTest::addColumn<bool>("edited");
        QTest::addColumn<bool>("yes");
        QTest::newRow("edited, answered No") << true << false;
        // Here the header goes through decoding and encoding and must come out identical. The row
        // compares contents only, so it does not show whether the file was written again.
        QTest::newRow("unedited, answered Yes") << false << true;
    }
    void saveLeavesTheFileAsItWas()
    {
        QFETCH(bool, edited);
        QFETCH(bool, yes);
        const QString file = sampleFile(QStringLiteral("EURUSD60.hst"), 5000);
        const QByteArray before = ReadFile(file);
        open(file);
        if (edited)
            setText("txtMBars", QStringLiteral("1"));
        save(yes);
        QCOMPARE(m_prompts.questions.size(), 1);
        QVERIFY(m_prompts.messages.isEmpty());
        QCOMPARE(ReadFile(file), before);
    }

    // Save As writes the header as shown into the chosen file: over the
    // header of a longer file of another symbol, or into a new file.
    void saveAs_data()
    {
        QTest::addColumn<qsizetype>("targetSize");  // -1: no such file yet
        QTest::newRow("longer file of another symbol") << qsizetype(100000);
        QTest::newRow("new name") << qsizetype(-1);
    }
    void saveAs()
    {
        QFETCH(qsizetype, targetSize);
        const QString source = sampleFile(QStringLiteral("EURUSD60.hst"));
        // The target differs from the source in symbol, period and tail bytes, so a Save As that
        // merged the two headers instead of replacing the old one would show in the comparison
        // below.
        HistoryHeader other = sample::EurUsdHour();
        sample::SetText(other.Symbol, "USDJPY");
        other.Period = 1440;
        other.OpaqueTail.fill(0x11);
        const QString target = targetSize < 0 ? path(QStringLiteral("new.hst"))
                                              : sampleFile(QStringLiteral("USDJPY1440.hst"), targetSize, other);
        const QByteArray before = ReadFile(target);

        open(source);
        setText("txtMDigits", QStringLiteral("5"));
        m_prompts.files.push_back(target);
        m_prompts.answers.push_back(true);
        action("mnuFSaveAs")->trigger();

        QVERIFY(m_prompts.lastMayNotExist);
        QCOMPARE(m_window->TargetFile(), target);
        QCOMPARE(m_prompts.questions, QStringList{Question(target)});
        QVERIFY2(m_prompts.messages.isEmpty(), qPrintable(m_prompts.messages.join('\n')));
        HistoryHeader expected = sample::EurUsdHour();
        expected.Digits = 5;
        const QByteArray after = ReadFile(target);
        // An existing target keeps its length, 100000 here; for a new file max(-1, 384) gives 384,
        // a header with no bars after it.
        QCOMPARE(after.size(), std::max<qsizetype>(targetSize, 384));
        QCOMPARE(after.first(384), Encoded(expected));
        QVERIFY(after.mid(384) == before.mid(384));
        // The edit to the digits goes into the target alone; the file it was opened from still has
        // the original header.
        QCOMPARE(ReadFile(source).first(384), Encoded(sample::EurUsdHour()));

        // Save then writes into the new target.
        setText("txtMDigits", QStringLiteral("3"));
        save(true);
        expected.Digits = 3;
        QCOMPARE(ReadFile(target).first(384), Encoded(expected));
    }

    // Cancelling the dialog ends the command: no question, no message, the
    // target file and every field as they were.
    void cancelledDialogChangesNothing_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("open") << "mnuFOpen";
        QTest::newRow("save as") << "mnuFSaveAs";
    }
    void cancelledDialogChangesNothing()
    {
        QFETCH(QString, command);
        const QString file = sampleFile(QStringLiteral("EURUSD60.hst"));
        open(file);
        const FieldValues shown = m_window->ControlValues();
        // An empty optional plays the cancelled dialog. No Yes or No is queued, because the
        // command must end before the confirmation.
        m_prompts.files.push_back(std::nullopt);
        // The pointer from `qPrintable` lives only until the end of this statement, so it must not
        // be kept in a variable.
        action(qPrintable(command))->trigger();
        QCOMPARE(m_window->TargetFile(), file);
        QVERIFY(m_prompts.questions.isEmpty() && m_prompts.messages.isEmpty());
        QCOMPARE(m_window->ControlValues(), shown);
    }

    // A period the list does not know, then a file too short to hold a
    // header, before any file has loaded.
    void failedLoadsBeforeAnyLoad()
    {
        HistoryHeader twoMinutes = sample::EurUsdHour();
        twoMinutes.Period = 2;
        const QString badPeriod = sampleFile(QStringLiteral("period2.hst"), 384, twoMinutes);
        open(badPeriod);
        QCOMPARE(m_prompts.messages, QStringList{kLoadFailed + QStringLiteral("Некорректная структура файла.")});
        // The chosen file becomes the target even though its header was rejected.
        QCOMPARE(m_window->TargetFile(), badPeriod);
        QVERIFY(!action("mnuFSave")->isEnabled() && !action("mnuFSaveAs")->isEnabled());
        QVERIFY(child<QLineEdit>("txtMSymbol")->isReadOnly());
        QCOMPARE(m_window->ControlValues(), InitialFieldValues());

        const QString tooShort = path(QStringLiteral("short.hst"));
        QVERIFY(WriteFile(tooShort, QByteArray(100, 'x')));
        open(tooShort);
        // Messages pile up over the life of the test, so the second failure is the second entry.
        QCOMPARE(m_prompts.messages.size(), 2);
        QCOMPARE(m_prompts.messages.last(), kLoadFailed);
        QCOMPARE(m_window->TargetFile(), tooShort);
    }

    // After a good file, a bad one leaves the good one's header and values
    // in place, and Save still names the file chosen last.
    void failedLoadKeepsThePreviousFile_data()
    {
        QTest::addColumn<int>("period");
        QTest::addColumn<int>("model");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown period") << 2 << 0 << kLoadFailed + QStringLiteral("Некорректная структура файла.");
        // Period 60 is valid, so it is the model that fails, and this failure adds no reason to
        // the prefix.
        QTest::newRow("model beyond the list") << 60 << 3 << kLoadFailed;
    }
    void failedLoadKeepsThePreviousFile()
    {
        QFETCH(int, period);
        QFETCH(int, model);
        QFETCH(QString, message);
        open(sampleFile(QStringLiteral("EURUSD60.hst")));
        const FieldValues shown = m_window->ControlValues();

        HistoryHeader bad = sample::EurUsdHour();
        // The symbol is valid in itself: a load that filled in fields before reaching the bad one
        // would leave XAUUSD in the window.
        sample::SetText(bad.Symbol, "XAUUSD");
        bad.Period = period;
        bad.Model = model;
        const QString badFile = sampleFile(QStringLiteral("bad.hst"), 384, bad);
        open(badFile);
        QCOMPARE(m_prompts.messages, QStringList{message});
        QCOMPARE(m_window->ControlValues(), shown);
        QCOMPARE(Encoded(m_window->Header()), Encoded(sample::EurUsdHour()));
        QCOMPARE(m_window->TargetFile(), badFile);
        QVERIFY(action("mnuFSave")->isEnabled());
    }

    // A field that does not convert stops the save before anything is
    // written and takes the focus.
    void collectFailureWritesNothing()
    {
        const QString file = sampleFile(QStringLiteral("EURUSD60.hst"), 1000);
        const QByteArray before = ReadFile(file);
        open(file);
        // A valid edit next to the invalid one shows that the save is all or nothing: the 7 must
        // not reach the file either.
        setText("txtMSpred", QStringLiteral("7"));
        setText("txtMBars", QStringLiteral("abc"));
        save(true);
        // The bad field is already named in the details of the question; the question is still
        // asked, and answering Yes ends in the error message.
        QCOMPARE(m_prompts.questionDetails, QStringList{QStringLiteral("Сохранение не состоится: «Баров»: «abc» — не число")});
        QCOMPARE(m_prompts.messages.size(), 1);
        QVERIFY2(m_prompts.messages.first().startsWith(kSaveFailed), qPrintable(m_prompts.messages.first()));
        QVERIFY(m_prompts.messages.first().size() > kSaveFailed.size());
        QCOMPARE(ReadFile(file), before);
        // `QWidget::focusWidget` gives the child chosen for focus within the window, so this does
        // not depend on the window being active.
        QCOMPARE(m_window->focusWidget(), child("txtMBars"));
        QVERIFY(action("mnuFSave")->isEnabled());
    }

    void writeFailureIsReported()
    {
        open(sampleFile(QStringLiteral("EURUSD60.hst")));
        // The parent folder does not exist, so the file cannot be created, and the save must not
        // create the folder either.
        const QString nowhere = path(QStringLiteral("no-such-folder/x.hst"));
        m_prompts.files.push_back(nowhere);
        m_prompts.answers.push_back(true);
        action("mnuFSaveAs")->trigger();
        QCOMPARE(m_prompts.messages.size(), 1);
        QVERIFY2(m_prompts.messages.first().startsWith(kSaveFailed), qPrintable(m_prompts.messages.first()));
        QVERIFY(m_prompts.messages.first().size() > kSaveFailed.size());
        QVERIFY(!QFile::exists(nowhere));
        QCOMPARE(m_window->TargetFile(), nowhere);
    }

    void aboutAndExit()
    {
        child<QAction>("mnuAbout")->trigger();
        QCOMPARE(m_prompts.messages.size(), 1);
        const QStringList lines = m_prompts.messages.first().split(QStringLiteral("\r\n"));
        QCOMPARE(lines.size(), 3);
        QVERIFY(lines[0].startsWith(QStringLiteral(
            "Программа Korvane является редактором файлов истории программы MetaTrader (")));
        QVERIFY(lines[0].endsWith(QLatin1Char(')')));
        QVERIFY(lines[1].isEmpty());
        QVERIFY(!lines[2].isEmpty());

        // A window that was never shown is not visible anyway, so without this step the last check
        // would prove nothing about Exit.
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        action("mnuFExit")->trigger();
        QVERIFY(!m_window->isVisible());
    }

    // The window's own prompts are the real ones: About opens a box whose
    // lines are broken where the text has CR LF.
    void windowUsesRealBoxes()
    {
        MainWindow window;
        window.show();
        QString shown;
        // The handler is set up first because `trigger()` does not return while the box is open;
        // the click on OK is what lets it go on.
        WhenModal([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box);
            shown = box->text();
            box->button(QMessageBox::Ok)->click();
        });
        window.findChild<QAction*>(QStringLiteral("mnuAbout"))->trigger();
        // The two CR LF pairs of the text must arrive as two plain line feeds, giving three lines.
        // Had no box appeared, `shown` would be empty and the count 0.
        QCOMPARE(shown.count(QLatin1Char('\n')), 2);
        QVERIFY(!shown.contains(QLatin1Char('\r')));
    }
};

// The macro supplies `main` with the application object that widgets need; the moc output is
// included below because the `Q_OBJECT` class is defined in a source file.
QTEST_MAIN(CommandsTest)
#include "tst_commands.moc"
