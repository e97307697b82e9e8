/*
 * Drives a real main window through loads, saves and file drops, and compares the exact Russian
 * wording it reports with the expected text. Before each test a fresh window is built and shown. A
 * test then writes header files into the fixture's directory, acts on the window, and reads the
 * outcome from three places: the recorded prompts, the bytes on disk and the state of the widgets.
 * Answers to dialogs have to be set before the action that raises them. The last tests also cover
 * the texts that Qt itself supplies once the Russian translation is installed.
 */
#include "WindowFixture.h"
#include "editor/MainWindow.h"
#include "editor/RussianTexts.h"
#include "header/HeaderCodec.h"
#include "header/HeaderFile.h"
#include "tests/support/SampleHeader.h"
#include "tests/support/TestFiles.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QFile>
#include <QLineEdit>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include <cerrno>
#include <cstring>

using namespace korvane;

// What the window tells the user around a save or a failed load, and the
// files it takes by drag and drop.

using namespace testfiles;

namespace {

// The trailing space is part of the compared text. It also lets the bad period row append a second
// sentence directly.
const QString kLoadFailed = QStringLiteral("Не удалось загрузить файл! ");

}  // namespace

// QObject has to be the first base because moc requires it. The fixture supplies the window, the
// directory and the recorded prompts used throughout.
class FeedbackTest : public QObject, WindowFixture {
    Q_OBJECT

    QString fileWith(const HistoryHeader& h, const char* name = "sample.hst")
    {
        // A failed write only warns and the path is returned all the same, because QVERIFY leaves
        // with a plain return and cannot be used in a function that returns a value. The failure
        // then shows up in the caller's own checks.
        const QString file = m_dir->filePath(QString::fromUtf8(name));
        if (!WriteHeaderFile(file, h))
            qWarning("could not write %s", name);
        return file;
    }
    // Plays a drag and drop by sending both events straight to the window, so the handling is over
    // when this returns. The events do not take ownership of the mime data; the caller deletes it
    // afterwards.
    void drop(QMimeData* mime)
    {
        const QPoint centre = m_window->rect().center();
        QDragEnterEvent enter(centre, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_window.get(), &enter);
        // As in a real drag, a refused enter means no drop follows. Nothing is reported here, so
        // callers have to check the effect on the window.
        if (!enter.isAccepted())
            return;
        QDropEvent dropped(QPointF(centre), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_window.get(), &dropped);
    }

private slots:
    // Qt Test runs this before each test function and each data row, so no row inherits edits or
    // prompts' effects on the window from another. If the QVERIFY fails, the test body is not run.
    void init()
    {
        makeWindow();
        QVERIFY(showWindow());
    }
    void cleanup() { m_window.reset(); }

    void saveConfirmationListsWhatWillChange_data()
    {
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("spread");
        QTest::addColumn<QString>("details");
        QTest::newRow("two edits") << "GBPUSD" << "5"
                                   << "Изменится в файле:\nСимвол: «EURUSD» → «GBPUSD»\nСпрэд: 2 → 5";
        QTest::newRow("unedited") << "EURUSD" << "2" << "Ни одно поле файла не изменится.";
    }
    void saveConfirmationListsWhatWillChange()
    {
        QFETCH(QString, symbol);
        QFETCH(QString, spread);
        QFETCH(QString, details);
        const QString file = fileWith(sample::EurUsdHour());
        open(file);
        // Both snapshots are taken before the fields are changed, so they can show that a declined
        // save touched neither the file nor the header in memory.
        const QByteArray before = ReadFile(file);
        const QByteArray header = Encoded(m_window->Header());
        child<QLineEdit>("txtMSymbol")->setText(symbol);
        child<QLineEdit>("txtMSpred")->setText(spread);

        save(false);
        QCOMPARE(m_prompts.questionDetails, QStringList{details});
        // Declined: neither the file nor the editor's header changed.
        QCOMPARE(ReadFile(file), before);
        QCOMPARE(Encoded(m_window->Header()), header);
        QVERIFY(m_prompts.messages.isEmpty());
    }

