#pragma once

#include <QAbstractButton>
#include <QColor>
#include <functional>
#include <optional>

namespace telvana
{

// A round button without elevation: a filled circle in the background colour
// inside a box of the given size, the icon (an asset path) centred at the icon
// size in the icon colour. Base of the telephone and power-dialer buttons.
class RoundIconButton : public QAbstractButton
{
    Q_OBJECT
public:
    RoundIconButton(std::function<void()> onPressed, const QString &iconPath, std::optional<QColor> iconColor,
        const QColor &backgroundColor, double iconSize, double padding, double height, double width,
        QWidget *parent = nullptr);

    QString iconPath() const { return m_iconPath; }
    std::optional<QColor> iconColor() const { return m_iconColor; }
    QColor backgroundColor() const { return m_background; }
    double iconSizeValue() const { return m_iconSize; }
    // The colour of the pressed highlight (none by default).
    void setPressedColor(const QColor &color) { m_pressed = color; }
    // The icon's width when it differs from its height.
    void setIconWidth(double width) { m_iconWidth = width; }
    // A new box (the display-scaled kinds follow the window's width).
    void setBox(double width, double height);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::function<void()> m_onPressed;
    QString m_iconPath;
    std::optional<QColor> m_iconColor;
    QColor m_background;
    QColor m_pressed;
    double m_iconSize;
    std::optional<double> m_iconWidth;
    double m_padding;
    QSizeF m_box;
};

} // namespace telvana
