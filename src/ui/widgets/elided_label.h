#pragma once

#include <QLabel>

namespace telvana
{

// A one-line label that never asks for the width of its whole text: where the
// text does not fit, it is shortened with an ellipsis at the label's edge (at
// the end unless told otherwise) and the whole text becomes its tool tip.
// text() stays the whole text. Plain text only.
class ElidedLabel : public QLabel
{
    Q_OBJECT
public:
    explicit ElidedLabel(const QString &text = {}, QWidget *parent = nullptr);

    void setElideMode(Qt::TextElideMode mode);
    Qt::TextElideMode elideMode() const { return m_mode; }
    // What the label shows at its present width.
    QString shownText() const;
    bool isElided() const { return shownText() != text(); }

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void updateToolTip();

    Qt::TextElideMode m_mode = Qt::ElideRight;
    bool m_ownToolTip = false;
};

} // namespace telvana
