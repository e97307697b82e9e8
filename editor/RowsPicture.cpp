#include "editor/RowsPicture.h"

#include "editor/ImageCopy.h"

#include <QApplication>
#include <QCursor>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QTextLayout>
#include <QtMath>

#include <algorithm>
#include <map>
#include <tuple>

namespace korvane {

namespace {

// Whether the pointer is over the widget at `rect`.
bool HoveredAt(const QWidget* picture, const QRect& rect)
{
    return picture->underMouse() && rect.contains(picture->mapFromGlobal(QCursor::pos()));
}

// The style option the widget at `rect` would start from: the picture's
// own state, but hovered only where the pointer is over that widget.
template <typename Option>
Option OptionAt(const QWidget* picture, const QRect& rect)
{
    Option option;
    option.initFrom(picture);
    option.rect = QRect(QPoint(), rect.size());
    option.state &= ~QStyle::State_MouseOver;
    if (HoveredAt(picture, rect))
        option.state |= QStyle::State_MouseOver;
    return option;
}

}  // namespace

bool RowsPicture::PaintsAsTheWidgets(const QStyle* style)
{
    // The style whose drawing of these widgets has been set beside the
    // picture's pixel for pixel; others may ask the widget itself.
    if (style->name() != QLatin1String("fusion"))
        return false;
    for (const char* kind : {"QLabel", "QLineEdit", "QComboBox", "QAbstractSpinBox", "QDateTimeEdit"})
        if (QApplication::font(kind) != QApplication::font() || QApplication::palette(kind) != QApplication::palette())
            return false;
    return true;
}

RowsPicture::RowsPicture(QWidget* panel, std::vector<Row> rows) : QWidget(panel), m_rows(std::move(rows))
{
    setObjectName(QStringLiteral("rowsPicture"));
    setGeometry(panel->rect());
}

void RowsPicture::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    // A control's look is drawn once for all the controls of its kind, size
    // and state, and copied to each (a text field's frame alone is some
    // 45,000 instructions to draw); only where a copy has the pixels drawing
    // in place gives, over the plain background every control stands on.
    const bool copies = CopiesImagesExactly(painter) && palette().window().style() == Qt::SolidPattern;
    std::map<std::tuple<ControlKind, int, int, bool>, QImage> looks;
    // Each row as its two widgets paint: the label, then the control over it,
    // each clipped to its own rectangle and starting from its own origin.
    for (const Row& row : m_rows) {
        for (const QRect& rect : {row.labelRect, row.controlRect}) {
            if (!event->rect().intersects(rect))
                continue;
            painter.save();
            painter.setClipRect(rect);
            painter.translate(rect.topLeft());
            if (rect == row.labelRect) {
                PaintLabel(painter, row);
            } else if (!copies) {
                PaintControl(painter, row);
            } else {
                QImage& look = looks[{row.kind, rect.width(), rect.height(), HoveredAt(this, rect)}];
                if (look.isNull()) {
                    look = QImage(rect.size(), QImage::Format_ARGB32_Premultiplied);
                    look.fill(palette().color(QPalette::Window));
                    QPainter inLook(&look);
                    StartAs(inLook, painter);
                    PaintControl(inLook, row);
                }
                painter.drawImage(QPoint(), look);
            }
            if (rect == row.controlRect && row.kind == ControlKind::Date)
                PaintDateText(painter, row);
            painter.restore();
        }
    }
}

void RowsPicture::PaintControl(QPainter& painter, const Row& row) const
{
    switch (row.kind) {
    case ControlKind::List: PaintList(painter, row); break;
    case ControlKind::Date: PaintDateBox(painter, row); break;
    case ControlKind::Text: PaintText(painter, row); break;
    }
}

RowsPicture::LaidOutLabel RowsPicture::LayOutLabel(const QString& text, const QFont& font, QPaintDevice* device)
{
    // One line as wide as it needs, left to right, lines on whole pixels.
    LaidOutLabel laidOut;
    laidOut.layout = std::make_shared<QTextLayout>(text, font, device);
    QTextLayout& layout = *laidOut.layout;
    QTextOption option = layout.textOption();
    option.setTextDirection(Qt::LeftToRight);
    option.setFlags(option.flags() | QTextOption::IncludeTrailingSpaces);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(0x01000000);
    line.setPosition(QPointF(0, 0));
    layout.endLayout();
    laidOut.height = line.ascent() + line.descent();
    laidOut.width = qCeil(line.naturalTextWidth());
    return laidOut;
}