    // Save As onto a name that holds no header yet: the details say what the
    // save would make of it, and a No leaves it as it was.
    void saveAsConfirmationSaysWhatTheFileBecomes_data()
    {
        QTest::addColumn<int>("size");  // -1: no such file
        QTest::addColumn<QString>("details");
        QTest::newRow("new name") << -1
                                  << "Файла ещё нет: он будет создан и будет содержать только показанный заголовок.";
        QTest::newRow("100 bytes") << 100
                                   << "Файл короче 384 байт: он будет дополнен до 384 байт и будет содержать"
                                      " показанный заголовок.";
    }
    void saveAsConfirmationSaysWhatTheFileBecomes()
    {
        QFETCH(int, size);
        QFETCH(QString, details);
        open(fileWith(sample::EurUsdHour()));
        const QString target = path(QStringLiteral("target.hst"));
        // A size of -1 leaves the name unused, while 100 creates a file shorter than a 384-byte
        // header.
        if (size >= 0)
            QVERIFY(WriteFile(target, QByteArray(size, 'x')));
        // The file name and the refusal are queued first, since the whole Save As has run by the
        // time trigger() returns.
        m_prompts.files.push_back(target);
        m_prompts.answers.push_back(false);
        action("mnuFSaveAs")->trigger();
        QCOMPARE(m_prompts.questionDetails, QStringList{details});
        // After the refusal a new name must still not exist, and the short file must still be 100
        // bytes of 'x', not padded to 384.
        QCOMPARE(QFile::exists(target), size >= 0);
        if (size >= 0)
            QCOMPARE(ReadFile(target), QByteArray(size, 'x'));
    }

