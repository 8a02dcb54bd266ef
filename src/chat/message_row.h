#pragma once

#include "chat/chat_options.h"
#include "chat/chat_rules.h"
#include "chat/parsed_text.h"

#include <QFont>
#include <QList>
#include <QLocale>
#include <QRect>
#include <QSize>
#include <QString>

class QPainter;

namespace telvana::chat
{

class ChatImages;

// One media tile of a row and what it shows.
struct MediaTile {
    int mediaIndex = 0;
    QRect rect;
    MediaContent content = MediaContent::fileRow;
    bool remoteFailed = false; // a network picture that could not be fetched: its link shows as text
    bool remoteLoading = false;
};

// Where everything of one row lies, in the row's own coordinates.
struct RowGeometry {
    int width = 0;
    int height = 0;
    RowContext context;
    bool separator = false;
    QRect separatorRect;
    QString separatorText;
    bool autoclosed = false;
    QRect noticeRect;
    QRect nameRect;
    QRect avatarRect;
    bool avatarVisible = false;
    QList<MediaTile> tiles;
    QRect bubbleRect;
    QRect textRect;
    QRect timeRect;
    QList<TextMatch> links;
};

// A selected part of a message's text: [start, start + length).
struct TextSelection {
    int start = 0;
    int length = 0;
    bool isEmpty() const { return length <= 0; }
};

// What the rows need of the surroundings.
struct RowEnvironment {
    int width = 0; // the list's width
    int windowWidth = 0; // the window's width, for the bubble and tile bounds
    int windowHeight = 0;
    QDateTime now; // for the separator texts
    QString currentUserId;
    QLocale locale; // month and weekday names of the separators
};

// Lays out and paints message rows: separator, name, media tiles, bubble
// with links and time, the auto-closed notice.
class MessageRowRenderer
{
public:
    MessageRowRenderer(const MessageOptions &options, ChatImages *images);

    const MessageOptions &options() const { return m_options; }
    void setOptions(const MessageOptions &options) { m_options = options; }

    RowGeometry layout(const QList<ChatMessage> &messages, int index, const RowEnvironment &env) const;
    // A quick guess of a row's height, for rows that have not been laid out yet.
    int estimateHeight(const QList<ChatMessage> &messages, int index, const RowEnvironment &env) const;
    // Paints the row with its top-left corner at origin.
    void paint(QPainter *painter, QPoint origin, const QList<ChatMessage> &messages, int index,
        const RowGeometry &geometry, qreal dpr, int animationStep, TextSelection selection = {}) const;

    // The link under a point of the row, if any.
    const TextMatch *linkAt(const ChatMessage &message, const RowGeometry &geometry, QPoint point) const;
    // The text position nearest a point of the row, for selecting: before the
    // first character above the text, after the last below it; -1 for a row
    // without a text bubble.
    int textPositionAt(const ChatMessage &message, const RowGeometry &geometry, QPoint point) const;
    // The media tile under a point of the row (its index in the message's media), or -1.
    int mediaAt(const RowGeometry &geometry, QPoint point) const;

    QFont textFont() const;
    QFont timeFont() const;
    QFont separatorFont() const;
    QFont nameFont() const;
    QFont fileNameFont() const;
    QFont statusFont() const;

    static constexpr int sideGap = 10;
    static constexpr int glyphDisc = 40;

private:
    QSize fileRowContentSize(const QString &fileName, const QString &line, const QString &caption, int maxWidth) const;
    QSize textSize(const QString &text, int maxWidth) const;
    void paintTile(QPainter *painter, const ChatMessage &message, const ChatMedia &media, const MediaTile &tile,
        bool own, qreal dpr, int animationStep) const;
    void paintFileRow(QPainter *painter, QRect rect, const ChatMessage &message, const ChatMedia &media, bool own,
        MediaContent content, bool remoteFailed, qreal dpr, int animationStep) const;
    BubbleDecoration decorationFor(const ChatMessage &message, const RowContext &context) const;

    MessageOptions m_options;
    ChatImages *m_images;
};

// Paints a glyph of the icon set on a disc, with an optional progress ring.
void paintGlyphDisc(QPainter *painter, QRect disc, const MediaGlyph &glyph, qreal dpr, int animationStep);

} // namespace telvana::chat
