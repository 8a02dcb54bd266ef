#pragma once

#include "models/chat_message.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>
#include <optional>

// The display rules of the message list, as pure functions.
namespace telvana::chat
{

// Whether a date separator stands between an older message and a newer one:
// always above the oldest message (no older one), else when the two local
// calendar dates differ.
bool shouldShowDateSeparator(const ChatMessage *older, const ChatMessage &newer);

// The week of the year: floor((day of year - weekday + 10) / 7), Monday = 1.
int weekOfYear(const QDate &date);

// The separator text for a time, compared with now (both local):
// "dd MMM yyyy, HH:mm" another year, "dd MMM HH:mm" another month or week,
// "HH:mm" the same day, "E HH:mm" another day of the same week.
QString formatDateSeparator(const QDateTime &time, const QDateTime &now, const QLocale &locale = QLocale());

// A message's time under its bubble, in local time.
QString formatMessageTime(const ChatMessage &message);

// What a row knows of its neighbours. Index 0 is the newest message.
struct RowContext {
    const ChatMessage *previous = nullptr; // the older neighbour
    const ChatMessage *next = nullptr; // the newer neighbour
    bool own = false;
    bool previousSameAuthor = false;
    bool nextSameAuthor = false;
    bool afterSeparator = false; // a separator stands above this row
    bool beforeSeparator = false; // a separator stands above the newer row
};
RowContext rowContext(const QList<ChatMessage> &messages, int index, const QString &currentUserId);

// The top margin of a row: 0 after a separator, 2 under the same author, else 15.
int rowTopMargin(const RowContext &context);

// Corner radii of a bubble: top-left, top-right, bottom-left, bottom-right.
struct BubbleCorners {
    double topLeft = 0, topRight = 0, bottomLeft = 0, bottomRight = 0;
    bool operator==(const BubbleCorners &) const = default;
};
// The default decoration: corners towards a neighbour of the same author are square.
BubbleCorners defaultBubbleCorners(const RowContext &context, double radius);

// What a media tile shows, first match wins.
enum class MediaContent { error, processing, fileRow, missingPicture, lottie, videoFileRow, picture };
MediaContent mediaContent(const ChatMedia &media);

// The glyph on a media tile.
struct MediaGlyph {
    char16_t codePoint = 0;
    QColor color;
    QColor disc;
    bool ring = false;
    std::optional<double> value; // ring value; absent: indeterminate
    bool operator==(const MediaGlyph &) const = default;
};
MediaGlyph mediaGlyph(const ChatMedia &media);
// The glyph of a file-like row: the failed and processing glyphs for those
// rows, the image glyph for a picture that could not be loaded, else the
// media's glyph (a video/webm image is an image to it).
MediaGlyph fileRowGlyph(const ChatMedia &media, MediaContent content, bool remoteFailed);

// The glyph of a picked file's badge, by its media kind.
char16_t fileKindGlyph(MediaType kind);

} // namespace telvana::chat
