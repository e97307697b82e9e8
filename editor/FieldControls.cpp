#include "FieldControls.h"

#include "Conversions.h"
#include "LockableComboBox.h"
#include "TypingLimit.h"

#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>

namespace korvane {

namespace {

QString ByteCount(int n)
{
    // Russian plural of "байт": 4 байта, 8 байт, 12 байт, 64 байта.
    const bool few = n % 10 >= 2 && n % 10 <= 4 && (n % 100 < 12 || n % 100 > 14);
    return QStringLiteral("%1 %2").arg(n).arg(few ? QStringLiteral("байта") : QStringLiteral("байт"));
}

// Tab leaves a date field for the next field, as everywhere else in the
// form, instead of walking its day, month, year... sections (the arrow keys
// do that).
class DateField : public QDateTimeEdit {
public:
    using QDateTimeEdit::QDateTimeEdit;

protected:
    bool focusNextPrevChild(bool next) override { return QWidget::focusNextPrevChild(next); }
};

}  // namespace

QString FieldTooltip(const layout::Field& field)
{
    QString type;
    switch (field.type) {
    case layout::FieldType::Int32: type = QStringLiteral("целое число"); break;
    case layout::FieldType::Float64: type = QStringLiteral("вещественное число"); break;
    case layout::FieldType::Text:
    case layout::FieldType::Bytes: type = QStringLiteral("текст"); break;
    }
    return QStringLiteral("Смещение %1, %2, %3").arg(field.offset).arg(ByteCount(field.width), type);
}

QWidget* MakeFieldControl(const ShownField& field, QWidget* panel)
{
    switch (ControlKindOf(field.kind)) {
    case ControlKind::Text: {
        auto* edit = new QLineEdit(panel);
        edit->setValidator(new TypingLimit(field.maxLength, edit));
        // A file dropped anywhere on the window opens it, fields included.
        edit->setAcceptDrops(false);
        return edit;
    }
    case ControlKind::List: {
        auto* list = new LockableComboBox(panel);
        for (const char* entry : field.entries)
            list->addItem(QString::fromUtf8(entry));
        list->setCurrentIndex(-1);
        // A wheel turn must not pull the focus into a list on its way.
        list->setFocusPolicy(Qt::StrongFocus);
        return list;
    }
    case ControlKind::Date: {
        auto* date = new DateField(panel);
        date->setTimeSpec(Qt::UTC);  // a naive clock: no zone, no daylight saving
        date->setDateTimeRange(EarliestDate(), LatestDate());
        date->setDisplayFormat(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
        date->setCalendarPopup(true);
        // The calendar's month and day names in Russian like the rest of the
        // window; the shown format is fixed and has digits only.
        date->setLocale(QLocale(QLocale::Russian, QLocale::Russia));
        date->setFocusPolicy(Qt::StrongFocus);
        if (auto* text = date->findChild<QLineEdit*>())
            text->setAcceptDrops(false);  // a dropped file opens, as over the text fields
        return date;
    }
    }
    return nullptr;
}

// A label whose text would run under its field is narrowed to end before it
// (only the longest label needs this, and only with a wide UI font).
void FitBeforeField(QLabel* label, int room)
{
    // A condensed face, where the font has one, may be wider than the
    // stretch asked for, so narrow step by step.
    QFont narrow = label->font();
    for (int stretch = 95; label->sizeHint().width() > room && stretch >= 60; stretch -= 5) {
        narrow.setStretch(stretch);
        label->setFont(narrow);
    }
}

}  // namespace korvane
