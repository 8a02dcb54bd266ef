#include "chat/message_row.h"

#include "chat/chat_images.h"
#include "chat/chat_style.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <cmath>

namespace telvana::chat
{

namespace
{

// Sizes are in pixels rather than points, so text keeps its proportion to the pixel constants
// below whatever the screen's logical DPI is.
QFont pixelFont(int pixels, QFont::Weight weight = QFont::Normal)
{
    QFont font(QStringLiteral("Roboto"));
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

// Line breaks of a message become line separators, so that offsets of links stay valid.
QString layoutText(const QString &text)
{
    QString copy = text;
    // QTextLayout breaks a line at LineSeparator but not at a plain '\n'. One character replaces
    // one character, so in "a\nb" the b stays at offset 2.
    copy.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return copy;
}

// Breaks the text into lines no wider than width, stacks them from y = 0 and returns the total
// height. Every text measured, painted or hit tested goes through here, so a change to the
// wrapping reaches all of them alike.
qreal buildLayout(QTextLayout &layout, qreal width)
{
    QTextOption option;
    // Words stay whole where they can, but one longer than the line, such as a long URL, is broken
    // inside rather than running out of the bubble.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    qreal y = 0;
    for (;;) {
        // createLine() hands back an invalid line once the text is used up, which is what ends the
        // loop. The width has to be set before height() is read, because setting it is what fills
        // the line with text.
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return y;
}

// Distances in pixels. Several are used both when a row is measured and when it is drawn, so a
// number written out in only one of the two places would shift the drawing against its rectangles.
constexpr int separatorPadding = 5;
constexpr int kAnimationStepMs = 80; // the message list's animation timer
constexpr int tileSpacing = 5;
constexpr int tileTopMargin = 5;
constexpr int tileRadius = 8;
constexpr int fileRowGap = 8;
constexpr int lineGap = 4;
constexpr int sizeStatusGap = 10;
constexpr int noticeGlyph = 18;
constexpr int noticeGap = 5;
constexpr int timeGap = 5;
constexpr int avatarSize = 35;

// The size part of the line under a file name. An empty result means there is no second line at
// all, and then the caption is neither measured nor drawn. Outside the error and processing states
// both labels are needed: a size of "2 MB" without a status text shows nothing.
QString fileRowSecondLine(const ChatMedia &media, MediaContent content)
{
    if (content == MediaContent::error)
        return QStringLiteral("...");
    if (content == MediaContent::processing)
        return media.sizeLabel.value_or(QStringLiteral("..."));
    if (media.sizeLabel && media.statusText)
        return *media.sizeLabel;
    return {};
}

// The status part, placed to the right of the size. Its last case tests the same condition as
// fileRowSecondLine, so the two parts appear or disappear together.
QString fileRowCaption(const ChatMedia &media, MediaContent content)
{
    if (content == MediaContent::error)
        return media.statusText.value_or(QStringLiteral("Error"));
    if (content == MediaContent::processing)
        return media.statusText.value_or(QStringLiteral("Processing..."));
    if (media.sizeLabel && media.statusText)
        return *media.statusText;
    return {};
}

// Decides between file row and picture for both layout() and paintTile(), so a tile is drawn in
// the form it was measured for. remoteFailed needs its own test because such a tile keeps the
// content value picture.
bool isFileLike(const MediaTile &tile)
{
    return tile.remoteFailed || tile.content == MediaContent::error || tile.content == MediaContent::processing
        || tile.content == MediaContent::fileRow || tile.content == MediaContent::videoFileRow;
}

} // namespace

// images may be null: a lone picture then takes the 200 x 150 placeholder size and is painted as a
// flat fill, and a sticker becomes a file row.
MessageRowRenderer::MessageRowRenderer(const MessageOptions &options, ChatImages *images)
    : m_options(options)
    , m_images(images)
{
}

// Measuring and painting both fetch their fonts from these methods. A size changed here therefore
// moves the rectangles and the drawn text together, and for this font the click positions too.
QFont MessageRowRenderer::textFont() const
{
    return pixelFont(15);
}
QFont MessageRowRenderer::timeFont() const
{
    return pixelFont(10);
}
QFont MessageRowRenderer::separatorFont() const
{
    return pixelFont(13);
}
QFont MessageRowRenderer::nameFont() const
{
    return pixelFont(10);
}
QFont MessageRowRenderer::fileNameFont() const
{
    return pixelFont(14);
}
QFont MessageRowRenderer::statusFont() const
{
    return pixelFont(12);
}

// The width returned is that of the widest line, not maxWidth, which lets a bubble shrink around
// short text. Lines of 80.2 and 120.4 pixels under a limit of 200 give 121; rounding up keeps the
// last word from wrapping when the text is laid out again at the returned width.
QSize MessageRowRenderer::textSize(const QString &text, int maxWidth) const
{
    QTextLayout layout(layoutText(text), textFont());
    const qreal height = buildLayout(layout, qMax(1, maxWidth));
    qreal width = 0;
    for (int i = 0; i < layout.lineCount(); ++i)
        width = qMax(width, layout.lineAt(i).naturalTextWidth());
    return { qMin(maxWidth, int(std::ceil(width))), int(std::ceil(height)) };
}

// The size of a file row without its padding: the disc, a gap, then the name above the optional
// size and caption line. Text that does not fit in maxWidth is not wrapped; the width is capped
// here and paintFileRow shortens the name and the caption.
QSize MessageRowRenderer::fileRowContentSize(
    const QString &fileName, const QString &line, const QString &caption, int maxWidth) const
{
    const QFontMetrics nameMetrics(fileNameFont());
    const QFontMetrics statusMetrics(statusFont());
    int textWidth = nameMetrics.horizontalAdvance(fileName);
    int textHeight = nameMetrics.height();
    if (!line.isEmpty()) {
        int lineWidth = statusMetrics.horizontalAdvance(line);
        if (!caption.isEmpty())
            lineWidth += sizeStatusGap + statusMetrics.horizontalAdvance(caption);
        textWidth = qMax(textWidth, lineWidth);
        textHeight += lineGap + statusMetrics.height();
    }
    // A pixel of room against rounding, so that nothing fitting is cut.
    const int width = qMin(maxWidth, glyphDisc + fileRowGap + textWidth + 2);
    return { width, qMax(glyphDisc, textHeight) };
}

// Builds the row from top to bottom with y as the running edge: separator or top margin, author
// name, media tiles, text bubble, and last the avatar, which needs the final y. Parts that do not
// occur keep their default rectangles, which paint() tests with isValid(). The index must be
// valid, and the messages run from newest to oldest.
RowGeometry MessageRowRenderer::layout(const QList<ChatMessage> &messages, int index, const RowEnvironment &env) const
{
    RowGeometry g;
    g.width = env.width;
    const ChatMessage &message = messages.at(index);
    g.context = rowContext(messages, index, env.currentUserId);
    const RowContext &c = g.context;
    const QMargins pad = m_options.bubblePadding;
    const double factor = m_options.maxBubbleWidthFactor.value_or(0.7);
    // Bubble and tile widths follow the window, not the list alone. Without window sizes the row's
    // width and a height of 600 stand in.
    const int windowWidth = env.windowWidth > 0 ? env.windowWidth : env.width;
    const int windowHeight = env.windowHeight > 0 ? env.windowHeight : 600;
    const QFontMetrics separatorMetrics(separatorFont());
    // The separator takes three text lines plus padding, with its text centred in them: a line
    // spacing of 15 gives 10 + 45 = 55 pixels.
    const int separatorHeight = separatorPadding * 2 + separatorMetrics.lineSpacing() * 3;
    const QDateTime shown = message.localCreatedAt();
    int y = 0;

    // An autoclosed message is a centred notice that brings its own date separator, whatever its
    // neighbours are. The early return leaves out name, tiles, bubble and avatar, so
    // textPositionAt() answers -1 for such a row and linkAt() finds nothing.
    if (message.isAutoclosed()) {
        y += 1;
        g.separator = true;
        g.separatorRect = QRect(0, y, env.width, separatorHeight);
        g.separatorText = formatDateSeparator(shown, env.now, env.locale);
        y += separatorHeight;
        g.autoclosed = true;
        const int maxWidth = qMin(int(windowWidth * factor), env.width);
        const int textMax = qMax(1, maxWidth - pad.left() - pad.right() - noticeGlyph - noticeGap);
        const QSize text = textSize(message.text, textMax);
        const int w = noticeGlyph + noticeGap + text.width() + pad.left() + pad.right();
        const int h = qMax(noticeGlyph, text.height()) + pad.top() + pad.bottom();
        g.noticeRect = QRect((env.width - w) / 2, y, w, h);
        y += h;
        g.height = y;
        return g;
    }

    // The separator takes the place of the top margin; the two are never added up.
    if (c.afterSeparator) {
        g.separator = true;
        g.separatorRect = QRect(0, y, env.width, separatorHeight);
        g.separatorText = formatDateSeparator(shown, env.now, env.locale);
        y += separatorHeight;
    } else {
        y += rowTopMargin(c);
    }

    // With avatars on, their space is taken off the column of own messages too, so both sides
    // share one maximum width. It is reserved in rows that hide the avatar as well, which keeps
    // the bubbles of a run in line.
    const int leftInset = m_options.showOthersAvatar ? sideGap * 2 + avatarSize : sideGap;
    const int columnMax = qMax(40, qMin(int(windowWidth * factor), env.width - leftInset - sideGap));
    const int columnRight = env.width - sideGap;
    const int columnLeft = leftInset;
    // Gives the left edge for something of the given width: own content ends at the right side,
    // other people's starts at the left inset. The width passed in must be final, since a later
    // change would break the right alignment.
    const auto place = [&](int width) { return c.own ? columnRight - width : columnLeft; };
    const int columnTop = y;

    // The name stands only above the first message of an author's run, and again after a separator
    // even when the author stays the same. The two side gaps added to the width are taken off
    // again in paint().
    if (!c.own && m_options.showOthersName && (!c.previousSameAuthor || c.afterSeparator) && message.user) {
        const QFontMetrics metrics(nameFont());
        const int w = qMin(columnMax, metrics.horizontalAdvance(message.user->getFullName()) + 2 * sideGap);
        g.nameRect = QRect(place(w), y, w, metrics.height());
        y += metrics.height();
    }

    if (message.hasMedia()) {
        const QList<ChatMedia> &medias = *message.medias;
        const bool several = medias.size() > 1;
        // Sized so that two squares and the gap fit in 70% of the window: a width of 400 gives 280
        // / 2 - 5 = 135, and 135 + 5 + 135 = 275.
        const int square = qMax(20, int(windowWidth * 0.7 / 2 - 5));
        const int maxTileWidth = qMin(int(windowWidth * 0.7), columnMax);
        const int maxTileHeight = int(windowHeight * 0.5);
        QList<MediaTile> tiles;
        for (int i = 0; i < medias.size(); ++i) {
            const ChatMedia &media = medias.at(i);
            MediaTile tile;
            tile.mediaIndex = i;
            tile.content = mediaContent(media);
            QSize size;
            if (tile.content == MediaContent::picture && m_images) {
                // The url is dereferenced without a check, here and below, so mediaContent() must
                // report picture or lottie only for a media that has one.
                const ChatImages::Availability availability = m_images->availability(*media.url);
                // A remote picture that failed stays a picture but is marked, so its row shows the
                // address as its name. A local one turns into an ordinary file row under its file
                // name.
                if (availability == ChatImages::Availability::failed) {
                    tile.remoteFailed = ChatImages::isRemote(*media.url);
                    if (!tile.remoteFailed)
                        tile.content = MediaContent::fileRow; // an unreadable picture shows as its file row
                } else if (availability == ChatImages::Availability::loading) {
                    // A loading picture is measured with the placeholder size. The delegate keeps
                    // geometry once computed, so the row's layout has to be dropped when the
                    // picture arrives for it to get its real size.
                    tile.remoteLoading = true;
                }
            }
            // A sticker plays from its local file; one that cannot be played shows as its file row.
            if (tile.content == MediaContent::lottie
                && (!m_images || ChatImages::isRemote(*media.url)
                    || !m_images->stickers().isPlayable(ChatImages::filePathOf(*media.url))))
                tile.content = MediaContent::fileRow;
            if (isFileLike(tile)) {
                const QString name = tile.remoteFailed ? *media.url : media.fileName;
                const QString second = fileRowSecondLine(media, tile.content);
                const QString caption = fileRowCaption(media, tile.content);
                const QSize content
                    = fileRowContentSize(name, second, caption, maxTileWidth - pad.left() - pad.right());
                size = content + QSize(pad.left() + pad.right(), pad.top() + pad.bottom());
            } else if (several && media.type == MediaType::image) {
                // Among several media an image is a square whatever its own proportions, also
                // while it is loading or missing. paintTile() crops the picture to fit.
                size = QSize(square, square);
            } else if (tile.content == MediaContent::missingPicture) {
                size = QSize(100, 200);
            } else if (tile.content == MediaContent::lottie) {
                const int side = qMin(LottieStickers::kStickerSize, qMin(maxTileWidth, maxTileHeight));
                size = QSize(side, side);
            } else {
                // A lone picture keeps its own size unless it exceeds the limits, and small ones
                // are not enlarged. In a limit of 280 x 300, 1600 x 1200 becomes 280 x 210.
                QSize natural = (m_images && !tile.remoteLoading) ? m_images->naturalSize(*media.url) : QSize();
                if (!natural.isValid() || natural.isEmpty())
                    natural = QSize(200, 150);
                if (natural.width() > maxTileWidth || natural.height() > maxTileHeight)
                    natural = natural.scaled(QSize(maxTileWidth, maxTileHeight), Qt::KeepAspectRatio);
                // Scaling an extreme shape can round one side down to 0, as with 3000 x 2 scaled
                // to a width of 280; each side is kept at 1 pixel or more.
                size = natural.expandedTo(QSize(1, 1));
            }
            size.setWidth(qMin(size.width(), maxTileWidth));
            size.setHeight(qMin(size.height(), qMax(maxTileHeight, size.height())));
            // Only the size counts so far. The position is set below, once it is known which tiles
            // share a line.
            tile.rect = QRect(QPoint(0, 0), size);
            tiles.append(tile);
        }
        // A wrapping run of tiles, each line aligned to the column's side.
        int lineStart = 0;
        // Fills one line per pass. In a column of 280, three squares of 135 give a first line of
        // 275; the third would need 415 and starts the next line.
        while (lineStart < tiles.size()) {
            // The first tile is taken without a width test, so each pass moves forward even if
            // that tile fills the column by itself.
            int lineWidth = tiles[lineStart].rect.width();
            int lineHeight = tiles[lineStart].rect.height();
            int lineEnd = lineStart + 1;
            while (lineEnd < tiles.size() && lineWidth + tileSpacing + tiles[lineEnd].rect.width() <= columnMax) {
                lineWidth += tileSpacing + tiles[lineEnd].rect.width();
                lineHeight = qMax(lineHeight, tiles[lineEnd].rect.height());
                ++lineEnd;
            }
            // Right alignment needs the width of the whole line, which is why the tiles are
            // counted first and placed afterwards. Tiles of one line share their top edge, and the
            // tallest sets the line's height.
            int x = place(lineWidth);
            for (int i = lineStart; i < lineEnd; ++i) {
                tiles[i].rect.moveTopLeft(QPoint(x, y + tileTopMargin));
                x += tiles[i].rect.width() + tileSpacing;
            }
            y += tileTopMargin + lineHeight;
            lineStart = lineEnd;
        }
        g.tiles = tiles;
    }

    if (!message.text.isEmpty()) {
        const int inner = qMax(1, columnMax - pad.left() - pad.right());
        const QSize text = textSize(message.text, inner);
        QSize time;
        if (m_options.showMessageTime) {
            const QFontMetrics metrics(timeFont());
            time = QSize(metrics.horizontalAdvance(formatMessageTime(message)), metrics.height());
        }
        // A short text does not squeeze the time: a text 18 wide over a time 26 wide gives an
        // inner width of 26.
        const int innerWidth = qMax(text.width(), time.width());
        const int innerHeight = text.height() + (m_options.showMessageTime ? timeGap + time.height() : 0);
        const int w = innerWidth + pad.left() + pad.right();
        g.bubbleRect = QRect(place(w), y, w, innerHeight + pad.top() + pad.bottom());
        // textRect keeps the full wrap width, not the width of the text, and can reach past the
        // bubble's right edge. Painting and hit tests wrap at textRect.width(), so a narrower
        // value could give other line breaks than the ones this height was measured with.
        g.textRect = QRect(g.bubbleRect.left() + pad.left(), y + pad.top(), inner, text.height());
        if (m_options.showMessageTime)
            g.timeRect = QRect(g.bubbleRect.right() - pad.right() - time.width() + 1,
                g.textRect.top() + text.height() + timeGap, time.width(), time.height());
        g.links = parseLinks(message.text);
        // QRect::bottom() is the last pixel inside the rectangle, so the next free one is 1
        // further. The same holds for right() in the time's position above.
        y = g.bubbleRect.bottom() + 1;
    }

    if (m_options.showOthersAvatar && !c.own) {
        // The avatar stands at the bottom of the row's content but does not climb above columnTop
        // into the separator or margin. With columnTop 15 and y 90 its top is 90 - 35 = 55.
        g.avatarRect = QRect(sideGap, qMax(columnTop, y - avatarSize), avatarSize, avatarSize);
        // Shown only on the newest message of an author's run, or on the last one before a
        // separator.
        g.avatarVisible = !c.nextSameAuthor || c.beforeSeparator;
    }
    // There is no margin below; the distance to the next row is that row's own top margin or
    // separator.
    g.height = y;
    return g;
}

// Guesses the height from character counts, without laying out text or asking for picture sizes,
// so it stays cheap over a long conversation. It does not use env.now, so an environment made
// without reading the clock is enough.
int MessageRowRenderer::estimateHeight(const QList<ChatMessage> &messages, int index, const RowEnvironment &env) const
{
    const ChatMessage &message = messages.at(index);
    // The next index is the older message, the one shown above this row; the oldest message has
    // none.
    const ChatMessage *previous = index + 1 < messages.size() ? &messages.at(index + 1) : nullptr;
    const QMargins pad = m_options.bubblePadding;
    const int windowWidth = env.windowWidth > 0 ? env.windowWidth : env.width;
    const int inner = qMax(40,
        qMin(int(windowWidth * m_options.maxBubbleWidthFactor.value_or(0.7)), env.width - 2 * sideGap) - pad.left()
            - pad.right());
    // These metrics are worked out on the first call and kept for the life of the program, which
    // holds as long as the font sizes are fixed numbers. Font metrics need the GUI application
    // object, so the first call must come after it exists.
    static const int lineSpacing = QFontMetrics(textFont()).lineSpacing();
    static const int separatorHeight = separatorPadding * 2 + QFontMetrics(separatorFont()).lineSpacing() * 3;
    static const int averageChar = qMax(1, QFontMetrics(textFont()).averageCharWidth());
    static const int timeHeight = QFontMetrics(timeFont()).height();
    int height = 0;
    // An autoclosed message counts as having a separator whatever precedes it, as in layout().
    const bool separator = message.isAutoclosed() || shouldShowDateSeparator(previous, message);
    if (separator)
        height += separatorHeight;
    else
        height += previous && previous->userId() == message.userId() ? 2 : 15;
    if (!message.text.isEmpty()) {
        // Divides rounding up. With inner 260 and an average character of 8, 32 fit on a line, so
        // 70 characters take (70 + 31) / 32 = 3 lines. An empty line would give 0 and is raised to
        // 1.
        const int perLine = qMax(1, inner / averageChar);
        int lines = 0;
        for (const QStringView line : QStringView(message.text).split(u'\n'))
            lines += qMax<int>(1, int((line.size() + perLine - 1) / perLine));
        height += lines * lineSpacing + pad.top() + pad.bottom();
        if (m_options.showMessageTime && !message.isAutoclosed())
            height += timeGap + timeHeight;
    }
    // Each media counts as a file row on a line of its own, pictures included; the exact layout
    // replaces this figure once the row is measured.
    if (message.hasMedia() && !message.isAutoclosed())
        height += int(message.medias->size()) * (tileTopMargin + glyphDisc + pad.top() + pad.bottom());
    return height;
}

BubbleDecoration MessageRowRenderer::decorationFor(const ChatMessage &message, const RowContext &context) const
{
    // A builder decides colour and corners alone; the defaults below are not mixed into its
    // answer.
    if (m_options.bubbleDecorationBuilder)
        return m_options.bubbleDecorationBuilder(message, context.previous, context.next);
    return { context.own ? m_options.primaryColor : QColor::fromRgba(othersBubble),
        defaultBubbleCorners(context, m_options.bubbleRadius) };
}

namespace
{

// Runs clockwise from the top left with a separate radius for each corner. The radii are not
// limited here, so two on one side must not add up to more than that side's length.
QPainterPath roundedPath(const QRectF &rect, const BubbleCorners &c)
{
    QPainterPath path;
    const qreal l = rect.left(), t = rect.top(), r = rect.right(), b = rect.bottom();
    path.moveTo(l + c.topLeft, t);
    path.lineTo(r - c.topRight, t);
    // arcTo() counts degrees anticlockwise from three o'clock, so a sweep of -90 turns clockwise.
    // With the right edge at 200 and a radius of 18, the top line stops at 182 and the arc runs
    // from there to the right edge, 18 lower. For a radius of 0 the line already ends in the
    // corner.
    if (c.topRight > 0)
        path.arcTo(QRectF(r - 2 * c.topRight, t, 2 * c.topRight, 2 * c.topRight), 90, -90);
    path.lineTo(r, b - c.bottomRight);
    if (c.bottomRight > 0)
        path.arcTo(QRectF(r - 2 * c.bottomRight, b - 2 * c.bottomRight, 2 * c.bottomRight, 2 * c.bottomRight), 0, -90);
    path.lineTo(l + c.bottomLeft, b);
    if (c.bottomLeft > 0)
        path.arcTo(QRectF(l, b - 2 * c.bottomLeft, 2 * c.bottomLeft, 2 * c.bottomLeft), 270, -90);
    path.lineTo(l, t + c.topLeft);
    if (c.topLeft > 0)
        path.arcTo(QRectF(l, t, 2 * c.topLeft, 2 * c.topLeft), 180, -90);
    path.closeSubpath();
    return path;
}

// Draws text with underlined links and an optional selection. Underlining leaves the character
// widths alone, so the line breaks match those of textSize() and the hit tests, which set no
// formats. A link format that changed weight or size would put them out of step.
void paintParsedText(QPainter *painter, QPointF at, const QString &text, const QList<TextMatch> &links,
    const QFont &font, QColor color, qreal wrapWidth, TextSelection selection, QColor selectionColor)
{
    QTextLayout layout(layoutText(text), font);
    QList<QTextLayout::FormatRange> formats;
    for (const TextMatch &link : links) {
        QTextCharFormat format;
        format.setFontUnderline(true);
        formats.append({ link.start, link.length, format });
    }
    layout.setFormats(formats);
    buildLayout(layout, wrapWidth);
    painter->setPen(color);
    QList<QTextLayout::FormatRange> selections;
    // The selection is handed to draw() rather than added to the formats, so selecting text cannot
    // move the line breaks.
    if (!selection.isEmpty()) {
        QTextCharFormat selected;
        selected.setBackground(selectionColor);
        selected.setForeground(color);
        selections.append({ selection.start, selection.length, selected });
    }
    layout.draw(painter, at, selections);
}

} // namespace

void paintGlyphDisc(QPainter *painter, QRect disc, const MediaGlyph &glyph, qreal dpr, int animationStep)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(glyph.disc);
    painter->drawEllipse(disc);
    const int glyphSize = 20;
    const QImage image = ChatImages::glyph(glyph.codePoint, glyph.color, glyphSize, dpr);
    // QRect::center() rounds down for an even width, and the + 1 makes up for it: a disc 48 wide
    // at 0 has its centre at 23, and 23 - 10 + 1 = 14 leaves 14 pixels on both sides of the 20
    // pixel glyph.
    painter->drawImage(
        QRect(disc.center().x() - glyphSize / 2 + 1, disc.center().y() - glyphSize / 2 + 1, glyphSize, glyphSize),
        image);
    if (glyph.ring) {
        QPen pen(glyph.color == QColor(Qt::white) ? QColor(Qt::white) : QColor::fromRgba(sendEnabled), 3);
        pen.setCapStyle(Qt::RoundCap);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        // Half of the 3 pixel pen lies outside the path, so the ring is drawn in by 1.5 to stay
        // within the disc.
        const QRectF ring = QRectF(disc).adjusted(1.5, 1.5, -1.5, -1.5);
        // Angles are in sixteenths of a degree, starting at twelve o'clock, and negative ones run
        // clockwise: a value of 0.25 draws -1440, a quarter circle. Without a value the arc's
        // start moves 30 degrees per animation step, so twelve steps make one turn.
        if (glyph.value) {
            const double value = qBound(0.0, *glyph.value, 1.0);
            painter->drawArc(ring, 90 * 16, -int(value * 360 * 16));
        } else {
            // Indeterminate: a quarter arc turning with the animation step.
            painter->drawArc(ring, (90 - animationStep * 30) * 16, -100 * 16);
        }
    }
    painter->restore();
}

void MessageRowRenderer::paintFileRow(QPainter *painter, QRect rect, const ChatMessage &message, const ChatMedia &media,
    bool own, MediaContent content, bool remoteFailed, qreal dpr, int animationStep) const
{
    // Only own is filled in and the neighbours keep their defaults, so a file row looks the same
    // anywhere in a run. A decoration builder gets those default neighbours as well.
    RowContext context;
    context.own = own;
    const BubbleDecoration decoration = decorationFor(message, context);
    painter->setPen(Qt::NoPen);
    painter->setBrush(decoration.color);
    painter->drawPath(roundedPath(rect, decoration.corners));

    const QMargins pad = m_options.bubblePadding;
    const QRect inner = rect.marginsRemoved(pad);
    const QColor textColor = own ? m_options.currentUserTextColor() : QColor(Qt::black);
    const MediaGlyph glyph = fileRowGlyph(media, content, remoteFailed);
    const QRect disc(inner.left(), inner.top() + (inner.height() - glyphDisc) / 2, glyphDisc, glyphDisc);
    paintGlyphDisc(painter, disc, glyph, dpr, animationStep);

    // right() + 1 is the first pixel after the disc; this is the same gap that
    // fileRowContentSize() counted.
    const int textLeft = disc.right() + 1 + fileRowGap;
    const int textWidth = qMax(0, inner.right() + 1 - textLeft);
    const QString name = remoteFailed ? *media.url : media.fileName;
    const QString second = fileRowSecondLine(media, content);
    const QString caption = fileRowCaption(media, content);
    QFont nameFont = fileNameFont();
    nameFont.setUnderline(true);
    const QFontMetrics nameMetrics(nameFont);
    const QFontMetrics statusMetrics(statusFont());
    // Must add up the same parts as fileRowContentSize(), or the block would no longer fit the
    // height that was measured for it.
    const int blockHeight = nameMetrics.height() + (second.isEmpty() ? 0 : lineGap + statusMetrics.height());
    int y = inner.top() + (inner.height() - blockHeight) / 2;
    painter->setFont(nameFont);
    painter->setPen(textColor);
    // The name is shortened in the middle, which keeps the file extension readable.
    painter->drawText(QRect(textLeft, y, textWidth, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
        nameMetrics.elidedText(name, Qt::ElideMiddle, textWidth));
    if (!second.isEmpty()) {
        y += nameMetrics.height() + lineGap;
        QColor dim = textColor;
        dim.setAlpha(200);
        painter->setFont(statusFont());
        painter->setPen(dim);
        const int secondWidth = statusMetrics.horizontalAdvance(second);
        painter->drawText(
            QRect(textLeft, y, textWidth, statusMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter, second);
        // The caption gets what the size leaves over: of 150 pixels, a size of 60 and the gap of
        // 10 leave 80. With nothing left it is dropped.
        const int captionLeft = textLeft + secondWidth + sizeStatusGap;
        const int captionWidth = textLeft + textWidth - captionLeft;
        if (captionWidth > 0)
            painter->drawText(QRect(captionLeft, y, captionWidth, statusMetrics.height()),
                Qt::AlignLeft | Qt::AlignVCenter, statusMetrics.elidedText(caption, Qt::ElideRight, captionWidth));
    }
}

// Paints in layers: the file row or picture, a white wash over it, then the progress disc. The
// disc comes last so that the wash does not pale it.
void MessageRowRenderer::paintTile(QPainter *painter, const ChatMessage &message, const ChatMedia &media,
    const MediaTile &tile, bool own, qreal dpr, int animationStep) const
{
    painter->save();
    QPainterPath clip;
    clip.addRoundedRect(tile.rect, tileRadius, tileRadius);
    // The clip does more than round the corners: a picture that covers its box is drawn larger
    // than the tile and would otherwise spill over its neighbours.
    painter->setClipPath(clip);
    if (isFileLike(tile)) {
        paintFileRow(painter, tile.rect, message, media, own, tile.content, tile.remoteFailed, dpr, animationStep);
    } else {
        // Stays null for a missing or still loading picture, or without an image source, and the
        // tile is then filled with a flat colour.
        QImage picture;
        if (tile.content == MediaContent::picture && !tile.remoteLoading && m_images)
            picture = m_images->image(*media.url);
        if (tile.content == MediaContent::lottie && m_images) {
            // The animation's frame of this moment, in its square at the top corner of the message's side.
            const int side = qMin(tile.rect.width(), tile.rect.height());
            // The playing time comes from the step counter: step 25 is 25 * 80 = 2000 ms. The
            // product is taken in 64 bits so that a long-running counter cannot overflow it.
            const QImage frame = m_images->stickers().frame(
                ChatImages::filePathOf(*media.url), QSize(side, side), dpr, qint64(animationStep) * kAnimationStepMs);
            const int x = own ? tile.rect.right() + 1 - side : tile.rect.left();
            painter->drawImage(QRect(x, tile.rect.top(), side, side), frame);
        } else if (picture.isNull()) {
            painter->fillRect(tile.rect, QColor::fromRgba(missingPicture));
        } else {
            // Cover the box, aligned to the top corner on the message's side.
            const QSizeF scaled = QSizeF(picture.size()).scaled(tile.rect.size(), Qt::KeepAspectRatioByExpanding);
            // A 400 x 200 picture in a 135 square is scaled to 270 x 135. On own messages the
            // surplus is cut off at the left, on others at the right; a tall picture loses its
            // lower part.
            const qreal x = own ? tile.rect.right() + 1 - scaled.width() : tile.rect.left();
            painter->setRenderHint(QPainter::SmoothPixmapTransform);
            painter->drawImage(QRectF(QPointF(x, tile.rect.top()), scaled), picture);
        }
    }
    // The wash over the tile: stronger while a transfer runs.
    painter->fillRect(tile.rect, whiteAlpha(media.isUploading ? 0.54 : 0.10));
    // File rows are left out because paintFileRow() has already drawn their disc.
    if (!isFileLike(tile) && (media.isUploading || tile.remoteLoading)) {
        // A picture being fetched, as opposed to uploaded, gets a transfer glyph with a ring and
        // no value, so the ring turns. The local variable does not hide the glyph namespace, since
        // a name before :: is looked up only among namespaces and types.
        MediaGlyph glyph = mediaGlyph(media);
        if (!media.isUploading)
            glyph = { glyph::transfer, QColor::fromRgba(uploadGlyph), blackAlpha(0.5), true, std::nullopt };
        const QRect disc(
            tile.rect.center().x() - glyphDisc / 2, tile.rect.center().y() - glyphDisc / 2, glyphDisc, glyphDisc);
        // The clip is lifted first, so on a tile smaller than the disc the disc is not cut off.
        painter->setClipping(false);
        paintGlyphDisc(painter, disc, glyph, dpr, animationStep);
    }
    painter->restore();
}

// Draws the row with its top left corner at origin. g must come from layout() for this same
// message as it is now: the tiles refer to its media by index, and the text is wrapped again to
// fit rectangles already fixed.
void MessageRowRenderer::paint(QPainter *painter, QPoint origin, const QList<ChatMessage> &messages, int index,
    const RowGeometry &g, qreal dpr, int animationStep, TextSelection selection) const
{
    const ChatMessage &message = messages.at(index);
    painter->save();
    painter->translate(origin);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);

    if (g.separator) {
        painter->setFont(separatorFont());
        painter->setPen(QColor(Qt::gray));
        painter->drawText(
            g.separatorRect.adjusted(0, separatorPadding, 0, -separatorPadding), Qt::AlignCenter, g.separatorText);
    }

    if (g.autoclosed) {
        const QMargins pad = m_options.bubblePadding;
        const QRect inner = g.noticeRect.marginsRemoved(pad);
        const QImage check = ChatImages::chatIcon("check_circle_outline", Qt::gray, noticeGlyph, dpr);
        painter->drawImage(
            QRect(inner.left(), inner.top() + (inner.height() - noticeGlyph) / 2, noticeGlyph, noticeGlyph), check);
        const int textLeft = inner.left() + noticeGlyph + noticeGap;
        const int wrap = inner.right() + 1 - textLeft;
        // Laid out once just for its height, to centre the text beside the icon. The wrap width
        // works out to the text width layout() measured, so the lines break as they did there.
        QTextLayout probe(layoutText(message.text), textFont());
        const qreal textHeight = buildLayout(probe, wrap);
        paintParsedText(painter, QPointF(textLeft, inner.top() + (inner.height() - textHeight) / 2), message.text, {},
            textFont(), Qt::black, wrap, {}, QColor());
        // This branch leaves early and so has to undo the save() itself; otherwise the translation
        // would carry over to whatever the painter draws next.
        painter->restore();
        return;
    }

    if (g.nameRect.isValid() && message.user) {
        painter->setFont(nameFont());
        painter->setPen(QColor(Qt::gray));
        painter->drawText(g.nameRect.adjusted(sideGap, 0, -sideGap, 0), Qt::AlignLeft | Qt::AlignVCenter,
            message.user->getFullName());
    }

    // The rectangle is set on every row of another author while avatars are on, so avatarVisible
    // is what limits the drawing to the end of a run.
    if (g.avatarRect.isValid() && g.avatarVisible && message.user) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor::fromRgba(avatarGrey));
        painter->drawEllipse(g.avatarRect);
        painter->setPen(Qt::black);
        QFont initial = pixelFont(12);
        painter->setFont(initial);
        painter->drawText(g.avatarRect, Qt::AlignCenter, message.user->getFullName().left(1));
    }

