#include "QtPrompts.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QLocale>
#include <QMessageBox>

namespace korvane {

namespace {

const QString kTitle = QStringLiteral("Korvane");

void Prepare(QMessageBox& box, const QString& text, const QString& details)
{
    box.setWindowTitle(kTitle);
    // Messages join lines with CR LF; a label shows a lone CR as a glyph.
    box.setText(QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")));
    box.setTextFormat(Qt::PlainText);
    if (!details.isEmpty())
        box.setDetailedText(details);
}

}  // namespace

std::optional<QString> QtPrompts::ChooseFile(bool mayNotExist)
{
    QFileDialog dialog(m_window, QStringLiteral("Выберите файл для перезаписи"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(mayNotExist ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setLocale(QLocale(QLocale::Russian, QLocale::Russia));  // dates and sizes of the list
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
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

}  // namespace korvane
