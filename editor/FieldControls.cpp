#include "editor/FieldControls.h"

#include "editor/LockableComboBox.h"
#include "editor/TypingLimit.h"
#include "fields/Conversions.h"

#include <QDateTimeEdit>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionSpinBox>

#include <algorithm>

namespace korvane {

namespace {

QString ByteCount(int n)
{
    // Russian plural of "байт": 4 байта, 8 байт, 12 байт, 64 байта.
    const bool few = n % 10 >= 2 && n % 10 <= 4 && (n % 100 < 12 || n % 100 > 14);
    return QStringLiteral("%1 %2").arg(n).arg(few ? QStringLiteral("байта") : QStringLiteral("байт"));
}

// The shown format with every digit as the font's widest one.
int WidestDateTextWidth(const QFontMetrics& metrics, QString text)
{
    QChar widest = QLatin1Char('0');
    for (char16_t digit = u'1'; digit <= u'9'; ++digit) {
        if (metrics.horizontalAdvance(QChar(digit)) > metrics.horizontalAdvance(widest))
            widest = QChar(digit);
    }
    for (QChar& c : text) {
        if (c.isDigit())
            c = widest;
    }
    return metrics.horizontalAdvance(text);
}

// Qt sizes a date field as a spin box, but one with a calendar pop-up is
// drawn as a combo box, whose edit field the Windows styles make narrower:
// the hint grows until the widest text fits in that field.
QSize WidenedForEditField(QSize hint, const QStyle* style, QStyleOptionComboBox option, const QWidget* widget,
                          int widestText)
{
    option.editable = true;
    option.frame = true;
    option.rect = QRect(QPoint(), hint);
    const QRect field = style->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, widget);
    // A line edit keeps 2 px on either side of its text.
    hint.rwidth() += std::max(0, widestText + 2 * 2 - field.width());
    return hint;
}

// Tab leaves a date field for the next field, as everywhere else in the
// form, instead of walking its day, month, year... sections (the arrow keys
// do that).
class DateField : public QDateTimeEdit {
public:
    using QDateTimeEdit::QDateTimeEdit;

