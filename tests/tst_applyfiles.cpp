// The parts of «Применить к файлам...» below the window: which fields a
// user edited, and how their bytes reach other files.

#include "fields/FieldDiff.h"
#include "fields/FillCollect.h"
#include "fields/HeaderChange.h"
#include "fields/HistoryCheck.h"
#include "header/ApplyFiles.h"
#include "header/FileSystem.h"
#include "header/HeaderCodec.h"
#include "header/HeaderFile.h"
#include "header/SaveRules.h"
#include "tests/support/SampleHeader.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <sys/inotify.h>
#endif

using namespace korvane;
using namespace testfiles;

// Tests which header fields count as edited and how their bytes are carried into history files on
// disk. The editing tests pass a header through field values and back, then compare the two
// headers. The writing tests turn field indexes into a byte mask, hand it with an encoded header
// to ApplyToHistoryFile, and judge both the returned outcome and the file's bytes. The last tests
// fold different names of one file together. The tests share one temporary directory, so file
// names are kept apart or the file is written anew for a row. The metatype lets a FieldValue
// travel in a data column.
Q_DECLARE_METATYPE(FieldValue)

namespace {

// The result is an index into kShownFields and, equally, into the vector of field values; masks
// and settings are built from the same index.
int Control(const char* name)
{
    return IndexOfControl(name);
}

// Both changes create a gap between what is shown and what is stored, which the "none" rows of
// editedFieldsByKind need: retyping the shown text must not count as an edit.
HistoryHeader Loaded()
{
    HistoryHeader h = sample::EurUsdHour();
    h.Quality = 0.1 + 0.2;  // shown as 0.3, stored as 0.30000000000000004
    sample::SetText(h.CurrBase, "USD         ");  // padded with spaces, as a save pads
    return h;
}

// Formats in the default locale, so the decimal sign matches what a user of that locale would
// type, and leaves out group separators. The digits are significant ones: 15 turn 0.1 + 0.2 into
// 0.3, while 17 are enough to tell any two doubles apart.
QString Number(double value, int digits)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'g', digits);
}

}  // namespace

class ApplyFilesTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // The directory lives as long as the test object, so a data function can already name files
    // that its test creates later.
    QString path(const QString& name) const { return m_dir.filePath(name); }

