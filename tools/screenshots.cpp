// Shows the window with a sample file opened through the Open command and
// saves what it looks like: at the first size, scrolled to the bottom, with
// the save confirmation over it, and under the longest save-failure message.
// Run by scripts/screenshots.sh under Xvfb.

#include "HeaderFile.h"
#include "MainWindow.h"
#include "Prompts.h"
#include "QtPrompts.h"
#include "RussianTexts.h"
#include "SampleHeader.h"
#include "SaveRules.h"
#include "TestFiles.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <cstdio>

using namespace korvane;

namespace {

// Picks the sample in the file dialog; asks through the real message box.
class ChooseSample : public Prompts {
public:
    explicit ChooseSample(QString path) : m_path(std::move(path)) {}
    std::optional<QString> ChooseFile(bool) override { return m_path; }
    bool Confirm(const QString& text, const QString& details) override
    {
        return QtPrompts(QApplication::activeWindow()).Confirm(text, details);
    }
    void Inform(const QString& text, const QString&) override
    {
        std::fprintf(stderr, "%s\n", qPrintable(text));
    }

private:
    QString m_path;
};

bool Save(QWidget& window, const QString& path)
{
    QTest::qWait(200);  // let the window paint at its new state
    const bool saved = window.grab().save(path);
    std::fprintf(stderr, "%s %s\n", saved ? "wrote" : "could not write", qPrintable(path));
    return saved;
}

}  // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    InstallRussianTexts(app);
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath());

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("EURUSD60.hst"));
    if (!WriteHeaderFile(file, sample::EurUsdHour())) {
        std::fprintf(stderr, "could not write the sample file\n");
        return 1;
    }

    ChooseSample prompts(file);
    MainWindow window(&prompts);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    window.Open();

    bool ok = Save(window, out.filePath(QStringLiteral("window.png")));
    auto* scroll = window.findChild<QScrollBar*>(QStringLiteral("VScroll"));
    scroll->setValue(scroll->maximum());
    ok = Save(window, out.filePath(QStringLiteral("window-bottom.png"))) && ok;

    // The confirmation of a save with one edit, its details opened.
    QTimer::singleShot(300, &window, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            ok = false;
            return;
        }
        for (QAbstractButton* button : box->buttons())
            if (box->buttonRole(button) == QMessageBox::ActionRole)
                button->click();  // "Показать подробности..."
        ok = Save(*box, out.filePath(QStringLiteral("confirm.png"))) && ok;
        box->button(QMessageBox::No)->click();
    });
    window.findChild<QLineEdit*>(QStringLiteral("txtMSpred"))->setText(QStringLiteral("5"));
    window.SaveHeader();

    // The longest save-failure message: the flush failed, and the old header
    // was not put back because another program had written bytes 0-383.
    QTimer::singleShot(300, &window, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            ok = false;
            return;
        }
        ok = Save(*box, out.filePath(QStringLiteral("save-failed.png"))) && ok;
        box->button(QMessageBox::Ok)->click();
    });
    const korvane::UndoPlan left = korvane::PlanUndo({false, 1000, QByteArray(384, 'a'), QByteArray(384, 'b')},
                                                     {true, 1000, QByteArray(384, 'c')});
    QtPrompts(&window).Inform(QStringLiteral("При сохранении произошла ошибка: ")
                                  + korvane::SaveFailureText(testfiles::IoErrorText(), left.note),
                              {});
    return ok ? 0 : 1;
}
