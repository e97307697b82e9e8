// «Применить к файлам...» through the window: the menu item, the file
// dialog, the confirmation, the run with its progress, the summary, and the
// window's Header afterwards; with scripted answers, and the real dialogs once.

#include "ScriptedPrompts.h"
#include "WindowFixture.h"
#include "editor/MainWindow.h"
#include "editor/QtPrompts.h"
#include "fields/FieldNames.h"
#include "header/HeaderCodec.h"
#include "header/HeaderFile.h"
#include "header/Journal.h"
#include "header/SaveRules.h"
#include "tests/support/SampleHeader.h"
#include "tests/support/TestFiles.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <memory>

#ifdef Q_OS_LINUX
#include "FaultTools.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#ifdef Q_OS_WIN
#include "header/FileSystem.h"

#include <windows.h>
#endif

using namespace korvane;
using namespace testfiles;

namespace {

using Icon = Prompts::Icon;

const QString kNothingChosen = QStringLiteral("Ни одно поле не выбрано: применять нечего.");
const QString kDialogTitle = QStringLiteral("Выберите файлы, к которым применить изменения");

QString Question(int fields, int files)
{
    return QStringLiteral("Изменённые поля (%1) будут записаны в выбранные файлы (%2). Остальные поля каждого"
                          " файла останутся прежними. Корректность данных не проверяется. Продолжить?")
        .arg(fields)
        .arg(files);
}

QString Summary(int written, int held, int failed)
{
    return QStringLiteral("Записано: %1, уже содержали эти значения: %2, не записано: %3.")
        .arg(written)
        .arg(held)
        .arg(failed);
}

QString Line(const QString& file, const QString& outcome)
{
    return QDir::toNativeSeparators(file) + QStringLiteral(": ") + outcome;
}

// A header of its own for each file: symbol, period, bars, dates, opaque bytes.
HistoryHeader OwnHeader(const char* symbol, std::int32_t period, std::int32_t bars, quint8 tail)
{
    HistoryHeader h = sample::EurUsdHour();
    sample::SetText(h.Symbol, symbol);
    h.Period = period;
    h.Bars = bars;
    h.FromDate = sample::Seconds(2001, 1, 1) + period * 60;
    h.ToDate = h.FromDate + bars * period * 60;
    h.OpaqueTail.fill(tail);
    return h;
}

// The four edits every window test makes, and a header with them made.
void Edit(HistoryHeader& h)
{
    h.Spred = 35;
    sample::SetText(h.MarginCurr, "USD         ");  // space-padded, as a save pads
    h.ComissType = 2;
    h.ToDate = sample::Seconds(2006, 2, 1);
}

HistoryHeader Edited(HistoryHeader h)
{
    Edit(h);
    return h;
}

QString Natives(const QStringList& files)
{
    QStringList lines;
    for (const QString& file : files)
        lines << QDir::toNativeSeparators(file);
    return lines.join('\n');
}

const QString kEditDetails = QStringLiteral("Дата по: 01.02.2006 00:00:00\nСпрэд: 35\nВалюта маржи: «USD»\n"
                                            "Тип комиссии: Percent");

}  // namespace

class ApplyTest : public QObject, WindowFixture {
    Q_OBJECT
    QString m_mountError;  // why this process cannot mount, if it cannot
    QTemporaryDir m_state;

    // «Отменить последнюю запись...» as the user reaches it: the menu opens
    // (which asks the journal whether there is a command to take back), then
    // the item, the confirmation answered `yes`.
    bool takeBack(bool yes = true)
    {
        QMenu* menu = child<QMenu>("mnuFile");
        QMetaObject::invokeMethod(menu, "aboutToShow");
        if (!action("mnuFUndo")->isEnabled())
            return false;
        m_prompts.answers.push_back(yes);
        action("mnuFUndo")->trigger();
        return true;
    }

    QString file(const QString& name, const HistoryHeader& h, qsizetype bars = 0, quint32 seed = 1)
    {
        const QString file = path(name);
        if (!WriteFile(file, Encoded(h) + RandomBytes(bars, seed)))
            qWarning("could not write %s", qPrintable(file));
        return file;
    }
    // The window's own file, opened, with the four edits made in its controls.
    QString openAndEdit()
    {
        const QString own = file(QStringLiteral("EURUSD60.hst"), sample::EurUsdHour(), 4400);
        open(own);
        child<QLineEdit>("txtMSpred")->setText(QStringLiteral("35"));
        child<QLineEdit>("txtMMarginCurr")->setText(QStringLiteral("USD"));
        child<QComboBox>("cmbMComissType")->setCurrentIndex(2);
        child<QDateTimeEdit>("dtTo")->setDateTime(QDateTime(QDate(2006, 2, 1), QTime(0, 0), Qt::UTC));
        return own;
    }
    // The command, the fields left as offered (Return), `files` chosen and
    // the confirmation answered `yes`.
    void apply(const QStringList& files, bool yes = true, ScriptedPrompts::FieldAnswer fields = {})
    {
        m_prompts.fieldAnswers.push_back(fields);
        m_prompts.fileLists.push_back(files);
        m_prompts.answers.push_back(yes);
        action("mnuFApply")->trigger();
    }

private slots:
    void initTestCase()
    {
#ifdef Q_OS_LINUX
        // Before any thread starts: the mounts of the fault rows are this process's own.
        m_mountError = faults::PrivateMounts();
#endif
        // The journal of writes in this test's own folder.
        QVERIFY(m_state.isValid());
        qputenv("XDG_STATE_HOME", QFile::encodeName(m_state.path()));
        qputenv("LOCALAPPDATA", QFile::encodeName(m_state.path()));
    }
    void init()
    {
        makeWindow();
        QDir(JournalFolder()).removeRecursively();
    }
    void cleanup()
    {
        m_window.reset();
        QVERIFY2(scriptUsedUp(), "a scripted answer was not asked for");
    }