private slots:
    // The user changes one control of a loaded header; which fields count as edited.
    void editedFieldsByKind_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<FieldValue>("value");
        QTest::addColumn<QStringList>("edited");
        const QStringList none;
        QTest::newRow("text") << "txtMSymbol" << FieldValue(QStringLiteral("GBPUSD")) << QStringList{"txtMSymbol"};
        QTest::newRow("text typed back as it was") << "txtMSymbol" << FieldValue(QStringLiteral("EURUSD")) << none;
        // The stored text is USD followed by nine spaces. The value lacks them, yet the field must
        // come out unchanged, so trailing padding may not take part in the decision.
        QTest::newRow("text without the padding it is stored with")
            << "txtMCurrBase" << FieldValue(QStringLiteral("USD")) << none;
        QTest::newRow("list") << "cmbMProfit" << FieldValue(2) << QStringList{"cmbMProfit"};
        QTest::newRow("period") << "cmbMPeriod" << FieldValue(6) << QStringList{"cmbMPeriod"};
        QTest::newRow("date")
            << "dtFrom" << FieldValue(QDateTime(QDate(2006, 1, 2), QTime(0, 0), Qt::UTC)) << QStringList{"dtFrom"};
        QTest::newRow("date set to what it was")
            << "dtFrom" << FieldValue(QDateTime(QDate(2005, 1, 3), QTime(0, 0), Qt::UTC)) << none;
        QTest::newRow("integer") << "txtMSpred" << FieldValue(QStringLiteral("5")) << QStringList{"txtMSpred"};
        // The text equals what the loaded value shows with 15 digits, so the stored
        // 0.30000000000000004 has to survive rather than be replaced by a parsed 0.3.
        QTest::newRow("real as shown, kept as stored") << "txtMQuality" << FieldValue(Number(0.3, 15)) << none;
        QTest::newRow("real typed to the last digit it is stored with")
            << "txtMQuality" << FieldValue(Number(0.1 + 0.2, 17)) << none;
        // The appended zero makes the text differ from the shown 0.3, so it counts as typed. It
        // reads as 0.3, whose double is not the stored 0.1 + 0.2, and the field is edited.
        QTest::newRow("real typed as the rounder value")
            << "txtMQuality" << FieldValue(Number(0.3, 15) + QLatin1Char('0')) << QStringList{"txtMQuality"};
        // 0.101 is 10.1 hundredths and rounds to 10, the amount already stored, so nothing
        // changed; 0.2 in the next row gives 20 and is an edit.
        QTest::newRow("lot that rounds to its stored hundredths")
            << "txtMMinLot" << FieldValue(Number(0.101, 3)) << none;
        QTest::newRow("lot") << "txtMMinLot" << FieldValue(Number(0.2, 3)) << QStringList{"txtMMinLot"};
    }
    void editedFieldsByKind()
    {
        QFETCH(QString, control);
        QFETCH(FieldValue, value);
        QFETCH(QStringList, edited);
        const HistoryHeader loaded = Loaded();
        FieldValues values = InitialFieldValues();
        QVERIFY(FillFields(loaded, values));
        // Exactly one value is replaced after FillFields has set the rest from the header, so a
        // further control in the result would mean that a field does not survive the way to its
        // value and back.
        values[Control(control.toLatin1().constData())] = value;
        // Collecting starts from a copy of the loaded header, not from an empty one: bytes that no
        // field value covers, and reals kept as stored, have to come from there.
        HistoryHeader collected = loaded;
        QVERIFY(CollectFields(values, collected));
        QStringList found;
        // Indexes are turned back into control names, so a failed comparison names the controls
        // instead of bare numbers.
        for (const int index : EditedFields(loaded, collected))
            found << QString::fromLatin1(kShownFields[index].control);
        QCOMPARE(found, edited);
    }

    void editedFieldsInHeaderOrderWithoutOpaqueBytes()
    {
        const HistoryHeader before = Loaded();
        HistoryHeader after = before;
        after.MarginCurr[0] = 'X';
        after.Version = 400;
        after.Point = -0.0;  // a different stored form of the same number
        // Flipping one bit changes the byte whatever it held, so the missing entry in the expected
        // list really shows that this byte is ignored.
        after.Opaque1[0] ^= 1;
        after.OpaqueTail.fill(0);
        // The margin currency was changed first but is expected last: the order is that of the
        // header, not of the edits. The comparison has to see stored bytes too, since -0.0 == 0.0
        // holds for doubles.
        const std::vector<int> expected = {Control("txtMVersion"), Control("txtMPoint"), Control("txtMMarginCurr")};
        QCOMPARE(EditedFields(before, after), expected);
        // Only the three shown fields are put back. The opaque bytes still differ, and the list
        // must be empty all the same.
        after.Point = before.Point;
        after.Version = before.Version;
        after.MarginCurr = before.MarginCurr;
        QVERIFY(EditedFields(before, after).empty());
    }

    void maskCoversExactlyTheFieldsBytes()
    {
        const std::vector<int> fields = {Control("txtMSpred"), Control("txtMMarginCurr"), Control("txtMBestBar")};
        const HeaderMask mask = FieldMask(fields);
        for (std::size_t i = 0; i < mask.size(); ++i) {
            // The ranges are half-open and hold 4, 12 and 4 bytes, 20 in total. Since the loop
            // visits the whole mask, an off-by-one at either end is caught: 123 and 128 must be
            // clear while 124 and 127 are set.
            const bool inside = (i >= 124 && i < 128) || (i >= 280 && i < 292) || (i >= 316 && i < 320);
            QVERIFY2(mask[i] == inside, qPrintable(QString::number(i)));
        }
        // No fields means no bytes, so a change built from an empty selection can touch nothing.
        const HeaderMask none = FieldMask({});
        QVERIFY(std::none_of(none.begin(), none.end(), [](bool b) { return b; }));
    }

    // Files of different symbols, periods and bars take the new conditions
    // and keep everything else, down to headers the window could not show.
    void applyKeepsEachFilesOwnBytes()
    {
        struct Own {
            const char* name;
            const char* symbol;
            std::int32_t period;
            std::int32_t bars;
            std::int32_t fromDate;
            qsizetype barBytes;
        };
        // A bar takes 44 bytes here, so 6172 bars make 271568 bytes after the header and 3 bars
        // make 132. The rows reach from an ordinary file to one without a single bar.
        const Own files[] = {
            {"EURUSD60.hst", "EURUSD", 60, 6172, sample::Seconds(2005, 1, 3), 6172 * 44},
            {"GBPUSD1440.hst", "GBPUSD", 1440, 250, sample::Seconds(2010, 5, 1), 250 * 44},
            {"USDJPY43200.hst", "USDJPY", 43200, 3, 0, 3 * 44},  // the list's last period, the first date
            {"XAUUSD5.hst", "XAUUSD", 5, 0, 0, 0},            // the header alone
        };
        // One edited header serves the four files. Its symbol, period and bar count belong to
        // EURUSD, so a byte copied from outside the mask would show up in the files of other
        // symbols.
        HistoryHeader edited = sample::EurUsdHour();
        edited.Spred = 35;
        edited.SwapLong = -7.25;
        sample::SetText(edited.MarginCurr, "USD");
        edited.ComissType = 2;
        const std::vector<int> fields = {Control("txtMSpred"), Control("txtMSwapLong"), Control("txtMMarginCurr"),
                                         Control("cmbMComissType")};
        const HeaderMask mask = FieldMask(fields);
        const HeaderBytes values = EncodeHeader(edited);

        // The seed goes into the opaque tail before it is raised for the bars, so the tails hold
        // 1, 2, 3 and 4 and the bars are drawn from seeds 2 to 5. Bytes mixed up between files
        // would be noticed.
        quint32 seed = 1;
        for (const Own& own : files) {
            HistoryHeader h = sample::EurUsdHour();
            sample::SetText(h.Symbol, own.symbol);
            h.Period = own.period;
            h.Bars = own.bars;
            h.FromDate = own.fromDate;
            h.Opaque4 = {9, 8, 7, 6};
            h.OpaqueTail = {};
            h.OpaqueTail[5] = std::uint8_t(seed);
            const QByteArray head = Encoded(h);
            const QByteArray bars = RandomBytes(own.barBytes, ++seed);
            QVERIFY(WriteFile(path(own.name), head + bars));

            const FileOutcome outcome = ApplyToHistoryFile(path(own.name), {values, mask, {}});
            QCOMPARE(outcome.kind, FileOutcome::Written);
            const QByteArray after = ReadFile(path(own.name));
            QCOMPARE(after.size(), head.size() + bars.size());
            // The header is 384 bytes, and what follows must be identical: the change is made in
            // place, without shifting or cutting the bars.
            QCOMPARE(after.mid(384), bars);
            // The rule byte by byte: where the mask is set the file holds the edited value,
            // elsewhere what it held before.
            for (qsizetype i = 0; i < 384; ++i)
                QVERIFY2(after[i] == (mask[std::size_t(i)] ? char(values[std::size_t(i)]) : head[i]),
                         qPrintable(QStringLiteral("%1 byte %2").arg(own.name).arg(i)));
            // A second check that does not rely on the mask. Had FieldMask chosen the wrong bytes,
            // the loop above would still agree with it, but the file would differ from this header
            // encoded with just the four fields changed.
            HistoryHeader expected = h;
            expected.Spred = 35;
            expected.SwapLong = -7.25;
            expected.MarginCurr = edited.MarginCurr;
            expected.ComissType = 2;
            QCOMPARE(after.left(384), Encoded(expected));

            // Applied again: nothing left to write.
            QCOMPARE(ApplyToHistoryFile(path(own.name), {values, mask, {}}).kind, FileOutcome::AlreadyHeld);
            QCOMPARE(ReadFile(path(own.name)), after);
        }
    }

    // --set's values as given: a field whose value the file already shows
    // keeps its bytes (here a symbol padded with NULs where a save pads with
    // spaces); another field gets the value's own bytes. The window's apply
    // carries its bytes as they are.
    void setKeepsWhatTheFileShows_data()
    {
        QTest::addColumn<QString>("symbol");  // the value set
        QTest::addColumn<bool>("asGiven");    // --set; else the window's apply
        QTest::addColumn<QByteArray>("stored");  // the symbol's bytes afterwards
        QTest::addColumn<int>("kind");        // FileOutcome::Kind
        // The length is passed explicitly because the literal contains NULs; without it the array
        // would end after the six letters and not hold the full 12 bytes of the field.
        const QByteArray nulPadded("EURUSD\0\0\0\0\0\0", 12);
        QTest::newRow("--set, shown alike") << "EURUSD" << true << nulPadded << int(FileOutcome::AlreadyHeld);
        QTest::newRow("--set, another value") << "GBPUSD" << true << QByteArray("GBPUSD      ")
                                              << int(FileOutcome::Written);
        QTest::newRow("apply, the same text") << "EURUSD" << false << QByteArray("EURUSD      ")
                                              << int(FileOutcome::Written);
    }
    void setKeepsWhatTheFileShows()
    {
        QFETCH(QString, symbol);
        QFETCH(bool, asGiven);
        QFETCH(QByteArray, stored);
        QFETCH(int, kind);
        // The row's tag is part of the name, so no row finds a file that an earlier one has
        // changed.
        const QString name = path(QStringLiteral("keep-%1.hst").arg(QTest::currentDataTag()));
        const QByteArray head = Encoded(sample::EurUsdHour());  // its symbol padded with NULs
        const QByteArray bars = RandomBytes(440, 30);
        QVERIFY(WriteFile(name, head + bars));
        const int field = Control("txtMSymbol");
        const std::vector<FieldSetting> settings{{field, symbol}};
        HeaderChange change = ChangeOf(settings);
        // Without asGiven the change carries its encoded bytes, spaces included. That is why the
        // same text EURUSD is written in this case, though with asGiven it counts as already held.
        if (!asGiven)
            change.asGiven.clear();
        const FileOutcome outcome = ApplyToHistoryFile(name, change);
        QCOMPARE(int(outcome.kind), kind);
        const QByteArray after = ReadFile(name);
        const layout::Field& at = LayoutOf(kShownFields[field]);
        QCOMPARE(after.mid(at.offset, at.width), stored);
        // The field is cut out of both sides and the remainders joined, so this covers the rest of
        // the header and the 440 bytes of bars in one comparison.
        QCOMPARE(after.left(at.offset) + after.mid(at.offset + at.width),
                 head.left(at.offset) + head.mid(at.offset + at.width) + bars);
    }

    // Only a header the window can show is written: files beside the history
    // files (notes, a symbol list, bytes of any kind) keep every byte.
    void writesOnlyHistoryFiles_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("cause");  // what Open would say; empty: written
        // Makes a file that is valid apart from the one change: an encoded sample header followed
        // by three bars, 132 bytes. A refusal can then only come from the changed field.
        const auto header = [](auto change) {
            HistoryHeader h = sample::EurUsdHour();
            change(h);
            return Encoded(h) + RandomBytes(44 * 3, 8);
        };
        const QString badStructure = kBadStructure;
        // The line is 24 bytes long, so 42 of them make 1008, cut to 1000. That is longer than a
        // header, as are the 500 and 428 bytes below, so these files are refused for their content
        // and not for being short.
        QTest::newRow("text") << QByteArray("spread 20, commission 7\n").repeated(42).left(1000)
                              << badStructure;
        QTest::newRow("random bytes") << RandomBytes(500, 7) << badStructure;
        QTest::newRow("zeros") << QByteArray(384 + 44, '\0') << badStructure;
        QTest::newRow("a period the list lacks") << header([](HistoryHeader& h) { h.Period = 7; }) << badStructure;
        // -86400 seconds is one day before the epoch, and the cause quotes the raw number because
        // there is no date to show for it.
        QTest::newRow("a date before 1970") << header([](HistoryHeader& h) { h.FromDate = -86400; })
                                            << QStringLiteral("«Дата с»: -86400 — раньше 01.01.1970 00:00:00");
        QTest::newRow("a list entry past the last") << header([](HistoryHeader& h) { h.ComissType = 3; })
                                                    << QStringLiteral("«Тип комиссии»: 3 — нет такого пункта");
        QTest::newRow("a history file") << header([](HistoryHeader&) {}) << QString();
        QTest::newRow("the header alone") << Encoded(sample::EurUsdHour()) << QString();
        // The accepted edges next to the refused values above: date 0 passes where a negative one
        // fails, and a list entry of -1 passes where 3 fails.
        QTest::newRow("the list's last period, the first date, no entry chosen")
            << header([](HistoryHeader& h) {
                   h.Period = 43200;
                   h.FromDate = 0;
                   h.ComissType = -1;
               })
            << QString();
    }
    void writesOnlyHistoryFiles()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, cause);
        const QString name = path(QStringLiteral("only-history.bin"));
        QVERIFY(WriteFile(name, content));
        HistoryHeader edited = sample::EurUsdHour();
        edited.Spred = 20;
        const std::vector<int> spread = {Control("txtMSpred")};
        const HeaderMask mask = FieldMask(spread);
        const FileOutcome outcome = ApplyToHistoryFile(name, {EncodeHeader(edited), mask, {}});
        if (cause.isEmpty()) {
            QCOMPARE(outcome.kind, FileOutcome::Written);
            // Built from the row's own content with only the masked bytes replaced, so the three
            // bars, or their absence, are checked along with the header.
            QByteArray expected = content;
            for (std::size_t i = 0; i < mask.size(); ++i)
                if (mask[i])
                    expected[qsizetype(i)] = char(EncodeHeader(edited)[i]);
            QCOMPARE(ReadFile(name), expected);
            return;
        }
        // The whole message is compared, so the cause must be the text expected for this row and
        // not merely some refusal.
        QCOMPARE(OutcomeText(outcome), QStringLiteral("не записан: это не заголовок файла истории (%1)").arg(cause));
        QCOMPARE(ReadFile(name), content);
    }

    void skipsWhatHasNoHeaderToChange_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("kind");  // FileFailure::Kind
        QTest::newRow("missing") << path("missing.hst") << int(FileFailure::Missing);
        QTest::newRow("shorter than a header") << path("short.hst") << int(FileFailure::TooShort);
        QTest::newRow("folder") << path("folder.hst") << int(FileFailure::NotRegularFile);
