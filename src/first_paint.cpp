#include "first_paint.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace telvana
{

namespace
{

// Watches the paint events of the whole application for `widget` or one
// inside it; lives as a child of the widget, so it goes with it.
class FirstPaintWaiter : public QObject
{
public:
    FirstPaintWaiter(QWidget &widget, std::function<void()> work, std::chrono::milliseconds latest)
        : QObject(&widget)
        , m_widget(&widget)
        , m_work(std::move(work))
    {
        QCoreApplication::instance()->installEventFilter(this);
        m_latest.setSingleShot(true);
        connect(&m_latest, &QTimer::timeout, this, &FirstPaintWaiter::run);
        m_latest.start(latest);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!m_painted && event->type() == QEvent::Paint && watched->isWidgetType()
            && (watched == m_widget || m_widget->isAncestorOf(static_cast<QWidget *>(watched)))) {
            m_painted = true;
            QCoreApplication::instance()->removeEventFilter(this);
            // The frame is being painted: the work follows once it is done.
            QTimer::singleShot(0, this, &FirstPaintWaiter::run);
        }
        return false;
    }

private:
    void run()
    {
        if (!m_work)
            return;
        QCoreApplication::instance()->removeEventFilter(this);
        m_latest.stop();
        auto work = std::move(m_work);
        m_work = nullptr;
        deleteLater();
        work();
    }

    QWidget *m_widget;
    std::function<void()> m_work;
    QTimer m_latest;
    bool m_painted = false;
};

} // namespace

void afterFirstPaint(QWidget &widget, std::function<void()> work, std::chrono::milliseconds latest)
{
    new FirstPaintWaiter(widget, std::move(work), latest);
}

} // namespace telvana