    // Disabled until the first load succeeds, then enabled for good, like
    // «Сохранить как»; «Сравнить с файлом...» alike.
    void enabledWithSaveAs_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("apply") << "mnuFApply";
        QTest::newRow("compare") << "mnuFCompare";
    }
    void enabledWithSaveAs()
    {
        QFETCH(QString, name);
        QAction* item = action(qPrintable(name));
        QVERIFY(!item->isEnabled());
        HistoryHeader twoMinutes = sample::EurUsdHour();
        twoMinutes.Period = 2;
        open(file(QStringLiteral("period2.hst"), twoMinutes));
        QVERIFY(!item->isEnabled());
        open(file(QStringLiteral("good.hst"), sample::EurUsdHour()));
        QVERIFY(item->isEnabled() && action("mnuFSaveAs")->isEnabled());
        open(path(QStringLiteral("missing.hst")));
        QVERIFY(item->isEnabled());
        QVERIFY(item->shortcut().isEmpty());
    }

    // Either dialog cancelled, no field checked, a field that does not
    // convert: no question, and no file touched; what the fields say comes
    // before the file dialog.
    void endsBeforeTheQuestion_data()
    {
        using A = ScriptedPrompts::FieldAnswer;
        QTest::addColumn<QString>("bars");  // typed into «Баров»; empty: unedited
        QTest::addColumn<int>("list");      // how the field list is answered; -1: not shown
        QTest::addColumn<bool>("fileDialog");  // reached, and cancelled
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("information");
        QTest::newRow("file dialog cancelled") << "1" << int(A::AsOffered) << true << QString() << false;
        QTest::newRow("field list cancelled") << "1" << int(A::Cancel) << false << QString() << false;
        QTest::newRow("nothing edited, Return") << "" << int(A::AsOffered) << false << kNothingChosen << true;
        QTest::newRow("bars typed back as they were, Return")
            << "6172" << int(A::AsOffered) << false << kNothingChosen << true;
        QTest::newRow("the edit unchecked") << "1" << int(A::Check) << false << kNothingChosen << true;
        QTest::newRow("a field that does not convert")
            << "abc" << -1 << false << QStringLiteral("При применении произошла ошибка: «Баров»: «abc» — не число")
            << false;
    }
    void endsBeforeTheQuestion()
    {
        QFETCH(QString, bars);
        QFETCH(int, list);
        QFETCH(bool, fileDialog);
        QFETCH(QString, message);
        QFETCH(bool, information);
        const QString own = file(QStringLiteral("EURUSD60.hst"), sample::EurUsdHour(), 440);
        const QString other = file(QStringLiteral("GBPUSD60.hst"), OwnHeader("GBPUSD", 60, 10, 1), 440);
        const QByteArray before = ReadFile(own) + ReadFile(other);
        open(own);
        if (!bars.isEmpty())
            child<QLineEdit>("txtMBars")->setText(bars);

        if (list >= 0)
            m_prompts.fieldAnswers.push_back({ScriptedPrompts::FieldAnswer::How(list), {}});
        if (fileDialog)
            m_prompts.fileLists.push_back(QStringList());
        action("mnuFApply")->trigger();
        QCOMPARE(m_prompts.offeredFields.size(), std::size_t(list >= 0 ? 1 : 0));
        QCOMPARE(m_prompts.fileListTitles, fileDialog ? QStringList{kDialogTitle} : QStringList());
        if (fileDialog)
            QCOMPARE(m_prompts.fileListFolders, QStringList{QFileInfo(own).absolutePath()});
        QVERIFY(m_prompts.questions.isEmpty());
        QCOMPARE(m_prompts.messages, message.isEmpty() ? QStringList() : QStringList{message});
        if (!message.isEmpty())
            QCOMPARE(m_prompts.messageIcons.front(), information ? std::optional(Icon::Information) : std::nullopt);
        QVERIFY(m_prompts.progressTotals.empty());
        QCOMPARE(ReadFile(own) + ReadFile(other), before);
        if (bars == QLatin1String("abc"))
            QCOMPARE(m_window->focusWidget(), child("txtMBars"));
    }

    // The list offers all 42 fields, named and valued as the window shows
    // them, the edited ones (and only those) checked.
    void listOffersEveryFieldEditedChecked()
    {
        openAndEdit();
        m_prompts.fieldAnswers.push_back({ScriptedPrompts::FieldAnswer::Cancel, {}});
        action("mnuFApply")->trigger();
        QCOMPARE(m_prompts.offeredFields.size(), std::size_t(1));
        const std::vector<FieldChoice>& offered = m_prompts.offeredFields.front();
        QCOMPARE(int(offered.size()), kShownFieldCount);
        QStringList edited;
        for (const FieldChoice& field : offered)
            if (field.edited)
                edited << field.label + QStringLiteral(": ") + field.value;
        QCOMPARE(edited.join('\n'), kEditDetails);
        auto at = [&](const char* control) { return offered[std::size_t(IndexOfControl(control))]; };
        QCOMPARE(at("txtMSymbol").label, QStringLiteral("Символ"));
        QCOMPARE(at("txtMSymbol").value, QStringLiteral("«EURUSD»"));
        QCOMPARE(at("cmbMPeriod").value, QStringLiteral("H1"));
        QCOMPARE(at("txtMPoint").value, QLocale().toString(0.0001));
        QCOMPARE(at("cmbMComissRange").label, QStringLiteral("За лот / За сделку"));
        QCOMPARE(at("cmbMComissRange").value, QStringLiteral("За лот"));
        // The trading conditions a broker sets, as `--fields conditions` names them.
        QVERIFY(at("txtMSpred").condition && at("cmbMComissRange").condition && at("txtMLeverage").condition);
        QVERIFY(!at("txtMSymbol").condition && !at("txtMBars").condition && !at("txtMDigits").condition);
    }

    // Checked fields go into the files as the window holds them, edited or
    // not: a reference file's own values as they are (a real the shown
    // form rounds keeps its bytes), and again after a save or an apply
    // that wrote the window's own file.
    void checkedFieldsAsTheyAre_data()
    {
        QTest::addColumn<QString>("before");  // what the window did first
        QTest::newRow("reference just opened") << "";
        QTest::newRow("after a save") << "save";
        QTest::newRow("after an apply onto its own file") << "apply";
    }
    void checkedFieldsAsTheyAre()
    {
        QFETCH(QString, before);
        HistoryHeader reference = sample::EurUsdHour();
        reference.Spred = 18;
        reference.Comiss = 0.1 + 0.2;  // shown as 0.3
        reference.ComissType = 1;
        const QString own = file(QStringLiteral("EURUSD60.hst"), reference, 440);
        open(own);
        if (before == QLatin1String("save")) {
            child<QLineEdit>("txtMStops")->setText(QStringLiteral("25"));
            save(true);
        } else if (before == QLatin1String("apply")) {
            child<QLineEdit>("txtMStops")->setText(QStringLiteral("25"));
            apply({own});
        }
        const HistoryHeader held = m_window->Header();
        m_prompts.messages.clear();
        m_prompts.questions.clear();

        const HistoryHeader gbp = OwnHeader("GBPUSD", 240, 3, 0x11);
        const HistoryHeader jpy = OwnHeader("USDJPY", 30, 3, 0x22);
        const QString gbpFile = file(QStringLiteral("GBPUSD240.hst"), gbp, 132, 2);
        const QString jpyFile = file(QStringLiteral("USDJPY30.hst"), jpy, 132, 3);
        const std::vector<int> fields{IndexOfControl("cmbMComissType"), IndexOfControl("txtMSpred"),
                                      IndexOfControl("txtMComiss")};
        apply({gbpFile, jpyFile}, true, {ScriptedPrompts::FieldAnswer::Check, fields});
        QCOMPARE(m_prompts.questions, QStringList{Question(3, 2)});
        QCOMPARE(m_prompts.questionDetails.back().section('\n', 0, 2),
                 QStringLiteral("Спрэд: 18\nКомиссия: %1\nТип комиссии: Pips").arg(QLocale().toString(0.3)));
        QCOMPARE(m_prompts.messages, QStringList{Summary(2, 0, 0)});
        for (auto [name, h] : {std::pair(gbpFile, gbp), std::pair(jpyFile, jpy)}) {
            h.Spred = held.Spred;
            h.Comiss = held.Comiss;
            h.ComissType = held.ComissType;
            QCOMPARE(ReadFile(name).first(384), Encoded(h));
        }
        QCOMPARE(Encoded(m_window->Header()), Encoded(held));
    }

    // Files of other symbols, periods and bars take exactly the edited
    // fields; one of them is chosen twice, under two names.
    void confirmationThenSummary()
    {
        const QString own = openAndEdit();
        const HistoryHeader gbp = OwnHeader("GBPUSD", 240, 120, 0x11);
        HistoryHeader jpy = OwnHeader("USDJPY", 30, 3, 0x22);
        jpy.FromDate = 0;  // the first date the window shows
        const HistoryHeader held = Edited(OwnHeader("XAUUSD", 1440, 0, 0x33));
        const QString gbpFile = file(QStringLiteral("GBPUSD240.hst"), gbp, 120 * 44, 2);
        const QString jpyFile = file(QStringLiteral("USDJPY30.hst"), jpy, 3 * 44, 3);
        const QString heldFile = file(QStringLiteral("XAUUSD1440.hst"), held);
        const QByteArray gbpBars = ReadFile(gbpFile).mid(384);
        const QByteArray jpyBars = ReadFile(jpyFile).mid(384);
        const QString gbpAgain = m_dir->path() + QStringLiteral("/./GBPUSD240.hst");

        apply({gbpFile, jpyFile, gbpAgain, heldFile});
        QCOMPARE(m_prompts.questions, QStringList{Question(4, 3)});
        QCOMPARE(m_prompts.questionDetails,
                 QStringList{kEditDetails + QStringLiteral("\n\n") + Natives({gbpFile, jpyFile, heldFile})});
        QCOMPARE(m_prompts.progressTexts, QStringList{QStringLiteral("Применение изменений...")});
        QCOMPARE(m_prompts.progressTotals, std::vector<int>{3});
        QCOMPARE(m_prompts.progressDone->load(), 3);
        QCOMPARE(m_prompts.messages, QStringList{Summary(2, 1, 0)});
        QCOMPARE(m_prompts.messageIcons.back(), std::optional(Icon::Information));
        QCOMPARE(m_prompts.messageDetails.back(), QStringList({Line(gbpFile, "записан"), Line(jpyFile, "записан"),
                                                               Line(heldFile, "уже содержал эти значения")})
                                                      .join('\n'));

        QCOMPARE(ReadFile(gbpFile), Encoded(Edited(gbp)) + gbpBars);
        QCOMPARE(ReadFile(jpyFile), Encoded(Edited(jpy)) + jpyBars);
        QCOMPARE(ReadFile(heldFile), Encoded(held));
        // The window's own file was not chosen: neither it nor Header changed.
        QCOMPARE(ReadFile(own).first(384), Encoded(sample::EurUsdHour()));
        QCOMPARE(Encoded(m_window->Header()), Encoded(sample::EurUsdHour()));
    }

    // Ctrl+A in a folder of history files and others: a text and 500 random
    // bytes keep every byte, each with the reason Open would give.
    void writesOnlyHistoryFiles()
    {
        openAndEdit();
        const QString history = file(QStringLiteral("GBPUSD60.hst"), OwnHeader("GBPUSD", 60, 2, 1), 88);
        const QString notes = path(QStringLiteral("notes.txt"));
        const QString random = path(QStringLiteral("random.bin"));
        QVERIFY(WriteFile(notes, QByteArray("spread 20, commission 7\n").repeated(42).left(1000)));
        QVERIFY(WriteFile(random, RandomBytes(500, 4)));
        const QByteArray others = ReadFile(notes) + ReadFile(random);
        const QByteArray bars = ReadFile(history).mid(384);

        apply({notes, history, random});
        QCOMPARE(m_prompts.messages, QStringList{Summary(1, 0, 2)});
        QCOMPARE(m_prompts.messageIcons.back(), std::optional(Icon::Warning));
        const QString refused = QStringLiteral("не записан: это не заголовок файла истории (Некорректная структура файла.)");
        QCOMPARE(m_prompts.messageDetails.back(),
                 QStringList({Line(notes, refused), Line(history, "записан"), Line(random, refused)}).join('\n'));
        QCOMPARE(ReadFile(notes) + ReadFile(random), others);
        QCOMPARE(ReadFile(history), Encoded(Edited(OwnHeader("GBPUSD", 60, 2, 1))) + bars);
    }

    // A journal that cannot be written (here a file where its folder
    // belongs) stops the apply and the save before any file is touched.
    void journalThatCannotBeWrittenStopsTheCommand_data()
    {
        QTest::addColumn<bool>("save");
        QTest::newRow("apply") << false;
        QTest::newRow("save") << true;
    }
    void journalThatCannotBeWrittenStopsTheCommand()
    {
        QFETCH(bool, save);
        const QString own = openAndEdit();
        const QString other = file(QStringLiteral("GBPUSD60.hst"), OwnHeader("GBPUSD", 60, 2, 1), 88);
        const QByteArray before = ReadFile(own) + ReadFile(other);
        QVERIFY(WriteFile(JournalFolder(), "not a folder"));
        const auto removeBlocker = qScopeGuard([] { QFile::remove(JournalFolder()); });
        if (save)
            this->save(true);
        else
            apply({other, own});
        const QString failed = save ? QStringLiteral("При сохранении произошла ошибка: ")
                                    : QStringLiteral("При применении произошла ошибка: ");
        QCOMPARE(m_prompts.messages, QStringList{failed + JournalFailedText(QStringLiteral("папку не удалось создать"))});
        QVERIFY(m_prompts.progressTotals.empty());
        QCOMPARE(ReadFile(own) + ReadFile(other), before);
        QCOMPARE(Encoded(m_window->Header()), Encoded(sample::EurUsdHour()));
    }

    // An apply into other files and the window's own is taken back with
    // the old bytes exact; the window then shows what its file holds again,
    // and the item is disabled once nothing is left to take back.
    void applyTakenBack()
    {
        const QString own = openAndEdit();
        const QString other = file(QStringLiteral("GBPUSD60.hst"), OwnHeader("GBPUSD", 60, 2, 1), 88);
        const QByteArray before = ReadFile(own) + ReadFile(other);
        QVERIFY(!takeBack());
        apply({other, own});
        QCOMPARE(Encoded(m_window->Header()), Encoded(Edited(sample::EurUsdHour())));

        QVERIFY(takeBack());
        QCOMPARE(m_prompts.questions.size(), 2);
        QVERIFY2(QRegularExpression(QStringLiteral("^Будут возвращены прежние заголовки файлов \\(2\\), записанные "
                                                   "\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d\\. Продолжить\\?$"))
                     .match(m_prompts.questions.last())
                     .hasMatch(),
                 qPrintable(m_prompts.questions.last()));
        QCOMPARE(m_prompts.questionDetails.last(), Natives({other, own}));
        QCOMPARE(m_prompts.progressTexts.last(), QStringLiteral("Возврат прежних заголовков..."));
        QCOMPARE(m_prompts.messages.last(), QStringLiteral("Возвращено: 2, уже содержали прежние значения: 0, не возвращено: 0."));
        QCOMPARE(m_prompts.messageDetails.last(), QStringList({Line(other, "возвращён"), Line(own, "возвращён")}).join('\n'));
        QCOMPARE(ReadFile(own) + ReadFile(other), before);
        QCOMPARE(Encoded(m_window->Header()), Encoded(sample::EurUsdHour()));
        QCOMPARE(child<QLineEdit>("txtMSpred")->text(), QString::number(sample::EurUsdHour().Spred));
        QVERIFY(!takeBack());
    }

    // A cancelled apply, half the files new and half old, and a Save: each
    // taken back, newest first, a file changed in between left alone.
    void cancelledApplyAndSaveTakenBack()
    {
        const QString own = openAndEdit();
        QStringList files;
        QByteArray before;
        for (const char* symbol : {"EURGBP", "EURJPY", "EURCHF"}) {
            files << file(QString::fromLatin1(symbol) + QStringLiteral("60.hst"), OwnHeader(symbol, 60, 1, 9), 44);
            before += ReadFile(files.last());
        }
        const QByteArray ownBefore = ReadFile(own);
        m_prompts.cancelAfter = 2;
        apply(files);
        QCOMPARE(m_prompts.messages.last(), QStringLiteral("Применение отменено: записано 2 из 3."));
        m_prompts.cancelAfter = -1;
        save(true);
        QVERIFY(WriteHeaderFile(files[1], OwnHeader("EURJPY", 60, 7, 9)));  // another program, meanwhile
        const QByteArray changed = ReadFile(files[1]);

        QVERIFY(takeBack());
        QCOMPARE(m_prompts.questionDetails.last(), Natives({own}));
        QCOMPARE(ReadFile(own), ownBefore);
        QVERIFY(takeBack());
        QCOMPARE(m_prompts.questionDetails.last(), Natives(files.mid(0, 2)));
        QCOMPARE(m_prompts.messages.last(), QStringLiteral("Возвращено: 1, уже содержали прежние значения: 0, не возвращено: 1."));
        QCOMPARE(m_prompts.messageIcons.back(), std::optional(Icon::Warning));
        QCOMPARE(m_prompts.messageDetails.last(),
                 QStringList({Line(files[0], "возвращён"), Line(files[1], "изменён после записи — не возвращён")}).join('\n'));
        QCOMPARE(ReadFile(files[0]) + ReadFile(files[2]), before.left(384 + 44) + before.right(384 + 44));
        QCOMPARE(ReadFile(files[1]), changed);
        QVERIFY(!takeBack());
    }

    void answeredNoWritesNothing()
    {
        openAndEdit();
        const QString other = file(QStringLiteral("GBPUSD60.hst"), OwnHeader("GBPUSD", 60, 1, 1), 44);
        const QByteArray before = ReadFile(other);
        apply({other}, false);
        QCOMPARE(m_prompts.questions.size(), 1);
        QVERIFY(m_prompts.messages.isEmpty());
        QVERIFY(m_prompts.progressTotals.empty());
        QCOMPARE(ReadFile(other), before);
    }

    // Files that cannot take the change are reported each with its reason,
    // and the files after them are still written.
    void failingFilesInTheMiddle()
    {
        openAndEdit();
        const HistoryHeader a = OwnHeader("AUDUSD", 60, 2, 1);
        const QString first = file(QStringLiteral("AUDUSD60.hst"), a, 88);
        const QString shortFile = path(QStringLiteral("short.hst"));
        QVERIFY(WriteFile(shortFile, RandomBytes(383, 5)));
        const QString missing = path(QStringLiteral("missing.hst"));
        const QString folder = path(QStringLiteral("folder.hst"));
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("folder.hst")));
        const QString last = file(QStringLiteral("NZDUSD60.hst"), a, 88);

        apply({first, shortFile, missing, folder, last});
        QCOMPARE(m_prompts.questions, QStringList{Question(4, 5)});
        QCOMPARE(m_prompts.messages, QStringList{Summary(2, 0, 3)});
        QCOMPARE(m_prompts.messageIcons.back(), std::optional(Icon::Warning));
        QCOMPARE(m_prompts.messageDetails.back(),
                 QStringList({Line(first, "записан"), Line(shortFile, "не записан: " + TooShortText()),
                              Line(missing, "не записан: " + MissingFileText()),
                              Line(folder, "не записан: " + NotRegularFileText()), Line(last, "записан")})
                     .join('\n'));
        QCOMPARE(ReadFile(first).first(384), Encoded(Edited(a)));
        QCOMPARE(ReadFile(last).first(384), Encoded(Edited(a)));
        QCOMPARE(ReadFile(shortFile), RandomBytes(383, 5));
        QVERIFY(!QFileInfo::exists(missing));
    }

    // Cancelled after the first file: the rest are not touched.
    void cancelStopsBeforeTheNextFile()
    {
        openAndEdit();
        QStringList files;
        QByteArray untouched;
        for (const char* symbol : {"EURGBP", "EURJPY", "EURCHF"}) {
            files << file(QString::fromLatin1(symbol) + QStringLiteral("60.hst"), OwnHeader(symbol, 60, 1, 9), 44);
            if (files.size() > 1)
                untouched += ReadFile(files.last());
        }
        m_prompts.cancelAfter = 1;
        apply(files);
        QCOMPARE(m_prompts.messages, QStringList{QStringLiteral("Применение отменено: записано 1 из 3.")});
        QCOMPARE(m_prompts.messageIcons.back(), std::optional(Icon::Warning));
        QCOMPARE(m_prompts.messageDetails.back(),
                 QStringList({Line(files[0], "записан"), Line(files[1], "не обработан: отменено"),
                              Line(files[2], "не обработан: отменено")})
                     .join('\n'));
        QCOMPARE(ReadFile(files[0]).first(384), Encoded(Edited(OwnHeader("EURGBP", 60, 1, 9))));
        QCOMPARE(ReadFile(files[1]) + ReadFile(files[2]), untouched);
    }

    // The files go in groups, their entries recorded together before any of
    // them is written, each group's flushes while the next group writes: a
    // cancel anywhere still stops before the next file, and the undo finds
    // only the files written. A write that fails once its entry is recorded
    // (the file made immutable after it was opened and read) keeps that
    // entry; the undo then finds that file as it was.
    void cancelAnywhereInAGroup_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("cancelAfter");  // -1: never
        QTest::addColumn<int>("failing");      // the file whose write fails; -1: none
        QTest::newRow("inside the first group") << 3 << 1 << -1;
        // The group before is still being made durable.
        QTest::newRow("at the end of a group") << 20 << 16 << -1;
        QTest::newRow("inside the second group") << 20 << 17 << -1;
        // The group after the one written is opened and read meanwhile.
        QTest::newRow("at the end of the second group, a third begun") << 40 << 32 << -1;
        QTest::newRow("inside the third group") << 40 << 37 << -1;
        QTest::newRow("at the last file") << 40 << 39 << -1;
        QTest::newRow("a write failing inside a group") << 20 << -1 << 5;
        QTest::newRow("a write failing first in its group") << 40 << -1 << 16;
        QTest::newRow("a write failing, then a cancel in its group") << 20 << 9 << 5;
        QTest::newRow("a write failing, then a cancel in the next group") << 40 << 20 << 5;
        QTest::newRow("a cancel right before the failing write") << 20 << 5 << 5;
    }
    void cancelAnywhereInAGroup()
    {
        QFETCH(int, count);
        QFETCH(int, cancelAfter);
        QFETCH(int, failing);
#ifdef Q_OS_LINUX
        if (failing >= 0) {
            if (const QString why = faults::ImmutableStopsOpenFiles(m_dir->path()); !why.isEmpty())
                QSKIP(qPrintable(QStringLiteral("no write fails here once its file is open: ") + why));
        }
#else
        if (failing >= 0)
            QSKIP("the immutable attribute is Linux's");
#endif
        openAndEdit();
        QStringList files;
        QByteArray before;
        for (int i = 0; i < count; ++i) {
            files << file(QStringLiteral("EURGBP%1.hst").arg(i), OwnHeader("EURGBP", 60, 1, 9), 44);
            before += ReadFile(files.last());
        }
        // Told before a file's turn that the ones before it are done.
        QString immutable = QStringLiteral("not reached");
        m_prompts.onDone = [&](int done) {
#ifdef Q_OS_LINUX
            if (done == failing)
                immutable = faults::SetImmutable(files[failing], true);
#else
            (void)done;
#endif
        };
        m_prompts.cancelAfter = cancelAfter;
        const auto reset = qScopeGuard([&] {
            m_prompts.onDone = {};
            m_prompts.cancelAfter = -1;
#ifdef Q_OS_LINUX
            if (failing >= 0)
                faults::SetImmutable(files[failing], false);
#endif
        });
        apply(files);
        m_prompts.onDone = {};  // the undo's progress is told too
        const int reached = cancelAfter < 0 ? count : cancelAfter;  // the files that had their turn
        const bool failed = failing >= 0 && failing < reached;
        if (failing >= 0)
            QCOMPARE(immutable, QString());
        const int written = reached - (failed ? 1 : 0);
        QCOMPARE(m_prompts.messages.last(),
                 cancelAfter < 0 ? Summary(written, 0, 1)
                                 : QStringLiteral("Применение отменено: записано %1 из %2.").arg(written).arg(count));
        const QStringList lines = m_prompts.messageDetails.last().split('\n');
        QCOMPARE(lines.size(), count);
        for (int i = 0; i < count; ++i) {
            const char* outcome = i >= reached ? "не обработан: отменено" : "записан";
#ifdef Q_OS_LINUX
            if (failed && i == failing) {
                QCOMPARE(lines[i], Line(files[i], "не записан: " + SystemText(EPERM)));
                continue;
            }
#endif
            QCOMPARE(lines[i], Line(files[i], outcome));
        }
        QByteArray untouched;
        for (int i = reached; i < count; ++i)
            untouched += ReadFile(files[i]);
        QCOMPARE(untouched, before.right(qsizetype(count - reached) * (384 + 44)));
        if (failing >= 0)
            QCOMPARE(ReadFile(files[failing]), before.mid(qsizetype(failing) * (384 + 44), 384 + 44));
#ifdef Q_OS_LINUX
        if (failing >= 0)
            QCOMPARE(faults::SetImmutable(files[failing], false), QString());
#endif
        // The journal: an entry for each file that had its turn, the failed
        // one's too, none for the files after a cancel.
        QVERIFY(takeBack());
        QCOMPARE(m_prompts.questionDetails.last(), Natives(files.mid(0, reached)));
        QCOMPARE(m_prompts.messages.last(),
                 QStringLiteral("Возвращено: %1, уже содержали прежние значения: %2, не возвращено: 0.")
                     .arg(written)
                     .arg(failed ? 1 : 0));
        QByteArray now;
        for (const QString& name : files)
            now += ReadFile(name);
        QCOMPARE(now, before);
    }

    // The window's own file among the chosen ones: once written, Header is
    // what it now holds, so a Save right after finds nothing to change.
    void targetAmongTheFiles_data()
    {
        QTest::addColumn<bool>("otherName");
        QTest::newRow("as opened") << false;
        QTest::newRow("by another spelling") << true;
    }
    void targetAmongTheFiles()
    {
        QFETCH(bool, otherName);
        const QString own = openAndEdit();
        const QString other = file(QStringLiteral("GBPUSD60.hst"), OwnHeader("GBPUSD", 60, 1, 1), 44);
        const QString chosen = otherName ? m_dir->path() + QStringLiteral("/sub/../EURUSD60.hst") : own;
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("sub")));
        const QByteArray bars = ReadFile(own).mid(384);
        apply({other, chosen});
        QCOMPARE(m_prompts.messages, QStringList{Summary(2, 0, 0)});
        const HistoryHeader expected = Edited(sample::EurUsdHour());
        QCOMPARE(ReadFile(own), Encoded(expected) + bars);
        QCOMPARE(Encoded(m_window->Header()), Encoded(expected));

        // Now nothing differs from Header: Return checks none.
        m_prompts.fieldAnswers.push_back({});
        action("mnuFApply")->trigger();
        QCOMPARE(m_prompts.messages.last(), kNothingChosen);
    }

    // The target chosen but already holding the values: Header stays the
    // last load's, and the edits still count as edits.
    void targetAlreadyHolding()
    {
        const QString own = openAndEdit();
        QVERIFY(WriteHeaderFile(own, Edited(sample::EurUsdHour())));  // as another program might have
        apply({own});
        QCOMPARE(m_prompts.messageDetails.back(), Line(own, "уже содержал эти значения"));
        QCOMPARE(Encoded(m_window->Header()), Encoded(sample::EurUsdHour()));
    }

    // A chosen file replaced, or removed and made again, while the question
    // is shown: not written, as Save would not write it; the others are.
    void fileChangedDuringTheQuestion_data()
    {
        QTest::addColumn<bool>("remake");
        QTest::addColumn<bool>("ntfs");  // the files on NTFS through ntfs-3g
        QTest::addColumn<QString>("reason");
        QTest::newRow("replaced by a rename") << false << false << ReplacedAfterConfirmationText();
        QTest::newRow("removed and made again") << true << false << RemovedAfterConfirmationText();
#ifdef Q_OS_LINUX
        QTest::newRow("replaced by a rename, on ntfs-3g") << false << true << ReplacedAfterConfirmationText();
#endif
    }
    void fileChangedDuringTheQuestion()
    {
        QFETCH(bool, remake);
        QFETCH(bool, ntfs);
        QFETCH(QString, reason);
        if (remake && RunsUnderWine())
            QSKIP("under Wine a file made again under the same inode cannot be told from the one before");
        QTemporaryDir aside;
        QString folder;
#ifdef Q_OS_LINUX
        if (ntfs) {
            if (!m_mountError.isEmpty())
                QSKIP(qPrintable(QStringLiteral("cannot mount here: ") + m_mountError));
            QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("ntfs")));
            if (const QString error = faults::MountNtfs(aside.filePath(QStringLiteral("ntfs.img")), path("ntfs"));
                !error.isEmpty())
                QSKIP(qPrintable(error));
            folder = QStringLiteral("ntfs/");
        }
        const auto unmount = qScopeGuard([&] {
            if (!folder.isEmpty())
                faults::Unmount(path("ntfs"));
        });