    // Measured in the font the field really got.
    QSize sizeHint() const override
    {
        QStyleOptionComboBox option;
        option.initFrom(this);
        return WidenedForEditField(QDateTimeEdit::sizeHint(), style(), option, this,
                                   WidestDateTextWidth(lineEdit()->fontMetrics(), textFromDateTime(maximumDateTime())));
    }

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

namespace {

// Twips of the controls' heights: text and date fields, lists.
constexpr int kTextHeight = 285;
constexpr int kListHeight = 315;

QLineEdit* MakeText(const ShownField& field, QWidget* panel)
{
    auto* edit = new QLineEdit(panel);
    edit->setValidator(new TypingLimit(field.maxLength, edit));
    // A file dropped anywhere on the window opens it, fields included.
    edit->setAcceptDrops(false);
    return edit;
}

LockableComboBox* MakeList(const ShownField& field, QWidget* panel)
{
    auto* list = new LockableComboBox(panel);
    for (const char* entry : field.entries)
        list->addItem(QString::fromUtf8(entry));
    list->setCurrentIndex(-1);
    // A wheel turn must not pull the focus into a list on its way.
    list->setFocusPolicy(Qt::StrongFocus);
    return list;
}

QDateTimeEdit* MakeDate(QWidget* panel)
{
    auto* date = new DateField(panel);
    date->setTimeSpec(Qt::UTC);  // a naive clock: no zone, no daylight saving
    date->setDateTimeRange(Epoch(), LatestDate());
    date->setDisplayFormat(kDateFormat);
    date->setCalendarPopup(true);
    // The calendar's month and day names in Russian like the rest of the
    // window; the shown format is fixed and has digits only.
    date->setLocale(FieldControl::DateLocale());
    date->setFocusPolicy(Qt::StrongFocus);
    if (auto* text = date->findChild<QLineEdit*>())
        text->setAcceptDrops(false);  // a dropped file opens, as over the text fields
    return date;
}

template <typename... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
template <typename... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;  // clang 14 does not deduce it for aggregates

}  // namespace

FieldControl::FieldControl(const ShownField& field, QWidget* panel)
{
    switch (ControlKindOf(field.kind)) {
    case ControlKind::Text: m_widget = MakeText(field, panel); break;
    case ControlKind::List: m_widget = MakeList(field, panel); break;
    case ControlKind::Date: m_widget = MakeDate(panel); break;
    }
    widget()->setObjectName(QLatin1String(field.control));
    widget()->setToolTip(FieldTooltip(LayoutOf(field)));
}

QWidget* FieldControl::widget() const
{
    return std::visit(Overloaded{[](std::monostate) -> QWidget* { return nullptr; },
                                 [](auto* control) -> QWidget* { return control; }},
                      m_widget);
}

FieldValue FieldControl::Value() const
{
    return std::visit(Overloaded{[](std::monostate) { return FieldValue(); },
                                 [](QLineEdit* edit) { return FieldValue(edit->text()); },
                                 [](LockableComboBox* list) { return FieldValue(list->currentIndex()); },
                                 [](QDateTimeEdit* date) { return FieldValue(date->dateTime()); }},
                      m_widget);
}

void FieldControl::Show(const FieldValue& value)
{
    std::visit(Overloaded{[](std::monostate) {},
                          [&](QLineEdit* edit) {
                              if (const auto* text = std::get_if<QString>(&value)) {
                                  edit->findChild<TypingLimit*>()->AllowShown(text->size());
                                  edit->setText(*text);
                                  edit->setCursorPosition(0);  // a text wider than its field shows its start
                              }
                          },
                          [&](LockableComboBox* list) {
                              if (const auto* position = std::get_if<int>(&value))
                                  list->setCurrentIndex(*position);
                          },
                          [&](QDateTimeEdit* date) {
                              if (const auto* moment = std::get_if<QDateTime>(&value))
                                  date->setDateTime(*moment);
                          }},
               m_widget);
}

void FieldControl::SetLocked(bool locked)
{
    std::visit(Overloaded{[](std::monostate) {},
                          [&](QLineEdit* edit) { edit->setReadOnly(locked); },
                          [&](LockableComboBox* list) { list->SetLocked(locked); },
                          [](QDateTimeEdit*) {}},  // always editable
               m_widget);
}

int FieldControl::height() const
{
    return HeightOf(std::holds_alternative<LockableComboBox*>(m_widget) ? ControlKind::List : ControlKind::Text);
}

int FieldControl::HeightOf(ControlKind kind)
{
    return Px(kind == ControlKind::List ? kListHeight : kTextHeight);
}

int FieldControl::width(int laidOut) const
{
    if (const auto* date = std::get_if<QDateTimeEdit*>(&m_widget))
        return std::max(laidOut, (*date)->sizeHint().width());
    return laidOut;
}

int FieldControl::DateWidth(int laidOut, const QWidget* panel)
{
    // QDateTimeEdit's own hint: the wider end of its range and a space, 2 px
    // for the cursor, and what the style adds for the frame and the button.
    const QLocale locale = DateLocale();
    const QFontMetrics metrics = panel->fontMetrics();
    const QString last = locale.toString(LatestDate(), kDateFormat);
    const int text = std::max(metrics.horizontalAdvance(locale.toString(Epoch(), kDateFormat) + u' '),
                              metrics.horizontalAdvance(last + u' '))
                     + 2;
    QStyleOptionSpinBox spin;
    spin.initFrom(panel);
    spin.buttonSymbols = QAbstractSpinBox::UpDownArrows;
    spin.subControls = QStyle::SC_ComboBoxFrame | QStyle::SC_ComboBoxEditField | QStyle::SC_ComboBoxArrow;
    spin.frame = true;
    const QSize hint = panel->style()->sizeFromContents(QStyle::CT_SpinBox, &spin, QSize(text, HeightOf(ControlKind::Date)), panel);
    QStyleOptionComboBox combo;
    combo.initFrom(panel);
    return std::max(laidOut, WidenedForEditField(hint, panel->style(), combo, panel, WidestDateTextWidth(metrics, last)).width());
}

QLocale FieldControl::DateLocale()
{
    return QLocale(QLocale::Russian, QLocale::Russia);
}

bool FieldControl::takesWheel() const
{
    const QWidget* control = widget();
    if (!control || !control->hasFocus())
        return false;
    return std::visit(Overloaded{[](std::monostate) { return false; },
                                 [](QLineEdit*) { return false; },
                                 [](LockableComboBox* list) { return !list->IsLocked(); },
                                 [](QDateTimeEdit*) { return true; }},
                      m_widget);
}

void FieldControl::selectForRetyping()
{
    if (auto* const* edit = std::get_if<QLineEdit*>(&m_widget))
        (*edit)->selectAll();
}

int LabelTextWidth(const QFontMetrics& metrics, const QString& text)
{
    // A QLabel's own alignment and its room for one line.
    return metrics.boundingRect(QRect(0, 0, 2000, 2000), Qt::AlignLeft | Qt::AlignVCenter, text).width();
}

// A label whose text would run under its field is narrowed to end before it
// (only the longest label needs this, and only with a wide UI font).
void FitBeforeField(QLabel* label, int room, int width)
{
    // The widest stretch from 95 down to 60, in steps of 5, at which the text
    // fits (60 where none does): where narrowing step by step would stop,
    // since a narrower stretch never draws wider. A condensed face, where the
    // font has one, may be wider than the stretch asked for, so every guess
    // is measured; each measured stretch loads a font of its own, the costly
    // part, so the first guess is the width scaled and the walk starts there.
    QFont narrow = label->font();
    const auto fits = [&](int stretch) {
        narrow.setStretch(stretch);
        return LabelTextWidth(QFontMetrics(narrow, label), label->text()) <= room;
    };
    int stretch = std::clamp(room * 100 / std::max(width, 1) / 5 * 5, 60, 95);
    if (fits(stretch)) {
        while (stretch < 95 && fits(stretch + 5))
            stretch += 5;
    } else {
        do
            stretch -= 5;
        while (stretch > 60 && !fits(stretch));
        stretch = std::max(stretch, 60);  // the narrowest, fitting or not
    }
    narrow.setStretch(stretch);
    label->setFont(narrow);
}

namespace {

// Narrows its label at the label's first paint, before the label draws.
class NarrowWhenDrawn : public QObject {
public:
    NarrowWhenDrawn(QLabel* label, int room, int width, int leastWidth)
        : QObject(label), m_room(room), m_width(width), m_leastWidth(leastWidth)
    {
        label->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            auto* label = static_cast<QLabel*>(watched);
            label->removeEventFilter(this);
            FitBeforeField(label, m_room, m_width);
            label->resize(std::max(m_leastWidth, label->sizeHint().width()), label->height());
            deleteLater();
        }
        return false;
    }

private:
    int m_room;
    int m_width;
    int m_leastWidth;
};

}  // namespace

void FitBeforeFieldWhenDrawn(QLabel* label, int room, int width, int leastWidth)
{
    label->resize(std::max(leastWidth, room), label->height());
    new NarrowWhenDrawn(label, room, width, leastWidth);
}

}  // namespace korvane
