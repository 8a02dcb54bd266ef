#pragma once

#include <QVariantAnimation>
#include <QWidget>
#include <functional>

class QGraphicsOpacityEffect;

namespace telvana
{

// A row of the expandable lists: a header (leading view, title with the
// subtitle under it, trailing view) that calls the tap action, a thin line,
// and the body, revealed and faded in over 300 ms while expanded. The open
// state belongs to the list; the tile only animates to the flag it is given.
class SliverExpandableTile : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kDurationMs = 300;

    SliverExpandableTile(QWidget *leading, QWidget *trailing, QWidget *title, QWidget *subtitle, QWidget *body,
        bool expanded, std::function<void()> onTap, double cornerRadius = 8, QWidget *parent = nullptr);

    // Animates open (true) or closed (false); an unchanged flag does nothing.
    void setExpanded(bool expanded);
    bool isExpanded() const { return m_expanded; }
    QWidget *header() const { return m_header; }
    QWidget *body() const { return m_body; }
    const QVariantAnimation &controller() const { return m_controller; }
    // The controller's position, 0 (closed) to 1 (open).
    double progress() const { return m_progress; }
    // The reveal (ease-in-out cubic over the whole run) and the fade (the same
    // curve over 30 % to 100 % of the run) at a controller position.
    static double revealAt(double t);
    static double fadeAt(double t);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void apply(double t);

    QWidget *m_header;
    QWidget *m_bodyBox;
    QWidget *m_body;
    QGraphicsOpacityEffect *m_fade;
    std::function<void()> m_onTap;
    double m_radius;
    bool m_expanded;
    double m_progress;
    QVariantAnimation m_controller;
};

} // namespace telvana