#else
        Q_UNUSED(ntfs);
#endif
        openAndEdit();
        const HistoryHeader h = OwnHeader("CADJPY", 60, 3, 7);
        const QString kept = file(folder + QStringLiteral("kept.hst"), h, 132, 1);
        const QString changed = file(folder + QStringLiteral("changed.hst"), h, 132, 2);
        const QByteArray theirs = Encoded(OwnHeader("NZDJPY", 60, 1, 9)) + RandomBytes(44, 3);
        // Made beside it: a rename stays on its file system.
        const QString moved = path(folder + QStringLiteral("theirs.tmp"));
        bool done = false;
        m_prompts.duringConfirmation = [&] {
            if (remake)
                done = RemadeUnderItsNumber(changed, theirs, aside.path());
            else
                done = WriteFile(moved, theirs) && QFile::remove(changed) && QFile::rename(moved, changed);
        };
        apply({kept, changed});
        if (!done)
            QSKIP("this file system gives a file made again another number: the rename row covers it");
        QCOMPARE(m_prompts.messages, QStringList{Summary(1, 0, 1)});
        QCOMPARE(m_prompts.messageIcons.back(), std::optional(Icon::Warning));
        QCOMPARE(m_prompts.messageDetails.back(),
                 QStringList({Line(kept, "записан"), Line(changed, "не записан: " + reason)}).join('\n'));
        QCOMPARE(ReadFile(kept).first(384), Encoded(Edited(h)));
        QCOMPARE(ReadFile(changed), theirs);
    }

