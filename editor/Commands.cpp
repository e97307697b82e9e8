// The menu commands of the window and the editor state they work on.

#include "MainWindow.h"

#include "Fields.h"
#include "HeaderFile.h"

#include <QAction>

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
    const QString question = QStringLiteral("Сделанные изменения будут внесены в файл ") + m_targetFile
                             + QStringLiteral(". Корректность данных не проверяется. Продолжить?");
    if (!m_prompts->Confirm(question, {}))
        return;

    const QString failed = QStringLiteral("При сохранении произошла ошибка: ");
    const FieldStatus collected = CollectFields(ControlValues(), m_header);
    if (!collected) {
        m_prompts->Inform(failed + collected.error().description, {});
        const int field = collected.error().field;
        if (field >= 0 && field < kShownFieldCount)
            m_controls[field]->setFocus(Qt::OtherFocusReason);
        return;
    }
    const Status written = WriteHeaderFile(m_targetFile, m_header);
    if (!written)
        m_prompts->Inform(failed + written.error(), {});
}

void MainWindow::Open()
{
    const std::optional<QString> chosen = m_prompts->ChooseFile(false);
    if (!chosen)
        return;
    m_targetFile = *chosen;
    if (!LoadHeader(m_targetFile)) {
        m_prompts->Inform(QStringLiteral("Не удалось загрузить файл! ") + m_loadError, {});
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

void MainWindow::About()
{
    m_prompts->Inform(kAboutText, {});
}
