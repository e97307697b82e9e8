// Shows the window with a sample file opened through the Open command and
// saves what it looks like: at the first size, scrolled to the bottom, with
// the save confirmation over it, under the longest save-failure message, and
// through «Применить к файлам...» (its list of fields, confirmation,
// progress and summary), through «Сравнить с файлом...», and the confirmation
// and summary of «Отменить последнюю запись...».
// Run by scripts/screenshots.sh under Xvfb.

#include "editor/CompareDialog.h"
#include "editor/FieldChoiceDialog.h"
#include "editor/MainWindow.h"
#include "editor/Prompts.h"
#include "editor/QtPrompts.h"
#include "editor/RussianTexts.h"
#include "header/HeaderFile.h"
#include "header/SaveRules.h"
#include "tests/support/SampleHeader.h"
#include "tests/support/TestFiles.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QMessageBox>
#include <QTest>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>
#include <functional>

using namespace korvane;

namespace {

// Lets the real progress dialog show: the work pauses after each file.
class SlowProgress : public Progress {
public:
    explicit SlowProgress(std::unique_ptr<Progress> shown) : m_shown(std::move(shown)) {}
    void Done(int count) override
    {
        m_shown->Done(count);
        QThread::msleep(400);
    }
    bool Cancelled() const override { return m_shown->Cancelled(); }

private:
    std::unique_ptr<Progress> m_shown;
};

// Picks the sample in the file dialog; asks through the real message box.
class ChooseSample : public Prompts {
public:
    explicit ChooseSample(QString path) : m_path(std::move(path)) {}
    std::optional<QString> ChooseFile(bool) override { return m_path; }
    QStringList ChooseFiles(const QString&, const QString&) override { return files; }
    std::optional<QString> ChooseFileToRead(const QString&, const QString&) override { return compared; }
    std::optional<std::vector<int>> ChooseFields(const std::vector<FieldChoice>& fields) override
    {
        return QtPrompts(QApplication::activeWindow()).ChooseFields(fields);
    }
    std::vector<int> ChooseValuesToTake(const QString& file, const std::vector<ComparedRow>& rows,
                                        const QString& note) override
    {
        return QtPrompts(QApplication::activeWindow()).ChooseValuesToTake(file, rows, note);
    }
    bool Confirm(const QString& text, const QString& details) override
    {
        return QtPrompts(QApplication::activeWindow()).Confirm(text, details);
    }
    void Inform(const QString& text, const QString&) override
    {
        std::fprintf(stderr, "%s\n", qPrintable(text));
    }
    void Report(Icon icon, const QString& text, const QString& details) override
    {
        QtPrompts(QApplication::activeWindow()).Report(icon, text, details);
    }
    std::unique_ptr<Progress> ShowProgress(const QString& text, int total) override
    {
        return std::make_unique<SlowProgress>(QtPrompts(window).ShowProgress(text, total));
    }

    QStringList files;  // what the multi-selection dialog chooses
    QString compared;   // the file to compare with
    QWidget* window = nullptr;

private:
    QString m_path;
};

// Opens a box's details ("Показать подробности...").
void ShowDetails(QMessageBox& box)
{
    for (QAbstractButton* button : box.buttons())
        if (box.buttonRole(button) == QMessageBox::ActionRole)
            button->click();
}

bool Save(QWidget& window, const QString& path)
{
    QTest::qWait(200);  // let the window paint at its new state
    const bool saved = window.grab().save(path);
    std::fprintf(stderr, "%s %s\n", saved ? "wrote" : "could not write", qPrintable(path));
    return saved;
}

// Saves the message box whose text starts with `start` as `file` once it
// is up, its details shown, and closes it: for a box that comes after
// others the command shows first.
void ShootBoxWhenUp(QWidget& window, bool& ok, const QString& start, const QString& file)
{
    auto* poll = new QTimer(&window);
    QObject::connect(poll, &QTimer::timeout, &window, [&ok, poll, start, file] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->text().startsWith(start))
            return;
        poll->stop();
        ShowDetails(*box);
        ok = Save(*box, file) && ok;
        box->button(QMessageBox::Ok)->click();
    });
    poll->start(50);
}

