/*
 * Puts the given sections into a scrolling white column inside a titled page and turns back
 * requests into calls of the return handler. Escape, the back key and the mouse's back button all
 * end in requestLeave, while other input goes on to the base page.
 */
#include "bloc/settings/settings_page.h"

#include "app/app_logs.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QScrollArea>
#include <QVBoxLayout>

namespace telvana
{

namespace
{

// The scroll area takes ownership of the column, and the column's layout makes the sections its
// children.
QWidget *sectionColumn(const QList<QWidget *> &sections)
{
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("settingsScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("settingsSections"));
    // A plain QWidget paints its palette's window colour only with this switched on.
    column->setAutoFillBackground(true);
    QPalette palette = column->palette();
    palette.setColor(QPalette::Window, Qt::white);
    column->setPalette(palette);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(16, 8, 16, 16);
    layout->setSpacing(0);
    for (QWidget *section : sections)
        layout->addWidget(section, 0, Qt::AlignTop);
    // Takes the spare height, so short pages stay packed at the top.
    layout->addStretch(1);
    scroll->setWidget(column);
    return scroll;
}

} // namespace

// The base is initialised before m_onReturn, so it gets the handler before the move empties the
// parameter.
SettingsPage::SettingsPage(
    const QString &titleKey, const QList<QWidget *> &sections, std::function<void()> onReturn, QWidget *parent)
    : SimplePage(sectionColumn(sections), titleKey, onReturn, parent)
    , m_onReturn(std::move(onReturn))
{
    // The page itself can hold the focus, so that a back key reaches it.
    setFocusPolicy(Qt::StrongFocus);
}

void SettingsPage::requestLeave()
{
    log.d(this, QStringLiteral("requestLeave"));
    if (m_onReturn)
        m_onReturn();
}

void SettingsPage::keyPressEvent(QKeyEvent *event)
{
    // Keys the focused control leaves unhandled arrive here.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back || event->matches(QKeySequence::Back)) {
        // Accepting the event and returning keeps it from the base class and from parent widgets,
        // so one key press asks to leave once.
        event->accept();
        requestLeave();
        return;
    }
    SimplePage::keyPressEvent(event);
}

void SettingsPage::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::BackButton) {
        event->accept();
        requestLeave();
        return;
    }
    SimplePage::mouseReleaseEvent(event);
}

} // namespace telvana