#ifdef Q_OS_LINUX
    // The fault table's kind of row: a file the system will not let be
    // written between two good ones, through the window; no byte of it changes.
    void faultBetweenGoodFiles_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("reason");
        QTest::newRow("read-only file") << "readonly" << SystemText(EACCES);
        QTest::newRow("immutable file") << "immutable" << SystemText(EPERM);
        QTest::newRow("read-only mount") << "ro-mount" << SystemText(EROFS);
        QTest::newRow("FIFO") << "fifo" << NotRegularFileText();
        QTest::newRow("locked by another Korvane") << "locked" << LockedText();
    }
    void faultBetweenGoodFiles()
    {
        QFETCH(QString, fault);
        QFETCH(QString, reason);
        openAndEdit();
        const HistoryHeader h = OwnHeader("CADJPY", 60, 3, 7);
        const QString before = file(QStringLiteral("before.hst"), h, 132, 1);
        QString bad = path(QStringLiteral("bad.hst"));
        if (fault == QLatin1String("ro-mount")) {
            // The file in a folder shown again read-only.
            if (!m_mountError.isEmpty())
                QSKIP(qPrintable(QStringLiteral("cannot mount here: ") + m_mountError));
            QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("rw")) && QDir(m_dir->path()).mkpath(QStringLiteral("ro")));
            file(QStringLiteral("rw/bad.hst"), h, 132, 3);
            if (const QString error = faults::BindReadOnly(path(QStringLiteral("rw")), path(QStringLiteral("ro")));
                !error.isEmpty())
                QSKIP(qPrintable(QStringLiteral("cannot make a read-only bind mount: ") + error));
            bad = path(QStringLiteral("ro/bad.hst"));
        }
        const QString after = file(QStringLiteral("after.hst"), h, 132, 2);
        std::unique_ptr<faults::WithoutPermissionOverride> plain;
        int lockFd = -1;
        if (fault == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(QFile::encodeName(bad).constData(), 0600), 0);
        else if (fault != QLatin1String("ro-mount"))
            file(QStringLiteral("bad.hst"), h, 132, 3);
        const QByteArray badBefore = fault == QLatin1String("fifo") ? QByteArray() : ReadFile(bad);
        const auto undo = qScopeGuard([&] {
            if (fault == QLatin1String("immutable"))
                faults::SetImmutable(bad, false);
            if (lockFd >= 0)
                ::close(lockFd);
            if (fault == QLatin1String("ro-mount"))
                faults::Unmount(path(QStringLiteral("ro")));
        });
        if (fault == QLatin1String("readonly")) {
            QCOMPARE(::chmod(QFile::encodeName(bad).constData(), 0444), 0);
            plain = std::make_unique<faults::WithoutPermissionOverride>();
            if (!plain->ok() && ::geteuid() == 0)
                QSKIP("root cannot give up its power over permission bits here");
        } else if (fault == QLatin1String("immutable")) {
            if (const QString error = faults::SetImmutable(bad, true); !error.isEmpty())
                QSKIP(qPrintable(QStringLiteral("cannot set the immutable attribute: ") + error));
        } else if (fault == QLatin1String("locked")) {
            // As another Korvane holds it while saving: an exclusive lock on
            // the header, of both kinds the file layer may take.
            lockFd = ::open(QFile::encodeName(bad).constData(), O_RDWR | O_CLOEXEC);
            struct flock range {};
            range.l_type = F_WRLCK;
            range.l_len = 384;
            QVERIFY(lockFd >= 0 && ::fcntl(lockFd, F_OFD_SETLK, &range) == 0 && ::flock(lockFd, LOCK_EX) == 0);
        }

        apply({before, bad, after});
        plain.reset();
        QCOMPARE(m_prompts.messages, QStringList{Summary(2, 0, 1)});
        QCOMPARE(m_prompts.messageIcons.back(), std::optional(Icon::Warning));
        QCOMPARE(m_prompts.messageDetails.back(),
                 QStringList({Line(before, "записан"), Line(bad, "не записан: " + reason), Line(after, "записан")})
                     .join('\n'));
        QCOMPARE(ReadFile(before).first(384), Encoded(Edited(h)));
        QCOMPARE(ReadFile(after).first(384), Encoded(Edited(h)));
        if (!badBefore.isEmpty())
            QCOMPARE(ReadFile(bad), badBefore);
    }

    // While the files are written the window stays drawn but takes no
    // input: neither a shortcut, nor a click on its menu, nor its close box.
    // The run lasts while a locked file keeps it waiting.
    void windowTakesNoInputWhileApplying()
    {
        openAndEdit();
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        const QString locked = file(QStringLiteral("locked.hst"), OwnHeader("CADJPY", 60, 3, 7), 132);
        const int lockFd = ::open(QFile::encodeName(locked).constData(), O_RDWR | O_CLOEXEC);
        struct flock range {};
        range.l_type = F_WRLCK;
        range.l_len = 384;
        QVERIFY(lockFd >= 0 && ::fcntl(lockFd, F_OFD_SETLK, &range) == 0 && ::flock(lockFd, LOCK_EX) == 0);
        const auto unlock = qScopeGuard([lockFd] { ::close(lockFd); });

        auto tryEverything = [this] {
            QTest::keyClick(m_window.get(), Qt::Key_O, Qt::ControlModifier);
            QMenuBar* bar = m_window->menuBar();
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(bar->actions().first()).center());
            m_window->close();
        };
        bool tried = false;
        QTimer::singleShot(500, m_window.get(), [&] {
            tryEverything();
            tried = true;
        });
        apply({locked});
        QVERIFY(tried);
        QVERIFY(m_window->isVisible());
        QVERIFY(!m_window->menuBar()->activeAction());
        QCOMPARE(m_prompts.messages, QStringList{Summary(0, 0, 1)});

        // Afterwards the same input reaches the window again.
        m_prompts.files.push_back(std::nullopt);
        QTest::keyClick(m_window.get(), Qt::Key_O, Qt::ControlModifier);
        QVERIFY2(m_prompts.files.empty(), "Ctrl+O did not reach the window");
        m_window->close();
        QVERIFY(!m_window->isVisible());
    }