#ifndef Q_OS_WIN
        QTest::newRow("fifo") << path("fifo.hst") << int(FileFailure::NotRegularFile);
        QTest::newRow("device") << QStringLiteral("/dev/null") << int(FileFailure::NotRegularFile);
#endif
    }
    void skipsWhatHasNoHeaderToChange()
    {
        QFETCH(QString, name);
        QFETCH(int, kind);
        QVERIFY(WriteFile(path("short.hst"), RandomBytes(100, 3)));
        // The body runs once for each row, so on later rows the folder, like the FIFO below,
        // already exists and making it fails. The results are left unchecked for that reason.
        QDir(m_dir.path()).mkdir(QStringLiteral("folder.hst"));
#ifndef Q_OS_WIN
        ::mkfifo(QFile::encodeName(path("fifo.hst")).constData(), 0600);
#endif
        HeaderBytes values{};
        // A full mask with a conspicuous value: if anything were written, it would cover the whole
        // header and could not pass for the earlier content.
        values.fill(0x11);
        HeaderMask mask{};
        mask.fill(true);
        const FileOutcome outcome = ApplyToHistoryFile(name, {values, mask, {}});
        QCOMPARE(outcome.kind, FileOutcome::NotWritten);
        QCOMPARE(int(outcome.failure.kind), kind);
        // A missing file must stay missing; opening it in a mode that creates files would leave
        // one behind. The short file is compared with the same seeded bytes it was made from.
        QVERIFY(!QFileInfo::exists(path("missing.hst")));
        QCOMPARE(ReadFile(path("short.hst")), RandomBytes(100, 3));
    }

    // Each chosen file goes to the write with what stood under its name when
    // the change was confirmed; another file under the name since is not
    // written, nor created where none is left, nor a folder or FIFO put in
    // its place (the confirmed file is not looked at again before it is
    // opened: the open file tells).
    void writesOnlyTheFileConfirmed_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QString>("reason");  // empty: written
        QTest::newRow("left alone") << "" << QString();
        QTest::newRow("bars appended") << "append" << QString();
        QTest::newRow("replaced by a rename") << "rename" << ReplacedAfterConfirmationText();
        QTest::newRow("removed and made again") << "remake" << RemovedAfterConfirmationText();
        QTest::newRow("removed") << "remove" << RemovedAfterConfirmationText();
        QTest::newRow("replaced by a folder") << "folder" << NotRegularFileText();
