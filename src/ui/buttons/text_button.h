#pragma once

#include <QPushButton>

namespace telvana
{

// The base of the kit's text buttons: as wide as its label needs, and at
// least the preferred width where the window leaves room. Where the layout
// gives it less, the label is shortened with an ellipsis (the whole label
// becomes the tool tip), never cut at the edges. text() stays the whole label.
class TextButton : public QPushButton
{
    Q_OBJECT
public:
    explicit TextButton(const QString &text, QWidget *parent = nullptr);

    void setPreferredWidth(int width);
    // The width that shows the whole label: the label, the icon and the inner space.
    int wholeLabelWidth() const;
    // What the button shows at its present width.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int innerSpace() const;
    QRect labelRoom() const;

    int m_preferredWidth = 0;
};

} // namespace telvana
