#pragma once

#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QWidget>
#include <functional>

namespace telvana
{

// The application's one window as the display-scaled sizes see it: which
// window it is, and a signal whenever its size changes, so that kit views
// re-apply their sizes when the user resizes the window.
class DisplayMetrics : public QObject
{
    Q_OBJECT
public:
    static DisplayMetrics &instance();

    void setWindow(QWidget *window);
    QWidget *window() const { return m_window; }

Q_SIGNALS:
    void sizeChanged(QSizeF size);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    DisplayMetrics() = default;
    QPointer<QWidget> m_window;
};

// Runs apply now and again after every change of the window's size, for as
// long as the context object lives.
void followDisplaySize(QObject *context, std::function<void()> apply);

} // namespace telvana
