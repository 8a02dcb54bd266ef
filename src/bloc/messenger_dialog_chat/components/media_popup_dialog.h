#pragma once

#include "bloc/messenger_dialog_chat/components/media_rules.h"
#include "models/attachments_type.h"

#include <QFrame>
#include <QToolButton>
#include <QVariantAnimation>
#include <functional>
#include <optional>

class QFileDialog;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace telvana
{

class QORDropRegion;

// The chosen files of a loaded dialog as the media pop-up shows them; none
// while the chat is not loaded.
struct MediaPopupState {
    QList<PickedFile> files;
    bool isFileSizeExceeded = false;
    bool operator==(const MediaPopupState &) const = default;
};

// The round remove button over a preview: black at half opacity, red at
// half opacity while the pointer is over it.
class TrashButton : public QToolButton
{
    Q_OBJECT
public:
    explicit TrashButton(std::function<void()> onTap, QWidget *parent = nullptr);
    QColor iconColor() const { return m_color; }

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void animateTo(const QColor &color);
    std::function<void()> m_onTap;
    QColor m_color;
    QVariantAnimation m_animation;
};

// The pop-up of files chosen for sending: "Selected n/10" with add and close,
// the channel's size limits (and the red line when a file was left out), the
// previews with their remove buttons, and "Send". Files dropped on it are
// handed on like those dropped on the conversation.
class MediaPopupDialog : public QFrame
{
    Q_OBJECT
public:
    struct Links {
        std::function<void()> add;
        std::function<void()> close;
        std::function<void(const QList<PickedFile> &)> send;
        std::function<void(const QList<PickedFile> &)> drop;
        std::function<void(int index)> remove;
    };

    MediaPopupDialog(MessengerIntegrations channel, Links links, QWidget *parent = nullptr);

    void render(const std::optional<MediaPopupState> &state);

    QToolButton *addButton() const { return m_add; }
    QToolButton *closeButton() const { return m_close; }
    QPushButton *sendButton() const { return m_send; }
    QString counterText() const;
    bool counterIsRed() const;
    std::optional<MediaPopupPreview> preview() const { return m_preview; }
    QList<TrashButton *> trashButtons() const { return m_trash; }
    bool showsSizeExceeded() const;
    QString limitsTooltip() const;
    QToolButton *learnMoreButton() const { return m_learnMore; }
    QORDropRegion *dropRegion() const { return m_region; }
    // The names shown in the list preview, in order.
    QList<QString> listedNames() const;
    QList<QString> listedSizes() const;

private:
    void rebuild();
    QWidget *buildPreview(const QList<PickedFile> &files);

    MessengerIntegrations m_channel;
    Links m_links;
    std::optional<MediaPopupState> m_state;
    QORDropRegion *m_region = nullptr;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_column = nullptr;
    QToolButton *m_add = nullptr;
    QToolButton *m_close = nullptr;
    QPushButton *m_send = nullptr;
    QLabel *m_counter = nullptr;
    QLabel *m_exceeded = nullptr;
    QToolButton *m_learnMore = nullptr;
    std::optional<MediaPopupPreview> m_preview;
    QList<TrashButton *> m_trash;
    QList<QString> m_names;
    QList<QString> m_sizes;
};

// The tooltip of "Learn more": the channel's limits per kind, as rich text.
QString mediaLimitsTooltipHtml(MessengerIntegrations channel);

// One source of the attach sheet: the glyph of its kind over its label; the
// glyph turns green while the pointer is over it.
class MediaSourceButton : public QToolButton
{
    Q_OBJECT
public:
    MediaSourceButton(AttachmentsType type, std::function<void(AttachmentsType)> onChosen, QWidget *parent = nullptr);
    AttachmentsType type() const { return m_type; }
    bool isHovered() const { return m_hovered; }

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void paintIcon();
    AttachmentsType m_type;
    bool m_hovered = false;
    QVariantAnimation m_animation;
};

// The attach sheet: 80 px high, the source buttons spread evenly. Choosing a
// source (or closing the sheet otherwise: none) calls `done` once.
class AttachSourceSheet : public QWidget
{
    Q_OBJECT
public:
    using Done = std::function<void(std::optional<AttachmentsType>)>;
    AttachSourceSheet(const QList<AttachmentsType> &sources, Done done, QWidget *parent = nullptr);
    ~AttachSourceSheet() override;
    QList<MediaSourceButton *> buttons() const { return m_buttons; }
    void choose(std::optional<AttachmentsType> source);

private:
    Done m_done;
    QList<MediaSourceButton *> m_buttons;
    bool m_finished = false;
};

// Opens the attach sheet over `host` with the sources "file" and "Templates".
AttachSourceSheet *showAttachSourceSheet(QWidget *host, AttachSourceSheet::Done done);

// The system's file dialog for the channel: several files, filtered by the
// channel's extensions, titled with its limits. `done` gets the picked files
// (by path; nothing is read) or an empty list.
QFileDialog *pickFilesForChannel(
    QWidget *host, MessengerIntegrations channel, std::function<void(const QList<PickedFile> &)> done);

} // namespace telvana