    for (const MediaTile &tile : g.tiles)
        paintTile(painter, message, message.medias->at(tile.mediaIndex), tile, g.context.own, dpr, animationStep);

    // Only a message with text has a bubble; one with media alone ends with its tiles.
    if (g.bubbleRect.isValid()) {
        const BubbleDecoration decoration = decorationFor(message, g.context);
        painter->setPen(Qt::NoPen);
        painter->setBrush(decoration.color);
        painter->drawPath(roundedPath(g.bubbleRect, decoration.corners));
        const QColor textColor = g.context.own ? m_options.currentUserTextColor() : QColor(Qt::black);
        // A selection shows on the bubble's colour: light on own bubbles, tinted on others.
        const QColor selectionColor = g.context.own ? whiteAlpha(0.45) : blackAlpha(0.15);
        paintParsedText(painter, g.textRect.topLeft(), message.text, g.links, textFont(), textColor, g.textRect.width(),
            selection, selectionColor);
        if (g.timeRect.isValid()) {
            painter->setFont(timeFont());
            painter->setPen(
                g.context.own ? m_options.currentUserTimeTextColor() : m_options.timeColor.value_or(QColor(Qt::black)));
            painter->drawText(g.timeRect, Qt::AlignRight | Qt::AlignVCenter, formatMessageTime(message));
        }
    }
    painter->restore();
}

// Finds the link under a point given in row coordinates. The result points into g.links, so it
// must not be used after that geometry has been dropped or laid out again.
const TextMatch *MessageRowRenderer::linkAt(const ChatMessage &message, const RowGeometry &g, QPoint point) const
{
    if (g.links.isEmpty() || !g.textRect.contains(point))
        return nullptr;
    QTextLayout layout(layoutText(message.text), textFont());
    buildLayout(layout, g.textRect.width());
    const QPointF local = point - g.textRect.topLeft();
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        // The upper edge belongs to the line and the lower edge to the next one, so a point on the
        // border matches one line only.
        if (local.y() < line.y() || local.y() >= line.y() + line.height())
            continue;
        // textRect is as wide as the wrap width, so the empty space after a short line lies inside
        // it. Without this test a click there would snap to the line's last character and open a
        // link that ends the line.
        if (local.x() > line.naturalTextWidth())
            return nullptr;
        // Asks for the character under the point, not the nearest gap between two. A link at 6
        // with length 10 then covers positions 6 to 15, and 16 is outside.
        const int position = line.xToCursor(local.x(), QTextLine::CursorOnCharacter);
        for (const TextMatch &link : g.links) {
            if (position >= link.start && position < link.start + link.length)
                return &link;
        }
        return nullptr;
    }
    return nullptr;
}