#endif

#ifdef Q_OS_WIN
    // A second process holds a file between two good ones: a terminal that
    // lets others only read it, or another Korvane that has locked its header.
    void heldBetweenGoodFiles_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("reason");  // how it begins
        QTest::newRow("held by a terminal") << "read" << fs::ErrorText({fs::Error::Other, ERROR_SHARING_VIOLATION});
        QTest::newRow("header locked by another Korvane") << "lock" << LockedText();
    }
    void heldBetweenGoodFiles()
    {
        QFETCH(QString, mode);
        QFETCH(QString, reason);
        openAndEdit();
        const HistoryHeader h = OwnHeader("CADJPY", 60, 3, 7);
        const QString before = file(QStringLiteral("before.hst"), h, 132, 1);
        const QString held = file(QStringLiteral("held.hst"), h, 132, 3);
        const QString after = file(QStringLiteral("after.hst"), h, 132, 2);
        const QByteArray heldBefore = ReadFile(held);
        QProcess holder;
        holder.start(QCoreApplication::applicationDirPath() + QStringLiteral("/hold_file.exe"),
                     {QDir::toNativeSeparators(held), mode});
        QVERIFY2(holder.waitForReadyRead(30000), qPrintable(holder.errorString()));
        QCOMPARE(holder.readLine().trimmed(), QByteArray("held"));

        apply({before, held, after});
        holder.closeWriteChannel();
        QVERIFY(holder.waitForFinished(30000));
        QCOMPARE(m_prompts.messages, QStringList{Summary(2, 0, 1)});
        const QStringList lines = m_prompts.messageDetails.back().split('\n');
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[0], Line(before, "записан"));
        QVERIFY2(lines[1].startsWith(Line(held, "не записан: ") + reason), qPrintable(lines[1]));
        QCOMPARE(lines[2], Line(after, "записан"));
        QCOMPARE(ReadFile(held), heldBefore);
        QCOMPARE(ReadFile(after).first(384), Encoded(Edited(h)));
    }
