#pragma once

#include "ui/widgets/simple_page.h"

#include <QList>
#include <functional>

class QVBoxLayout;

namespace telvana
{

// The frame of every settings page: the translated title with a back button
// that runs the return handler, the sections stacked from the top in one
// scrolling column, and a guard: a request to leave the page that does not
// come from the return handler (the Escape or Back key, the mouse's back
// button) runs the return handler instead of leaving.
class SettingsPage : public SimplePage
{
    Q_OBJECT
public:
    SettingsPage(const QString &titleKey, const QList<QWidget *> &sections, std::function<void()> onReturn,
        QWidget *parent = nullptr);

    // A leave request from elsewhere (a system back): runs the return handler.
    void requestLeave();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    std::function<void()> m_onReturn;
};

} // namespace telvana
