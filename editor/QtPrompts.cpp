#include "editor/QtPrompts.h"

#include "editor/QtProgress.h"
#include "editor/WidestLine.h"

#include <QAbstractButton>
#include <QEvent>
#include <QFileDialog>
#include <QLocale>
#include <QMessageBox>
#include <QScreen>
#include <QStyle>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>

namespace korvane {

namespace {

const QString kTitle = QStringLiteral("Korvane");

// Lines joined in paragraphs of kParagraphLines by line breaks within them:
// the box's document costs thousands of instructions to make a paragraph,
// and lays each out whole the first time it is seen. The box shows and
// copies the same lines.
constexpr int kParagraphLines = 64;

QString InParagraphs(QString text)
{
    QChar* const units = text.data();
    int lines = 0;
    for (qsizetype at = text.indexOf(u'\n'); at >= 0; at = text.indexOf(u'\n', at + 1))
        if (++lines % kParagraphLines != 0)
            units[at] = QChar::LineSeparator;
    return text;
}

// Details that list files: a path to a line, the box as wide as the
// longest needs, up to most of the screen, and scrolled beyond that.
void SetDetails(QMessageBox& box, const QString& details)
{
    // The box makes its details area with the first text. The list then goes
    // in unwrapped and with no page, so that nothing of it is laid out until
    // the area is first shown, and then from the top as far as it is seen:
    // set straight into the area, or unwrapped after, it would be laid out
    // whole, line by line, before the box appears.
    box.setDetailedText(QStringLiteral(" "));
    auto* edit = box.findChild<QTextEdit*>();
    if (!edit) {
        box.setDetailedText(details);
        return;
    }
    edit->setLineWrapMode(QTextEdit::NoWrap);
    edit->document()->setPageSize(QSizeF(0, 0));
    edit->setPlainText(InParagraphs(details));
    // The text, its margins, the frame, and a vertical scroll bar beside a long list.
    const int needed = WidestLine(edit->font(), details) + int(2 * edit->document()->documentMargin())
                       + 2 * edit->frameWidth() + edit->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, edit);
    const QScreen* screen = box.screen();
    const int room = screen ? screen->availableGeometry().width() * 2 / 3 : 800;
    edit->setMinimumWidth(std::min(needed, room));
}

void Prepare(QMessageBox& box, const QString& text, const QString& details)
{
    box.setWindowTitle(kTitle);
    // Messages join lines with CR LF; a label shows a lone CR as a glyph.
    box.setText(QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")));
    box.setTextFormat(Qt::PlainText);
    if (!details.isEmpty())
        SetDetails(box, details);
}

// Destroys a closed file dialog once the window has been drawn again. The
// dialog writes its history (folder, recent places) to disk as it is
// destroyed, flushed to the device; done at once, that write would stand
// between the user's choice and the chosen file's fields on screen.
class DisposeAfterRepaint : public QObject {
public:
    DisposeAfterRepaint(QFileDialog* dialog, QWidget* window) : QObject(dialog)
    {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        // Posted now, so handled after this repaint is on screen.
        if (event->type() == QEvent::UpdateRequest)
            parent()->deleteLater();
        return false;
    }
};

// History files first, and every file a choice away.
void ListHistoryFilesFirst(QFileDialog* dialog)
{
    dialog->setNameFilters({QStringLiteral("Файлы истории (*.hst *.fxt)"), QStringLiteral("Все файлы (*)")});
    dialog->selectNameFilter(dialog->nameFilters().constFirst());
}

}  // namespace

std::optional<QString> QtPrompts::ChooseFile(bool mayNotExist)
{
    delete m_closedDialog;  // one the window has not repainted since: its history goes first
    auto* dialog = new QFileDialog(m_window, QStringLiteral("Выберите файл для перезаписи"));
    dialog->setFileMode(mayNotExist ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    const QStringList chosen = Choose(dialog);
    return chosen.isEmpty() ? std::nullopt : std::optional(chosen.constFirst());
}

QStringList QtPrompts::ChooseFiles(const QString& title, const QString& folder)
{
    delete m_closedDialog;
    auto* dialog = new QFileDialog(m_window, title, folder);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    ListHistoryFilesFirst(dialog);
    return Choose(dialog);
}

std::optional<QString> QtPrompts::ChooseFileToRead(const QString& title, const QString& folder)
{
    delete m_closedDialog;
    auto* dialog = new QFileDialog(m_window, title, folder);
    dialog->setFileMode(QFileDialog::ExistingFile);
    ListHistoryFilesFirst(dialog);
    const QStringList chosen = Choose(dialog);
    return chosen.isEmpty() ? std::nullopt : std::optional(chosen.constFirst());
}

// Runs an open-file dialog; the names chosen, or none when cancelled.
QStringList QtPrompts::Choose(QFileDialog* dialog)
{
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setLocale(QLocale(QLocale::Russian, QLocale::Russia));  // dates and sizes of the list
    const bool accepted = dialog->exec() == QDialog::Accepted;
    const QStringList chosen = accepted ? dialog->selectedFiles() : QStringList();
    if (chosen.isEmpty() || !m_window) {
        delete dialog;
        return chosen;
    }
    new DisposeAfterRepaint(dialog, m_window);
    m_closedDialog = dialog;
    return chosen;
}

bool QtPrompts::Confirm(const QString& text, const QString& details)
{
    QMessageBox box(QMessageBox::Warning, kTitle, text, QMessageBox::Yes | QMessageBox::No, m_window);
    Prepare(box, text, details);
    // Labelled here too, so the buttons read Russian without Qt's translation.
    box.button(QMessageBox::Yes)->setText(QStringLiteral("Да"));
    box.button(QMessageBox::No)->setText(QStringLiteral("Нет"));
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void QtPrompts::Inform(const QString& text, const QString& details)
{
    QMessageBox box(QMessageBox::NoIcon, kTitle, text, QMessageBox::Ok, m_window);
    Prepare(box, text, details);
    box.exec();
}

void QtPrompts::Report(Icon icon, const QString& text, const QString& details)
{
    QMessageBox box(icon == Icon::Warning ? QMessageBox::Warning : QMessageBox::Information, kTitle, text,
                    QMessageBox::Ok, m_window);
    Prepare(box, text, details);
    box.exec();
}

std::unique_ptr<Progress> QtPrompts::ShowProgress(const QString& text, int total)
{
    return std::make_unique<QtProgress>(m_window, text, total);
}

}  // namespace korvane