#endif

    // The real list of fields: its rows, the edited ones checked and in
    // bold, and the keys and buttons that check them; Return is OK.
    void realFieldList_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<std::optional<std::vector<int>>>("checked");
        using Checked = std::optional<std::vector<int>>;
        QTest::newRow("Return keeps the edited ones") << QStringList{"return"} << Checked({0, 2});
        QTest::newRow("Space and Down") << QStringList{"space", "down", "space", "return"} << Checked({1, 2});
        QTest::newRow("clear all") << QStringList{"none", "return"} << Checked(std::vector<int>{});
        QTest::newRow("clear all, check the edited")
            << QStringList{"none", "edited", "return"} << Checked({0, 2});
        QTest::newRow("clear all, check the conditions")
            << QStringList{"none", "conditions", "return"} << Checked({0, 2, 3});
        QTest::newRow("the edited added to those checked")
            << QStringList{"down", "space", "edited", "ok"} << Checked({0, 1, 2});
        QTest::newRow("Cancel") << QStringList{"none", "cancel"} << Checked();
        QTest::newRow("Escape") << QStringList{"escape"} << Checked();
    }
    void realFieldList()
    {
        QFETCH(QStringList, steps);
        using Checked = std::optional<std::vector<int>>;
        QFETCH(Checked, checked);
        m_window->show();
        QtPrompts prompts(m_window.get());
        const std::vector<FieldChoice> fields{{"Спрэд", "35", true, true},
                                              {"Символ", "«EURUSD»", false, false},
                                              {"Тип комиссии", "Percent", true, true},
                                              {"Плечо", "100", false, true}};
        bool reached = false;
        WhenModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<QDialog*>(modal);
            QVERIFY(dialog);
            reached = true;
            QCOMPARE(dialog->objectName(), QStringLiteral("dlgFields"));
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Какие поля применить"));
            auto* list = dialog->findChild<QTreeWidget*>("lstFields");
            QCOMPARE(list->topLevelItemCount(), 4);
            QCOMPARE(list->topLevelItem(1)->text(0), QStringLiteral("Символ"));
            QCOMPARE(list->topLevelItem(1)->text(1), QStringLiteral("«EURUSD»"));
            QCOMPARE(list->topLevelItem(0)->checkState(0), Qt::Checked);
            QCOMPARE(list->topLevelItem(1)->checkState(0), Qt::Unchecked);
            QVERIFY(list->topLevelItem(2)->font(1).bold() && !list->topLevelItem(1)->font(1).bold());
            QCOMPARE(list->currentItem(), list->topLevelItem(0));
            auto* buttons = dialog->findChild<QDialogButtonBox*>();
            QCOMPARE(buttons->button(QDialogButtonBox::Ok)->text(), QStringLiteral("ОК"));
            QCOMPARE(buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Отмена"));
            QCOMPARE(dialog->findChild<QPushButton*>("btnCheckEdited")->text(), QStringLiteral("&Отметить изменённые"));
            QCOMPARE(dialog->findChild<QPushButton*>("btnUncheckAll")->text(), QStringLiteral("&Снять все"));
            TakeListSteps(dialog, list, steps);
            QVERIFY2(!dialog->isVisible(), "still open after the steps");
        });
        QCOMPARE(prompts.ChooseFields(fields), checked);
        QVERIFY(reached);
    }

    // A reference's trading conditions into a tester folder with the user's
    // dialogs: «Отметить условия», Return, the files, Да. Each file takes the
    // reference's conditions byte for byte and keeps its symbol, period,
    // digits, bars and dates.
    void referenceConditionsThroughTheRealDialogs()
    {
        HistoryHeader reference = sample::EurUsdHour();
        reference.Spred = 18;
        reference.Comiss = 0.1 + 0.2;
        reference.ComissType = 1;
        reference.SwapLong = -4.25;
        reference.Leverage = 500;
        sample::SetText(reference.MarginCurr, "USD");
        const QString own = file(QStringLiteral("EURUSD60.hst"), reference, 44);
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("tester")));
        HistoryHeader gbp = OwnHeader("GBPUSD", 240, 3, 0x11);
        gbp.Digits = 5;
        const HistoryHeader jpy = OwnHeader("USDJPY", 30, 3, 0x22);
        const QString gbpFile = file(QStringLiteral("tester/GBPUSD240.hst"), gbp, 132, 2);
        const QString jpyFile = file(QStringLiteral("tester/USDJPY30.hst"), jpy, 132, 3);

        MainWindow window;  // its own prompts, the user's dialogs
        window.show();
        window.OpenFile(own);
        QStringList seen;
        WhenModal([&](QWidget* list) {
            seen << list->windowTitle();
            WhenModal([&](QWidget* files) {
                auto* dialog = qobject_cast<QFileDialog*>(files);
                QVERIFY(dialog);
                seen << dialog->windowTitle();
                WhenModal([&](QWidget* confirm) {
                    auto* box = qobject_cast<QMessageBox*>(confirm);
                    QVERIFY(box);
                    seen << box->text();
                    WhenModal([&](QWidget* summary) {
                        seen << static_cast<QMessageBox*>(summary)->text();
                        static_cast<QMessageBox*>(summary)->button(QMessageBox::Ok)->click();
                    });
                    box->button(QMessageBox::Yes)->click();
                });
                dialog->setDirectory(path(QStringLiteral("tester")));
                if (QWidget* focused = dialog->focusWidget())
                    focused->clearFocus();
                dialog->selectFile(QStringLiteral("\"GBPUSD240.hst\" \"USDJPY30.hst\""));
                static_cast<QDialog*>(dialog)->accept();
            });
            list->findChild<QPushButton*>("btnCheckConditions")->click();
            QTest::keyClick(list->findChild<QTreeWidget*>("lstFields"), Qt::Key_Return);
        });
        window.findChild<QAction*>("mnuFApply")->trigger();
        const int conditions = int(ConditionFields().size());
        QCOMPARE(seen, (QStringList{QStringLiteral("Какие поля применить"), kDialogTitle, Question(conditions, 2),
                                    Summary(2, 0, 0)}));
        for (auto [name, h] : {std::pair(gbpFile, gbp), std::pair(jpyFile, jpy)}) {
            for (const int field : ConditionFields()) {
                const layout::Field& f = LayoutOf(kShownFields[std::size_t(field)]);
                std::visit([&](auto member) { h.*member = reference.*member; }, f.member);
            }
            QCOMPARE(ReadFile(name).first(384), Encoded(h));
        }
    }
};

QTEST_MAIN(ApplyTest)
#include "tst_apply.moc"
