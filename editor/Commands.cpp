// The menu commands of the window and the editor state they work on.

#include "MainWindow.h"

#include "Fields.h"
#include "HeaderFile.h"
#include "SavePreview.h"

#include <QAction>
#include <QDir>
#include <QLineEdit>

namespace {

const QString kAboutText = QStringLiteral(
    "Программа Korvane является редактором файлов истории программы MetaTrader"
    " (https://www.metaquotes.net)\r\n"
    "\r\n"
    "Разработчики Korvane, korvane@example.org");

}  // namespace

Status MainWindow::LoadHeader(const QString& path)
{
    m_loadError.clear();
    const Result<HistoryHeader> read = ReadHeaderFile(path);
    if (!read)
        return Status::Failure(read.error());

    // Filled into a copy, so a header that cannot be shown changes nothing.
    FieldValues values = ControlValues();
    const FieldStatus filled = FillFields(read.value(), values);
    if (!filled) {
        m_loadError = filled.error().reason;
        return Status::Failure(filled.error().description);
    }
    m_header = read.value();
    ShowValues(values);
    return Status::Success({});
}

void MainWindow::SaveHeader()
{
    const QString question = QStringLiteral("Сделанные изменения будут внесены в файл ")
                             + QDir::toNativeSeparators(m_targetFile)
                             + QStringLiteral(". Корректность данных не проверяется. Продолжить?");
    // The details list what the save will change, read from the target now.
    if (!m_prompts->Confirm(question, DescribeSave(m_targetFile, m_header, ControlValues())))
        return;

    const QString failed = QStringLiteral("При сохранении произошла ошибка: ");
    const FieldStatus collected = CollectFields(ControlValues(), m_header);
    if (!collected) {
        m_prompts->Inform(failed + collected.error().description, {});
        const int field = collected.error().field;
        if (field >= 0 && field < kShownFieldCount)
            PointAt(m_controls[field]);
        return;
    }
    const Status written = WriteHeaderFile(m_targetFile, m_header);
    if (!written)
        m_prompts->Inform(failed + written.error(), {});
}

void MainWindow::Open()
{
    if (const std::optional<QString> chosen = m_prompts->ChooseFile(false))
        OpenFile(*chosen);
}

void MainWindow::OpenFile(const QString& path)
{
    m_targetFile = path;
    // The message keeps its fixed text; the details say what went wrong.
    if (const Status loaded = LoadHeader(m_targetFile); !loaded) {
        m_prompts->Inform(QStringLiteral("Не удалось загрузить файл! ") + m_loadError, loaded.error());
        return;
    }
    SetFieldsLocked(false);
    m_save->setEnabled(true);
    m_saveAs->setEnabled(true);
}

void MainWindow::SaveAs()
{
    const std::optional<QString> chosen = m_prompts->ChooseFile(true);
    if (!chosen)
        return;
    m_targetFile = *chosen;
    SaveHeader();
}

// Puts the user on a field that needs mending: in view, focused, its text
// selected for retyping.
void MainWindow::PointAt(QWidget* field)
{
    BringIntoView(field);
    field->setFocus(Qt::OtherFocusReason);
    if (auto* edit = qobject_cast<QLineEdit*>(field))
        edit->selectAll();
}

void MainWindow::About()
{
    m_prompts->Inform(kAboutText, {});
}
