#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QMargins>
#include <QString>

namespace telvana::chat
{

// An icon button drawing one picture of the chat's glyph set, tinted; filled:
// on a disc of the fill colour. Its hover splash is a soft disc of radius 20.
class GlyphButton : public QAbstractButton
{
    Q_OBJECT
public:
    GlyphButton(const QString &assetPath, QColor color, int glyphSize, QMargins padding, QWidget *parent = nullptr);

    void setAsset(const QString &assetPath);
    QString asset() const { return m_asset; }
    void setColor(QColor color);
    QColor color() const { return m_color; }
    void setFill(QColor fill)
    {
        m_fill = fill;
        update();
    }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QString m_asset;
    QColor m_color;
    QColor m_fill = Qt::transparent;
    int m_glyphSize;
    QMargins m_padding;
    bool m_hover = false;
};

} // namespace telvana::chat
