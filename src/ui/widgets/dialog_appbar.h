#pragma once

#include <QList>
#include <QVariantAnimation>
#include <QWidget>

class QToolButton;

namespace telvana
{

// The top bar of the dialog chats: white, 56 high plus the expanded height
// while expanded; a 34-wide leading area (the back button when the page can
// be closed), the title view, the actions at the end, and the lower view in a
// box whose height animates over 300 ms to the expanded height or to 0.
class DialogAppBar : public QWidget
{
    Q_OBJECT
public:
    DialogAppBar(const QList<QWidget *> &actions, QWidget *lowerView, bool expanded, QWidget *titleView,
        double expandedHeight = 35, QWidget *parent = nullptr);

    void setExpanded(bool expanded);
    bool isExpanded() const { return m_expanded; }
    // 56, plus the expanded height while expanded.
    double preferredHeight() const { return 56 + (m_expanded ? m_expandedHeight : 0); }
    double lowerBoxHeight() const { return m_lowerHeight; }
    const QVariantAnimation &animation() const { return m_animation; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void layoutLower();

    QWidget *m_bar;
    QToolButton *m_back;
    QWidget *m_lower;
    QWidget *m_lowerBox;
    bool m_expanded;
    double m_expandedHeight;
    double m_lowerHeight;
    QVariantAnimation m_animation;
};

} // namespace telvana
