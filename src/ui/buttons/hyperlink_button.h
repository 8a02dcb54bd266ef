#pragma once

#include <QColor>
#include <QWidget>

namespace telvana
{

// A one-line link: the text cut with an ellipsis when too long, underlined
// except while the pointer is over it; the tooltip is the address; a click
// opens the address with the URL opener.
class HyperlinkButton : public QWidget
{
    Q_OBJECT
public:
    HyperlinkButton(
        const QString &text, const QString &address, const QColor &color, double fontSize, QWidget *parent = nullptr);

    bool isHovered() const { return m_hovered; }
    QString address() const { return m_address; }
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QFont currentFont() const;

    QString m_text;
    QString m_address;
    QColor m_color;
    bool m_hovered = false;
};

} // namespace telvana