// Gives the cursor position for selecting text, from 0 to the text's length, or -1 for a row
// without text. Points outside the text are pulled to its nearest end, above to 0 and below to the
// length, so a drag may leave the bubble and still select.
int MessageRowRenderer::textPositionAt(const ChatMessage &message, const RowGeometry &g, QPoint point) const
{
    if (!g.bubbleRect.isValid() || message.text.isEmpty())
        return -1;
    QTextLayout layout(layoutText(message.text), textFont());
    buildLayout(layout, g.textRect.width());
    const QPointF local = point - g.textRect.topLeft();
    if (layout.lineCount() == 0 || local.y() < 0)
        return 0;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        // Checking the lower edge is enough, since the lines run downwards and the earlier ones
        // have been ruled out. A point left of the text counts as the line's start.
        if (local.y() < line.y() + line.height())
            return line.xToCursor(qMax<qreal>(0, local.x()), QTextLine::CursorBetweenCharacters);
    }
    return int(message.text.size());
}

// Returns the index into the message's medias for any kind of tile, file rows included. Points in
// the gaps between tiles give -1.
int MessageRowRenderer::mediaAt(const RowGeometry &g, QPoint point) const
{
    for (const MediaTile &tile : g.tiles) {
        if (tile.rect.contains(point))
            return tile.mediaIndex;
    }
    return -1;
}

} // namespace telvana::chat