// Runs `shoot` on the dialog of type `Dialog` that is up in 300 ms, once
// the command that opens it has started; no such dialog then is a failure.
template <typename Dialog>
void OnDialog(QWidget& window, bool& ok, std::function<void(Dialog&)> shoot)
{
    QTimer::singleShot(300, &window, [&ok, shoot = std::move(shoot)] {
        if (auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget()))
            shoot(*dialog);
        else
            ok = false;
    });
}

}  // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    InstallRussianTexts(app);
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath());

    QTemporaryDir dir;
    // The journal of writes in the run's own folder, never the user's.
    qputenv("XDG_STATE_HOME", QFile::encodeName(dir.filePath(QStringLiteral("state"))));
    qputenv("LOCALAPPDATA", QFile::encodeName(dir.filePath(QStringLiteral("state"))));
    const QString file = dir.filePath(QStringLiteral("EURUSD60.hst"));
    if (!WriteHeaderFile(file, sample::EurUsdHour())) {
        std::fprintf(stderr, "could not write the sample file\n");
        return 1;
    }

    ChooseSample prompts(file);
    MainWindow window(&prompts, nullptr, MainWindow::Rows::VisibleFirst);  // as the program starts it
    prompts.window = &window;
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    window.Open();

    bool ok = Save(window, out.filePath(QStringLiteral("window.png")));
    auto* scroll = window.findChild<QScrollBar*>(QStringLiteral("VScroll"));
    scroll->setValue(scroll->maximum());
    ok = Save(window, out.filePath(QStringLiteral("window-bottom.png"))) && ok;

    // The confirmation of a save with one edit, its details opened.
    OnDialog<QMessageBox>(window, ok, [&](QMessageBox& box) {
        ShowDetails(box);
        ok = Save(box, out.filePath(QStringLiteral("confirm.png"))) && ok;
        box.button(QMessageBox::No)->click();
    });
    window.findChild<QLineEdit*>(QStringLiteral("txtMSpred"))->setText(QStringLiteral("5"));
    window.SaveHeader();

    // The longest save-failure message: the flush failed, and the old header
    // was not put back because another program had written bytes 0-383.
    OnDialog<QMessageBox>(window, ok, [&](QMessageBox& box) {
        ok = Save(box, out.filePath(QStringLiteral("save-failed.png"))) && ok;
        box.button(QMessageBox::Ok)->click();
    });
    QtPrompts(&window).Inform(QStringLiteral("При сохранении произошла ошибка: ")
                                  + korvane::SaveFailureText(testfiles::IoErrorText(), korvane::ForeignHeaderNote()),
                              {});

    // «Применить к файлам...» with the spread and the margin currency edited,
    // onto four files of other symbols and periods and one too short to
    // have a header: the confirmation with its details, the progress
    // dialog part-way, and the summary with its details.
    QStringList files;
    const char* const others[] = {"GBPUSD240.hst", "USDJPY1440.hst", "XAUUSD60.hst", "EURJPY15.hst"};
    for (const char* name : others) {
        files << dir.filePath(QString::fromLatin1(name));
        if (!WriteHeaderFile(files.last(), sample::EurUsdHour()))
            return 1;
    }
    files.insert(2, dir.filePath(QStringLiteral("broken.hst")));
    testfiles::WriteFile(files[2], QByteArray(100, 'x'));
    prompts.files = files;
    window.findChild<QLineEdit*>(QStringLiteral("txtMMarginCurr"))->setText(QStringLiteral("USD"));
    // First the list of fields, the two edited ones checked, the commission
    // checked as well.
    OnDialog<FieldChoiceDialog>(window, ok, [&](FieldChoiceDialog& dialog) {
        auto* list = dialog.findChild<QTreeWidget*>(QStringLiteral("lstFields"));
        list->topLevelItem(IndexOfControl("txtMComiss"))->setCheckState(0, Qt::Checked);
        list->scrollToItem(list->topLevelItem(IndexOfControl("txtMComiss")), QAbstractItemView::PositionAtCenter);
        ok = Save(dialog, out.filePath(QStringLiteral("apply-fields.png"))) && ok;
        dialog.accept();
        OnDialog<QMessageBox>(window, ok, [&](QMessageBox& box) {
            ShowDetails(box);
            ok = Save(box, out.filePath(QStringLiteral("apply-confirm.png"))) && ok;
            box.button(QMessageBox::Yes)->click();
            // Three of the five files in.
            QTimer::singleShot(1100, &window, [&] {
                QProgressDialog* progress = nullptr;
                for (QWidget* top : QApplication::topLevelWidgets())
                    if (auto* dialog = qobject_cast<QProgressDialog*>(top); dialog && dialog->isVisible())
                        progress = dialog;
                if (!progress) {
                    ok = false;
                    return;
                }
                ok = Save(*progress, out.filePath(QStringLiteral("apply-progress.png"))) && ok;
            });
        });
    });
    ShootBoxWhenUp(window, ok, QStringLiteral("Записано:"), out.filePath(QStringLiteral("apply-summary.png")));
    window.ApplyToFiles();

    // «Сравнить с файлом...» with a file of another broker's conditions, one
    // of them a swap type the list lacks, and other bytes at the end; two
    // rows checked and taken.
    HistoryHeader broker = sample::EurUsdHour();
    broker.Spred = 18;
    broker.Comiss = 7;
    broker.ComissType = 1;
    broker.SwapLong = -4.25;
    broker.SwapShort = 1.5;
    broker.SwapType = 7;
    broker.Leverage = 500;
    broker.OpaqueTail.fill(0);
    prompts.compared = dir.filePath(QStringLiteral("broker/EURUSD60.hst"));
    if (!QDir(dir.path()).mkdir(QStringLiteral("broker")) || !WriteHeaderFile(prompts.compared, broker))
        return 1;
    OnDialog<CompareDialog>(window, ok, [&](CompareDialog& dialog) {
        auto* list = dialog.findChild<QTreeWidget*>(QStringLiteral("lstDifferences"));
        list->topLevelItem(0)->setCheckState(0, Qt::Checked);
        list->topLevelItem(2)->setCheckState(0, Qt::Checked);
        ok = Save(dialog, out.filePath(QStringLiteral("compare.png"))) && ok;
        dialog.accept();
    });
    window.CompareWithFile();
    ok = Save(window, out.filePath(QStringLiteral("compare-taken.png"))) && ok;

    // «Отменить последнюю запись...» after the apply: the confirmation with
    // the files listed, then the summary of what became of each.
    OnDialog<QMessageBox>(window, ok, [&](QMessageBox& box) {
        ShowDetails(box);
        ok = Save(box, out.filePath(QStringLiteral("undo-confirm.png"))) && ok;
        box.button(QMessageBox::Yes)->click();
    });
    ShootBoxWhenUp(window, ok, QStringLiteral("Возвращено:"), out.filePath(QStringLiteral("undo-summary.png")));
    window.TakeBackLastWrite();
    return ok ? 0 : 1;
}
