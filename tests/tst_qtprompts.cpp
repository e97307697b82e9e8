// The real dialogs behind Prompts, answered as a user would: the file
// dialogs' titles, modes, folders and filters, the message boxes' titles,
// icons, buttons and details, and the progress dialog.

#include "WindowFixture.h"
#include "editor/QtPrompts.h"
#include "tests/support/TestFiles.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace korvane;
using namespace testfiles;

namespace {

// Stands both for the Prompts call a row makes and for what its dialog must look like. Open and
// SaveAs both lead to ChooseFile, with false and true; Apply leads to ChooseFiles and Compare to
// ChooseFileToRead.
enum class Chooser { Open, SaveAs, Apply, Compare };
enum class Call { Confirm, Inform, ReportInformation, ReportWarning };

}  // namespace

// Test data columns keep their values in QVariant, so the two enums are made known to Qt's type
// system. The macro specialises a Qt template and has to stand at global scope, outside the
// unnamed namespace.
Q_DECLARE_METATYPE(Chooser)
Q_DECLARE_METATYPE(Call)

class QtPromptsTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Parent for the dialogs under test. Qt Test runs init and cleanup around each data row, so a
    // row gets a new window, and a dialog still parented to the old one is destroyed with it
    // before the next row starts.
    std::unique_ptr<QWidget> m_window;

    QString path(const QString& name) const { return m_dir.filePath(name); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Open, Apply and Compare take existing files, so their names are written here. new.hst is
        // not among them, so the Save As row names a file that does not exist yet.
        for (const char* name : {"EURUSD60.hst", "a.hst", "b.hst"})
            QVERIFY(WriteFile(path(QLatin1String(name)), RandomBytes(400, 1)));
    }
    void init()
    {
        m_window = std::make_unique<QWidget>();
        m_window->show();
    }
    void cleanup() { m_window.reset(); }

    // The file dialogs: a new name allowed only where the command may create
    // the file, several files only for the apply; the apply's and the
    // comparison's start in the folder given and list history files first,
    // Open's and Save As' have no filter; the list in Russian.
    void fileDialogs_data()
    {
        QTest::addColumn<Chooser>("chooser");
        QTest::addColumn<QStringList>("names");  // chosen; none: cancelled
        QTest::newRow("open, an existing file") << Chooser::Open << QStringList{"EURUSD60.hst"};
        QTest::newRow("open, cancelled") << Chooser::Open << QStringList{};
        QTest::newRow("save as, a new name") << Chooser::SaveAs << QStringList{"new.hst"};
        QTest::newRow("apply, two files") << Chooser::Apply << QStringList{"a.hst", "b.hst"};
        QTest::newRow("apply, cancelled") << Chooser::Apply << QStringList{};
        QTest::newRow("compare, one file") << Chooser::Compare << QStringList{"a.hst"};
        QTest::newRow("compare, cancelled") << Chooser::Compare << QStringList{};
    }
    void fileDialogs()
    {
        QFETCH(Chooser, chooser);
        QFETCH(QStringList, names);
        const bool inFolder = chooser == Chooser::Apply || chooser == Chooser::Compare;
        QString title = QStringLiteral("Выберите файл для перезаписи");
        if (chooser == Chooser::Apply)
            title = QStringLiteral("Выберите файлы, к которым применить изменения");
        else if (chooser == Chooser::Compare)
            title = QStringLiteral("Выберите файл для сравнения");
        const QFileDialog::FileMode mode = chooser == Chooser::Apply    ? QFileDialog::ExistingFiles
                                           : chooser == Chooser::SaveAs ? QFileDialog::AnyFile
                                                                        : QFileDialog::ExistingFile;
        QtPrompts prompts(m_window.get());
        bool checked = false;
        // The Choose call further down returns only when its dialog has closed, so the function
        // that checks and answers the dialog has to be handed over first.
        WhenModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            QVERIFY(dialog);
            // A failed QVERIFY in the lambda leaves the lambda alone, and without a dialog the
            // lambda would not run at all. A cancelled row expects an empty result and could pass
            // in both cases, so this flag proves that a file dialog was met.
            checked = true;
            QCOMPARE(dialog->windowTitle(), title);
            QCOMPARE(dialog->fileMode(), mode);
            QCOMPARE(dialog->locale().language(), QLocale::Russian);
            if (inFolder) {
                // Both sides are made canonical because the temporary folder may be reached
                // through a link, and the two spellings would then differ.
                QCOMPARE(QDir(dialog->directory()).canonicalPath(), QDir(m_dir.path()).canonicalPath());
                QCOMPARE(dialog->nameFilters(), QStringList({QStringLiteral("Файлы истории (*.hst *.fxt)"),
                                                             QStringLiteral("Все файлы (*)")}));
                QCOMPARE(dialog->selectedNameFilter(), dialog->nameFilters().constFirst());
            } else {
                // With no filter set Qt may still report one that matches everything, so either
                // none or a single one containing * passes.
                QVERIFY(dialog->nameFilters().size() <= 1);
                QVERIFY(dialog->selectedNameFilter().isEmpty() || dialog->selectedNameFilter().contains('*'));
            }
            if (names.isEmpty()) {
                dialog->reject();
                return;
            }
            // selectFile leaves a focused name field alone, and whether it has
            // the focus yet depends on timing.
            if (QWidget* focused = dialog->focusWidget())
                focused->clearFocus();
            // One name goes in as a full path, since Open and Save As need not start in m_dir.
            // Several go in as the quoted list QFileDialog reads from its name field, here "a.hst"
            // "b.hst"; they have no folder and count on the dialog standing in m_dir, as it does
            // for Apply.
            dialog->selectFile(names.size() == 1 ? path(names.constFirst())
                                                 : QLatin1Char('"') + names.join(QStringLiteral("\" \"")) + '"');
            // accept is protected in QFileDialog and public in QDialog, hence the cast; the call
            // is virtual and still reaches the file dialog's own version.
            static_cast<QDialog*>(dialog)->accept();  // QFileDialog::accept checks the name
        });
        QStringList chosen;
        std::optional<QString> one;
        switch (chooser) {
        case Chooser::Open: one = prompts.ChooseFile(false); break;
        case Chooser::SaveAs: one = prompts.ChooseFile(true); break;
        case Chooser::Apply: chosen = prompts.ChooseFiles(title, m_dir.path()); break;
        case Chooser::Compare: one = prompts.ChooseFileToRead(title, m_dir.path()); break;
        }
        // A cancelled single choice leaves the optional empty and adds nothing, so a cancel gives
        // an empty list in each of the four cases.
        if (one)
            chosen << *one;
        QVERIFY(checked);
        // Open and Save As report the name as the dialog has it; the others
        // are compared as the files they name.
        const bool asNamed = !inFolder;
        // canonicalFilePath returns an empty string for a file that does not exist, so new.hst
        // could not be compared that way; Open and Save As are compared as plain paths instead.
        QStringList canonical, expected;
        for (const QString& name : chosen)
            canonical << (asNamed ? name : QFileInfo(name).canonicalFilePath());
        for (const QString& name : names)
            expected << (asNamed ? path(name) : QFileInfo(path(name)).canonicalFilePath());
        // The order in which a dialog returns several files is not part of the test. The rows list
        // their names in sorted order already, so expected needs no sort.
        canonical.sort();
        QCOMPARE(canonical, expected);
    }

    // The boxes: title, text, icon, buttons and details, answered by a click.
    void messageBoxes_data()
    {
        QTest::addColumn<Call>("call");
        QTest::addColumn<QString>("click");
        // Rows that are not confirmations hold false, because answer starts as false and only
        // Confirm assigns it.
        QTest::addColumn<bool>("result");  // the confirmation's answer
        QTest::addColumn<int>("icon");     // QMessageBox::Icon
        QTest::addColumn<QString>("details");
        QTest::newRow("confirmation, Да") << Call::Confirm << "Да" << true << int(QMessageBox::Warning) << "";
        QTest::newRow("confirmation, Нет") << Call::Confirm << "Нет" << false << int(QMessageBox::Warning) << "";
        QTest::newRow("message, OK") << Call::Inform << "OK" << false << int(QMessageBox::NoIcon) << "";
        QTest::newRow("summary, every file applied")
            << Call::ReportInformation << "OK" << false << int(QMessageBox::Information) << "a: записан";
        QTest::newRow("summary, some not")
            << Call::ReportWarning << "OK" << false << int(QMessageBox::Warning) << "a: записан\nb: не записан";
    }
    void messageBoxes()
    {
        QFETCH(Call, call);
        QFETCH(QString, click);
        QFETCH(bool, result);
        QFETCH(int, icon);
        QFETCH(QString, details);
        const QString text = QStringLiteral("Текст для проверки");
        QtPrompts prompts(m_window.get());
        bool checked = false;
        WhenModal([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box);
            checked = true;
            QCOMPARE(box->windowTitle(), QStringLiteral("Korvane"));
            QCOMPARE(box->text(), text);
            QCOMPARE(int(box->icon()), icon);
            QCOMPARE(box->detailedText(), details);
            QStringList labels;
            QAbstractButton* toClick = nullptr;
            for (QAbstractButton* button : box->buttons()) {
                // The details' show/hide button is the box's own.
                if (box->buttonRole(button) == QMessageBox::ActionRole)
                    continue;
                labels << button->text();
                if (button->text() == click)
                    toClick = button;
            }
            // The order of the buttons follows the platform's style, so the labels are sorted
            // before they are compared with lists written in sorted order.
            labels.sort();
            QCOMPARE(labels, call == Call::Confirm ? QStringList({"Да", "Нет"}) : QStringList({"OK"}));
            QVERIFY(toClick);
            // The click comes last: it closes the box and lets the blocked Prompts call return its
            // answer.
            toClick->click();
        });
        bool answer = false;
        switch (call) {
        case Call::Confirm: answer = prompts.Confirm(text, details); break;
        case Call::Inform: prompts.Inform(text, details); break;
        case Call::ReportInformation: prompts.Report(Prompts::Icon::Information, text, details); break;
        case Call::ReportWarning: prompts.Report(Prompts::Icon::Warning, text, details); break;
        }
        QVERIFY(checked);
        QCOMPARE(answer, result);
    }

    // Shown only once the work has taken half a second, counting, and
    // cancelled by its button; never shown again after the cancel.
    void progressDialog()
    {
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QtPrompts prompts(m_window.get());
        const std::unique_ptr<Progress> progress = prompts.ShowProgress(QStringLiteral("Применение изменений..."), 7);
        auto* dialog = m_window->findChild<QProgressDialog*>();
        QVERIFY(dialog);
        // Well under the half second, with room for a slow machine. The dialog object already
        // exists as a child of the window at this point, and only its visibility is in question.
        QTest::qWait(200);
        QVERIFY2(!dialog->isVisible(), "shown before half a second");
        progress->Done(3);
        QTRY_VERIFY_WITH_TIMEOUT(dialog->isVisible(), 2000);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Korvane"));
        QCOMPARE(dialog->labelText(), QStringLiteral("Применение изменений..."));
        // The 3 is the count given to Done and the 7 the total given to ShowProgress. The check
        // retries because the bar may be updated a little after the dialog appears.
        QTRY_COMPARE(dialog->findChild<QProgressBar*>()->text(), QStringLiteral("3 из 7"));
        auto* cancel = dialog->findChild<QPushButton*>();
        QVERIFY(cancel);
        QCOMPARE(cancel->text(), QStringLiteral("Отмена"));
        QVERIFY(!progress->Cancelled());
        cancel->click();
        QVERIFY(progress->Cancelled());
        // Work may report one more count before it looks at Cancelled(), and a new value is what
        // could bring a QProgressDialog back. The wait runs the event loop, so a show that was
        // only queued would be seen too.
        progress->Done(4);
        QTest::qWait(150);
        QVERIFY2(!dialog->isVisible(), "shown again after the cancel");
    }
};

// Makes a QApplication, which widgets need. The moc output is included below because the class
// with Q_OBJECT is declared in a .cpp file.
QTEST_MAIN(QtPromptsTest)
#include "tst_qtprompts.moc"
