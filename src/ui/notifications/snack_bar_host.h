#pragma once

#include "ui/notifications/snack_bar.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

class QLabel;
class QPushButton;
class QToolButton;

namespace telvana
{

// The window's place for snack bars: at most one is visible, a new one
// replaces the old, each hides itself when its display time runs out.
class SnackBarHost : public QWidget
{
    Q_OBJECT
public:
    explicit SnackBarHost(QWidget *parent = nullptr);

    // The host that serves a view: its navigator's, else one in its window.
    static SnackBarHost *of(const QWidget *context);

    void showSnackBar(const SnackBar &bar);
    void hideCurrentSnackBar();

    bool isShowing() const { return m_current.has_value(); }
    const std::optional<SnackBar> &current() const { return m_current; }
    // The running hide timer; inactive when none runs (no bar, or no time limit
    // beyond what a timer can hold).
    const QTimer &hideTimer() const { return m_timer; }
    QLabel *messageLabel() const { return m_label; }
    QPushButton *actionButton() const { return m_action; }
    QToolButton *closeButton() const { return m_close; }

    QSize sizeHint() const override;

Q_SIGNALS:
    void changed();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<SnackBar> m_current;
    QTimer m_timer;
    QLabel *m_label;
    QPushButton *m_action;
    QToolButton *m_close;
};

} // namespace telvana
