/*
 * Decides how rows of the message list look: separators, time texts, spacing, bubble corners and
 * media tiles. rowContext gathers the facts about a row's neighbours, and the margin and corner
 * rules work from that result alone. For media, mediaContent picks the kind of tile; fileRowGlyph
 * takes that kind and falls back to mediaGlyph.
 */
#include "chat/chat_rules.h"

#include "chat/chat_style.h"
#include "services/helpers/date_time_helper.h"

#include <cmath>

namespace telvana::chat
{

bool shouldShowDateSeparator(const ChatMessage *older, const ChatMessage &newer)
{
    if (!older)
        return true;
    const QDate a = older->localDate();
    const QDate b = newer.localDate();
    // Calendar days count, not elapsed hours: 23:59 and 00:01 two minutes later are separated. The
    // absolute value also covers a newer message with an earlier date.
    return std::abs(a.daysTo(b)) >= 1;
}

// The result is not carried into the neighbouring year: a Sunday on day 1 gives (1 - 7 + 10) / 7,
// rounded down to 0.
int weekOfYear(const QDate &date)
{
    return int(std::floor((date.dayOfYear() - date.dayOfWeek() + 10) / 7.0));
}

// The year is tested first because months and week numbers recur in each year. If today is
// Thursday, day 137, its week is floor(143 / 7) = 20; the Sunday before, day 133, gives floor(136
// / 7) = 19 and so gets day and month.
QString formatDateSeparator(const QDateTime &time, const QDateTime &now, const QLocale &locale)
{
    const QDate day = time.date();
    const QDate today = now.date();
    if (day.year() != today.year())
        return DateTimeHelper::formatDayTime(time, locale);
    if (day.month() != today.month())
        return DateTimeHelper::formatDayMonthTime(time, locale);
    if (weekOfYear(day) != weekOfYear(today))
        return DateTimeHelper::formatDayMonthTime(time, locale);
    // Year and month are equal by now, so the day of the month is enough.
    if (day.day() == today.day())
        return DateTimeHelper::formatTime(time);
    return DateTimeHelper::formatWeekdayTime(time, locale);
}

QString formatMessageTime(const ChatMessage &message)
{
    return DateTimeHelper::formatTime(message.localCreatedAt());
}

// The index must be valid. The neighbour pointers refer into `messages`, so the context must not
// outlive the list or a change to it.
RowContext rowContext(const QList<ChatMessage> &messages, int index, const QString &currentUserId)
{
    RowContext context;
    const ChatMessage &message = messages.at(index);
    if (index + 1 < messages.size())
        context.previous = &messages.at(index + 1);
    if (index > 0)
        context.next = &messages.at(index - 1);
    context.own = message.userId() == currentUserId;
    context.previousSameAuthor = context.previous && context.previous->userId() == message.userId();
    context.nextSameAuthor = context.next && context.next->userId() == message.userId();
    context.afterSeparator = shouldShowDateSeparator(context.previous, message);
    context.beforeSeparator = context.next ? shouldShowDateSeparator(&message, *context.next) : false;
    return context;
}

// The oldest row always has a separator above it, so 15 is left for a change of author within one
// day.
int rowTopMargin(const RowContext &context)
{
    if (context.afterSeparator)
        return 0;
    return context.previousSameAuthor ? 2 : 15;
}

// Own bubbles square off on the right, others on the left. With radius 18, an own message between
// two own messages of the same day gets 18, 0, 18, 0; a separator keeps the corners facing it
// round.
BubbleCorners defaultBubbleCorners(const RowContext &c, double radius)
{
    BubbleCorners corners { radius, radius, radius, radius };
    if (!c.own && c.previousSameAuthor && !c.afterSeparator)
        corners.topLeft = 0;
    if (c.own && c.previousSameAuthor && !c.afterSeparator)
        corners.topRight = 0;
    if (!c.own && c.nextSameAuthor && !c.beforeSeparator)
        corners.bottomLeft = 0;
    if (c.own && c.nextSameAuthor && !c.beforeSeparator)
        corners.bottomRight = 0;
    return corners;
}

// The order matters: a failed image without a URL shows the error, not the missing picture, and a
// Lottie is recognised before the MIME type is looked at.
MediaContent mediaContent(const ChatMedia &media)
{
    if (media.error)
        return MediaContent::error;
    if (media.isProcessing)
        return MediaContent::processing;
    if (media.type != MediaType::image)
        return MediaContent::fileRow;
    if (!media.url)
        return MediaContent::missingPicture;
    if (media.isLottie)
        return MediaContent::lottie;
    if (media.mimeType && media.mimeType->kind == MediaType::video && media.mimeType->subtype == u"webm")
        return MediaContent::videoFileRow;
    if (media.isRenderImage())
        return MediaContent::picture;
    return MediaContent::fileRow;
}

char16_t fileKindGlyph(MediaType kind)
{
    switch (kind) {
    case MediaType::image:
        return glyph::imageFile;
    case MediaType::audio:
        return glyph::audioFile;
    case MediaType::video:
        return glyph::videoFile;
    case MediaType::text:
    case MediaType::file:
        break;
    }
    return glyph::otherFile;
}

// Uploading wins over a pending download, and only the upload glyph carries a ring here.
MediaGlyph mediaGlyph(const ChatMedia &media)
{
    const QColor black(Qt::black);
    const QColor white(Qt::white);
    if (media.isUploading)
        return { glyph::transfer, QColor::fromRgba(uploadGlyph), blackAlpha(0.5), true, media.progress };
    if (media.needsDownload)
        return { glyph::downloadAvailable, white, blackAlpha(0.5), false, std::nullopt };
    switch (media.type) {
    case MediaType::image:
    case MediaType::audio:
    case MediaType::video:
        return { fileKindGlyph(media.type), black, white, false, std::nullopt };
    case MediaType::text:
    case MediaType::file:
        break;
    }
    // For text and file media the MIME kind chooses the glyph, so a file with an audio type gets
    // the audio glyph; without a MIME type it gets the general one.
    const MediaType kind = media.mimeType ? media.mimeType->kind : MediaType::file;
    return { fileKindGlyph(kind), black, white, false, std::nullopt };
}

// The tile's error or processing state comes before everything in the media itself, even a running
// upload. The processing ring has no value, so it shows no measured progress.
MediaGlyph fileRowGlyph(const ChatMedia &media, MediaContent content, bool remoteFailed)
{
    if (content == MediaContent::error)
        return { glyph::failed, QColor::fromRgba(errorRed), blackAlpha(0.5), false, std::nullopt };
    if (content == MediaContent::processing)
        return { glyph::processing, Qt::white, blackAlpha(0.5), true, std::nullopt };
    if (remoteFailed)
        return { glyph::imageFile, Qt::black, Qt::white, false, std::nullopt };
    return mediaGlyph(media);
}

} // namespace telvana::chat