// QLabel's plain text: aligned left and centred, in the window text colour.
void RowsPicture::PaintLabel(QPainter& painter, const Row& row) const
{
    const auto option = OptionAt<QStyleOption>(this, row.labelRect);
    painter.setPen(QPen(option.palette.brush(QPalette::WindowText), 1));
    const qreal top = (option.rect.height() - row.label.height) / 2;
    row.label.layout->lineAt(0).draw(&painter, QPointF(0, top));
}

// An empty read-only QLineEdit: its panel and frame, no text and no cursor.
void RowsPicture::PaintText(QPainter& painter, const Row& row) const
{
    auto option = OptionAt<QStyleOptionFrame>(this, row.controlRect);
    painter.setPen(option.palette.color(QPalette::Text));
    option.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this);
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken | QStyle::State_ReadOnly;
    option.features = QStyleOptionFrame::None;
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, this);
}

// A QComboBox with no current entry and its list closed.
void RowsPicture::PaintList(QPainter& painter, const Row& row) const
{
    auto option = OptionAt<QStyleOptionComboBox>(this, row.controlRect);
    painter.setPen(option.palette.color(QPalette::Text));
    option.editable = false;
    option.frame = true;
    option.subControls = QStyle::SC_All;
    option.activeSubControls = QStyle::SC_None;
    const int icon = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
    option.iconSize = QSize(icon, icon);
    style()->drawComplexControl(QStyle::CC_ComboBox, &option, &painter, this);
    style()->drawControl(QStyle::CE_ComboBoxLabel, &option, &painter, this);
}

}  // namespace korvane

namespace korvane {

// A QDateTimeEdit with its calendar pop-up: drawn as an editable combo box,
// and its line edit, frameless in the edit field, drawing the text as a
// QLineEdit lays out and places one line of it.
QStyleOptionComboBox RowsPicture::DateBoxOption(const Row& row) const
{
    auto combo = OptionAt<QStyleOptionComboBox>(this, row.controlRect);
    combo.editable = true;
    combo.frame = true;
    combo.subControls = QStyle::SC_ComboBoxFrame | QStyle::SC_ComboBoxEditField | QStyle::SC_ComboBoxArrow;
    combo.activeSubControls = QStyle::SC_None;
    return combo;
}

void RowsPicture::PaintDateBox(QPainter& painter, const Row& row) const
{
    const QStyleOptionComboBox combo = DateBoxOption(row);
    painter.setPen(combo.palette.color(QPalette::WindowText));
    style()->drawComplexControl(QStyle::CC_ComboBox, &combo, &painter, this);
}

void RowsPicture::PaintDateText(QPainter& painter, const Row& row) const
{
    QStyleOptionComboBox field = DateBoxOption(row);
    field.subControls = QStyle::SC_ComboBoxEditField;
    const QRect edit = style()->subControlRect(QStyle::CC_ComboBox, &field, QStyle::SC_ComboBoxEditField, this);
    painter.translate(edit.topLeft());
    const QRect contents(QPoint(), edit.size());
    painter.setClipRect(contents, Qt::IntersectClip);
    const QFontMetrics metrics = fontMetrics();
    const int height = std::max(metrics.boundingRect(row.shown).height(), metrics.height());
    const int top = contents.y() + (contents.height() - height + 1) / 2;
    QTextLayout layout(row.shown, font());
    QTextOption option = layout.textOption();
    option.setTextDirection(Qt::LeftToRight);
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    const int horizontalMargin = 2;  // QLineEdit's
    painter.setPen(palette().color(QPalette::Text));
    layout.draw(&painter, QPoint(contents.x() + horizontalMargin, top - (qRound(line.ascent()) - metrics.ascent())));
}

}  // namespace korvane