#ifndef Q_OS_WIN
        QTest::newRow("replaced by a FIFO") << "fifo" << NotRegularFileText();
#endif
    }
    void writesOnlyTheFileConfirmed()
    {
        QFETCH(QString, meanwhile);
        QFETCH(QString, reason);
        QTemporaryDir aside;
        const QString name = path(QStringLiteral("confirmed-%1.hst").arg(QTest::currentDataTag()));
        QVERIFY(WriteFile(name, Encoded(sample::EurUsdHour()) + RandomBytes(440, 20)));
        // This look records the file's identity in seen and has to come before the changes below;
        // taken later, it would describe the replacement and nothing would be refused.
        const std::vector<ChosenFile> chosen = DistinctChosenFiles({name});
        QCOMPARE(chosen.size(), std::size_t(1));
        const QByteArray theirs = Encoded(sample::EurUsdHour()) + RandomBytes(880, 21);
        if (meanwhile == QLatin1String("append")) {
            QFile file(name);
            // Another program adding one bar of 44 bytes leaves the file the same one, so growth
            // alone must not count as a replacement.
            QVERIFY(file.open(QIODevice::Append) && file.write(RandomBytes(44, 22)) == 44);
        } else if (meanwhile == QLatin1String("rename")) {
            // The other file is written while the confirmed one still exists, so the two cannot
            // share a number on one file system. Only then is the name freed and passed on.
            QVERIFY(WriteFile(aside.filePath("theirs.hst"), theirs));
            QVERIFY(QFile::remove(name) && QFile::rename(aside.filePath("theirs.hst"), name));
        } else if (meanwhile == QLatin1String("remake")) {
            if (RunsUnderWine())
                QSKIP("under Wine a file made again under the same inode cannot be told from the one before");
            // The opposite of the rename row: the new file has the number of the removed one, so a
            // comparison of numbers alone would take it for the confirmed file.
            if (!RemadeUnderItsNumber(name, theirs, aside.path()))
                QSKIP("this file system gives a file made again another number: the rename row covers it");
        } else if (meanwhile == QLatin1String("remove")) {
            QVERIFY(QFile::remove(name));
        } else if (meanwhile == QLatin1String("folder")) {
            QVERIFY(QFile::remove(name) && QDir().mkdir(name));
        } else if (meanwhile == QLatin1String("fifo")) {
#ifndef Q_OS_WIN
            QVERIFY(QFile::remove(name));
            QCOMPARE(::mkfifo(QFile::encodeName(name).constData(), 0600), 0);
#endif
        }
        const bool regular = QFileInfo(name).isFile();
        // Read after the interference, so for the append row it already includes the added bar:
        // 384 + 440 + 44 = 868 bytes, of which only the first may change.
        const QByteArray before = regular ? ReadFile(name) : QByteArray();  // a FIFO would wait for a writer
        HeaderMask mask{};
        // A single masked byte is enough to tell whether a write took place, and 0x7F makes it
        // visible.
        mask[0] = true;
        HeaderBytes values = EncodeHeader(sample::EurUsdHour());
        values[0] = 0x7F;
        const FileOutcome outcome = ApplyToHistoryFile(chosen[0].name, {values, mask, {}}, Writing::Write, chosen[0].seen);
        QCOMPARE(OutcomeText(outcome), reason.isEmpty() ? QStringLiteral("записан") : "не записан: " + reason);
        if (reason.isEmpty())
            QCOMPARE(ReadFile(name), char(0x7F) + before.mid(1));
        else if (regular)
            QCOMPARE(ReadFile(name), before);
        // Checks what stands under the name as well as the message: a removed file is not created
        // again, and a folder or FIFO is still there and not turned into a regular file.
        QCOMPARE(QFileInfo::exists(name), meanwhile != QLatin1String("remove"));
        QCOMPARE(QFileInfo(name).isFile(), regular);
    }

