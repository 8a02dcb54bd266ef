#pragma once

#include "bloc/messenger/messenger_state.h"

#include <QWidget>
#include <functional>

class QLabel;
class QProgressBar;
class QFrame;
class QVBoxLayout;

namespace telvana
{

class PrimaryButton;
class SvgPicture;

// The channel picture of a dialog (40 x 40) with a red dot while the client wrote last.
class IntegrationIcon : public QWidget
{
    Q_OBJECT
public:
    IntegrationIcon(const QString &channel, bool unread, QWidget *parent = nullptr);
    bool showsUnread() const { return m_unread; }
    QString assetPath() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    SvgPicture *m_picture;
    bool m_unread;
};

// "New requests: N" and "Take a dialog", with a progress line while taking.
class TakeDialogView : public QWidget
{
    Q_OBJECT
public:
    TakeDialogView(std::function<void()> onTake, QWidget *parent = nullptr);
    void render(qint64 dialogsWithoutManager, bool isTakingDialog);
    PrimaryButton *takeButton() const { return m_take; }
    QString countText() const;
    bool showsProgress() const;

private:
    QLabel *m_count;
    PrimaryButton *m_take;
    QProgressBar *m_progress;
    QFrame *m_divider;
};

// One open dialog: channel icon, name, time of the last message and its text.
class MessengerTile : public QWidget
{
    Q_OBJECT
public:
    MessengerTile(const MessengerDialog &dialog, std::function<void()> onTap, QWidget *parent = nullptr);
    IntegrationIcon *icon() const { return m_icon; }
    QString subtitleText() const;
    QString titleText() const;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    IntegrationIcon *m_icon;
    QLabel *m_title;
    QLabel *m_subtitle;
    std::function<void()> m_onTap;
};

// The channel name the icon shows for a dialog: "sms" for an SMS dialog, else the integration.
QString messengerTileChannel(const MessengerDialog &dialog);
// The subtitle of a tile, as rich text-free parts: the green prefix and the message.
struct MessengerTileSubtitle {
    QString prefix; // "You: ", "<colleague>: " or empty
    QString message;
};
MessengerTileSubtitle messengerTileSubtitle(const MessengerDialog &dialog);

// The take-dialog bar over the open dialogs, or over the empty page.
class LoadedView : public QWidget
{
    Q_OBJECT
public:
    LoadedView(std::function<void()> onTake, std::function<void(int index)> onTap, QWidget *parent = nullptr);
    void render(const MessengerLoadedState &state);
    TakeDialogView *takeDialogView() const { return m_take; }
    QList<MessengerTile *> tiles() const { return m_tiles; }
    bool showsEmptyPage() const;

private:
    TakeDialogView *m_take;
    QWidget *m_empty;
    QWidget *m_scroll;
    QVBoxLayout *m_listLayout;
    QList<MessengerTile *> m_tiles;
    std::function<void(int)> m_onTap;
    std::optional<MessengerLoadedState> m_shown;
};

} // namespace telvana
