/*
 * Sizes and paints a push button whose label is shortened when the layout gives it too little
 * room. The size hints add the label's width to the space the style takes around it. Painting asks
 * the style for the contents rectangle at the real size and elides the label to fit. The shortened
 * label lives only in the style option of one paint, so the stored text stays whole.
 */
#include "ui/buttons/text_button.h"

#include <QStyleOptionButton>
#include <QStylePainter>

namespace telvana
{

namespace
{
// A shortened label keeps at least this many letters before its ellipsis.
constexpr int kShortestLabel = 3;
} // namespace

TextButton::TextButton(const QString &text, QWidget *parent)
    : QPushButton(text, parent)
{
    // The gallery's layout check measures what the button paints.
    setProperty("telvanaElides", true);
    // A layout may give it less than its label (never less than its minimum).
    setSizePolicy(QSizePolicy::Preferred, sizePolicy().verticalPolicy());
}

void TextButton::setPreferredWidth(int width)
{
    m_preferredWidth = width;
    // The size hint reads the preferred width, so the layout has to be told to ask for it again.
    updateGeometry();
}

int TextButton::innerSpace() const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    // Measured on a mock rectangle, so the result doesn't depend on the button's present width:
    // contents 976 wide would mean 1000 - 976 = 24 of inner space.
    option.rect = QRect(0, 0, 1000, qMax(height(), 48));
    const QRect contents = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    return option.rect.width() - contents.width();
}

int TextButton::wholeLabelWidth() const
{
    int label = fontMetrics().horizontalAdvance(text()) + 4;
    if (!icon().isNull())
        label += iconSize().width() + 4;
    return label + innerSpace();
}

QSize TextButton::sizeHint() const
{
    const int height = qMax(QPushButton::sizeHint().height(), minimumHeight());
    return QSize(qMax(m_preferredWidth, wholeLabelWidth()), qMin(height, maximumHeight()));
}

QSize TextButton::minimumSizeHint() const
{
    // "OK" with an ellipsis is wider than "OK" alone; the qMin below then takes the whole label's
    // width instead.
    const QString shortest = text().left(kShortestLabel) + QChar(0x2026);
    const int shortWidth = fontMetrics().horizontalAdvance(shortest) + 4 + innerSpace();
    return QSize(qMin(wholeLabelWidth(), shortWidth), qMax(QPushButton::minimumSizeHint().height(), minimumHeight()));
}

QRect TextButton::labelRoom() const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    QRect room = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    if (!icon().isNull())
        room.setWidth(room.width() - iconSize().width() - 4);
    return room;
}

QString TextButton::shownText() const
{
    return fontMetrics().elidedText(text(), Qt::ElideRight, labelRoom().width());
}

void TextButton::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text = shownText();
    const bool elided = option.text != text();
    // The tool tip changes only when its state differs from the label's. A tool tip set elsewhere
    // stays while the label fits, and is replaced once the label is shortened.
    if (elided != (toolTip() == text()) && (elided || toolTip() == text()))
        setToolTip(elided ? text() : QString());
    painter.drawControl(QStyle::CE_PushButton, option);
}

} // namespace telvana