    void loadFailureSaysWhy_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("details");
        QTest::newRow("short file") << "short.hst" << kLoadFailed << "файл короче 384 байт";
        QTest::newRow("missing file") << "missing.hst" << kLoadFailed << MissingFileText();
        QTest::newRow("unknown model") << "model3.hst" << kLoadFailed << "«Модель»: 3 — нет такого пункта";
        QTest::newRow("unknown period") << "period2.hst" << kLoadFailed + "Некорректная структура файла."
                                        << "«Период»: 2 — нет такого периода";
    }
    void loadFailureSaysWhy()
    {
        QFETCH(QString, name);
        QFETCH(QString, message);
        QFETCH(QString, details);
        // Every row writes all the faulty files and then opens the one it names. missing.hst is
        // deliberately never written.
        QVERIFY(WriteFile(m_dir->filePath("short.hst"), QByteArray(100, 'x')));
        HistoryHeader model3 = sample::EurUsdHour();
        // Only one field differs from the sample in each of these headers, so the reported detail
        // has to come from that field.
        model3.Model = 3;
        fileWith(model3, "model3.hst");
        HistoryHeader period2 = sample::EurUsdHour();
        period2.Period = 2;
        fileWith(period2, "period2.hst");

        open(m_dir->filePath(name));
        // Comparing whole lists also fails the test if a second message appears.
        QCOMPARE(m_prompts.messages, QStringList{message});
        QCOMPARE(m_prompts.messageDetails, QStringList{details});
    }

    void saveFailurePutsTheUserOnTheField()
    {
        open(fileWith(sample::EurUsdHour()));
        auto* barTo = child<QLineEdit>("txtMBarTo");  // near the bottom: out of view at first
        barTo->setText(QStringLiteral("abc"));
        // Focus starts on another field, so finding it on the faulty one later proves that the
        // failed save moved it.
        child<QLineEdit>("txtMVersion")->setFocus();
        save(true);

        QCOMPARE(m_prompts.messages.size(), 1);
        QCOMPARE(QApplication::focusWidget(), barTo);
        QCOMPARE(barTo->selectedText(), QStringLiteral("abc"));
        // The field's top is taken in the central widget's coordinates, so scrolling is accounted
        // for. With a height of 600 and a field 24 high, a top of 576 passes (576 + 24 = 600) and
        // 577 fails.
        const QPoint top = barTo->mapTo(m_window->centralWidget(), QPoint(0, 0));
        QVERIFY2(top.y() >= 0 && top.y() + barTo->height() <= m_window->centralWidget()->height(),
                 qPrintable(QString::number(top.y())));
    }

    void droppedFileOpensAsOpenDoes()
    {
        const QString file = fileWith(sample::EurUsdHour());
        auto* mime = new QMimeData;
        mime->setUrls({QUrl::fromLocalFile(file)});
        drop(mime);
        delete mime;
        QCOMPARE(m_window->TargetFile(), file);
        QCOMPARE(child<QLineEdit>("txtMSymbol")->text(), QStringLiteral("EURUSD"));
        QVERIFY(child<QAction>("mnuFSave")->isEnabled());
        QVERIFY(!child<QLineEdit>("txtMSymbol")->isReadOnly());
        QVERIFY(m_prompts.messages.isEmpty());
    }

    void droppedFileThatFailsIsReported()
    {
        auto* mime = new QMimeData;
        mime->setUrls({QUrl::fromLocalFile(m_dir->filePath("missing.hst"))});
        drop(mime);
        delete mime;
        QCOMPARE(m_prompts.messages, QStringList{kLoadFailed});
        QVERIFY(!child<QAction>("mnuFSave")->isEnabled());
    }

    // Detailed text gives the box an extra button with the action role, while OK has the accept
    // role. Filtering by role therefore leaves just the details button. show() is used because
    // exec() would block the test.
    void messageBoxButtonsReadRussian()
    {
        InstallRussianTexts(*qApp);
        QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Korvane"), QStringLiteral("text"), QMessageBox::Ok);
        box.setDetailedText(QStringLiteral("details"));
        box.show();
        QStringList actions;
        for (QAbstractButton* button : box.buttons())
            if (box.buttonRole(button) == QMessageBox::ActionRole)
                actions << button->text();
        QCOMPARE(actions, QStringList{QStringLiteral("Показать подробности...")});
    }

    // Qt's own texts read Russian from Qt's translation, which is read only
    // once a text is asked for; the layout stays left to right.
    void qtTextsReadRussian_data()
    {
        QTest::addColumn<QString>("context");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("russian");
        QTest::newRow("dialog button") << "QPlatformTheme" << "Cancel" << "Отмена";
        QTest::newRow("file dialog") << "QFileDialog" << "Look in:" << "Перейти к:";
        QTest::newRow("text field menu") << "QLineEdit" << "&Copy" << "&Копировать";
        QTest::newRow("message box") << "QMessageBox" << "Hide Details..." << "Скрыть подробности...";
    }
    void qtTextsReadRussian()
    {
        QFETCH(QString, context);
        QFETCH(QString, source);
        QFETCH(QString, russian);
        if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_ru.qm")))
            QSKIP("Qt's Russian translation is not installed here");
        InstallRussianTexts(*qApp);
        // Events posted by the install are handled here, so the layout direction is read after
        // they have taken effect.
        QCoreApplication::processEvents();  // the language change
        QCOMPARE(QGuiApplication::layoutDirection(), Qt::LeftToRight);
        // translate() gives back the source text when it finds no translation, so a missing entry
        // shows up as the English string and fails the comparison.
        QCOMPARE(QCoreApplication::translate(qPrintable(context), qPrintable(source)), russian);
    }

    void dropOfAnythingElseDoesNothing_data()
    {
        QTest::addColumn<QList<QUrl>>("urls");
        QTest::addColumn<QString>("text");
        QTest::newRow("web address") << QList<QUrl>{QUrl("https://example.org/EURUSD60.hst")} << QString();
        QTest::newRow("plain text") << QList<QUrl>{} << "/tmp/EURUSD60.hst";
        QTest::newRow("two files") << QList<QUrl>{QUrl::fromLocalFile("/tmp/a.hst"), QUrl::fromLocalFile("/tmp/b.hst")}
                                   << QString();
    }
    void dropOfAnythingElseDoesNothing()
    {
        QFETCH(QList<QUrl>, urls);
        QFETCH(QString, text);
        auto* mime = new QMimeData;
        // Each format is set only if the row supplies it, so the plain text row carries no URL
        // list at all, not an empty one.
        if (!urls.isEmpty())
            mime->setUrls(urls);
        if (!text.isEmpty())
            mime->setText(text);
        drop(mime);
        delete mime;
        // The result must be the same whether the enter was refused or the drop was ignored; these
        // checks do not tell the two apart.
        QCOMPARE(m_window->TargetFile(), QString());
        QVERIFY(m_prompts.messages.isEmpty());
        QVERIFY(!child<QAction>("mnuFSave")->isEnabled());
    }
};

// Supplies main() with one application object shared by all the tests. The moc include after it is
// needed because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(FeedbackTest)
#include "tst_feedback.moc"