#ifdef Q_OS_LINUX
    // Not opened at all, so neither for writing: the system reports every
    // open of a watched FIFO or folder, even one that fails at once.
    void neverOpensWhatIsNotARegularFile()
    {
        const QString fifo = path("watched-fifo.hst");
        const QString folder = path("watched-folder.hst");
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("watched-folder.hst")));
        // Non-blocking, so that reading an empty queue returns at once with EAGAIN; otherwise the
        // successful case would wait forever.
        const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        QVERIFY(watch >= 0);
        // The watches are set before the names are looked at, so an open made by
        // DistinctChosenFiles itself would be reported too, not just one made by the write.
        for (const QString& name : {fifo, folder})
            QVERIFY(::inotify_add_watch(watch, QFile::encodeName(name).constData(), IN_OPEN) >= 0);
        HeaderMask mask{};
        mask.fill(true);
        // Named, and chosen and confirmed as what they are.
        for (const ChosenFile& file : DistinctChosenFiles({fifo, folder})) {
            QCOMPARE(ApplyToHistoryFile(file.name, {HeaderBytes{}, mask, {}}).failure.kind, FileFailure::NotRegularFile);
            QCOMPARE(ApplyToHistoryFile(file.name, {HeaderBytes{}, mask, {}}, Writing::Write, file.seen).failure.kind,
                     FileFailure::NotRegularFile);
        }
        char events[4096];
        const ssize_t got = ::read(watch, events, sizeof events);
        // Saved before the descriptor is closed, because close may set errno itself.
        const int error = errno;
        ::close(watch);
        // Success is a failed read: -1 with EAGAIN means that no open was queued. A different
        // error would mean that the watch is broken and proves nothing, so the code is compared as
        // well.
        QCOMPARE(got, ssize_t(-1));
        QCOMPARE(error, EAGAIN);
    }
#endif

    void outcomeTexts()
    {
        QCOMPARE(OutcomeText({FileOutcome::Written, {}}), QStringLiteral("записан"));
        QCOMPARE(OutcomeText({FileOutcome::AlreadyHeld, {}}), QStringLiteral("уже содержал эти значения"));
        QCOMPARE(OutcomeText({FileOutcome::NotWritten, {FileFailure::SystemError, QStringLiteral("нет места")}}),
                 QStringLiteral("не записан: нет места"));
        QCOMPARE(OutcomeText({FileOutcome::Cancelled, {}}), QStringLiteral("не обработан: отменено"));
    }

    // The same file chosen under several names is processed once, under the
    // name it was first chosen by.
    void sameFileChosenTwiceCountsOnce()
    {
        const QString a = path("a.hst");
        const QString b = path("b.hst");
        QVERIFY(WriteFile(a, Encoded(Loaded())));
        QVERIFY(WriteFile(b, Encoded(Loaded())));
        // cleanPath works on the text alone, so sub need not exist and the fourth name becomes
        // a.hst again. The missing file has no identity to compare, yet its repeated name still
        // counts once.
        QStringList names = {a, b, a, QDir::cleanPath(m_dir.path() + QStringLiteral("/./sub/../a.hst")),
                             path("gone.hst"), path("gone.hst")};
        QStringList expected = {a, b, path("gone.hst")};
#ifndef Q_OS_WIN
        QVERIFY(QFile::link(a, path("link-to-a.hst")));
        QCOMPARE(::link(QFile::encodeName(b).constData(), QFile::encodeName(path("hard-b.hst")).constData()), 0);
        // The higher position is filled first, so the second insert does not disturb it. The list
        // then starts a, hard-b, b, link-to-a: the hard link now comes before b, which is why it
        // replaces b in the expected names.
        names.insert(2, path("link-to-a.hst"));
        names.insert(1, path("hard-b.hst"));
        expected[1] = path("hard-b.hst");
#else
        // The same path with backslashes and in capitals: a comparison of the names as text would
        // take it for a new file.
        names.append(QDir::toNativeSeparators(a).toUpper());
        // Longer than MAX_PATH, under two spellings.
        const QString folder = m_dir.path() + '/' + QString(120, 'd') + '/' + QString(120, 'e');
        QVERIFY(QDir().mkpath(folder));
        const QString longName = folder + QStringLiteral("/long.hst");
        QVERIFY(WriteFile(longName, Encoded(Loaded())));
        names << longName << QDir::toNativeSeparators(longName).toUpper();
        expected << longName;
#endif
        QCOMPARE(DistinctFiles(names), expected);
    }

    // Thousands of names are looked at on several threads: each name's look
    // is its own, in its place, and repeats among them are still told apart.
    // A file the kernel makes up is never plain, whatever its neighbours.
    void manyNamesLookedAtOnce()
    {
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("many")));
        QStringList names;
        std::vector<qsizetype> firsts;
        for (int i = 0; i < 1500; ++i) {
            const QString name = path(QStringLiteral("many/%1.hst").arg(i));
            // Leaves 214 of the 1500 files missing, spread through the list, so a result stored in
            // the wrong place would put an identity where there should be none.
            if (i % 7 != 3)
                QVERIFY(WriteFile(name, Encoded(Loaded())));
            names << name;
            // For each name, the position where its file first appears. The repeats make the list
            // start 0, 0, 2, 3, 4, 5, 6, 6: the second spelling of file 0 points back to 0, and
            // file 1 follows at 2.
            firsts.push_back(names.size() - 1);
            if (i % 5 == 0) {
                names << QDir::cleanPath(m_dir.path()) + QStringLiteral("/many/../many/%1.hst").arg(i);
                firsts.push_back(firsts.back());  // a missing file by the path it spells, cleaned
            }
        }
        // Marks the end of the ordinary files; the names appended from here on exist but are not
        // plain, which the loop below tests by position.
        const qsizetype files = names.size();
        names << path("many");
        firsts.push_back(names.size() - 1);
#ifdef Q_OS_LINUX
        names << QStringLiteral("/proc/self/status");
        firsts.push_back(names.size() - 1);
#endif

        const std::vector<std::optional<FileIdentity>> identities = IdentitiesOf(names);
        QCOMPARE(identities.size(), std::size_t(names.size()));
        for (qsizetype i = 0; i < names.size(); ++i) {
            const std::optional<FileIdentity>& identity = identities[std::size_t(i)];
            // The joint look must agree with a separate look at the same name, both on whether
            // there is a file and, further down, on its identity.
            QCOMPARE(identity.has_value(), fs::IdentityOf(names[i]).has_value());
            if (!identity)
                continue;
            QCOMPARE(identity->id, fs::IdentityOf(names[i])->id);
            // The entry under /proc counts as regular here just like the files on disk; only plain
            // sets it apart. The folder is neither regular nor plain.
            QCOMPARE(identity->regular, names[i] != path("many"));
            QCOMPARE(identity->folder, names[i] == path("many"));
            QCOMPARE(identity->plain, i < files);
        }
        // The positions must be the same whether the identities are handed in or looked up from
        // the names alone.
        QCOMPARE(FirstNamesOf(names, identities), firsts);
        QCOMPARE(FirstNamesOf(names), firsts);
    }
};

// Runs with a core application and no window system, so the tests also work on a machine without a
// display.
QTEST_GUILESS_MAIN(ApplyFilesTest)
#include "tst_applyfiles.moc"
