/*
 * Converts static UTF-16 tables into Qt lists once, and adds or strips skin tones on emoji
 * strings. Stripping does not exactly undo adding, because a presentation selector replaced by a
 * tone is not put back.
 */
#include "chat/emoji_set.h"

namespace telvana::chat
{

namespace
{

struct EmojiRow {
    const char16_t *emoji;
    const char16_t *name;
    bool hasSkinTone;
};

#include "chat/emoji_set_data.inc"

// N is deduced from the array, so a table can grow without a separate length to maintain.
template <std::size_t N> QList<Emoji> rows(const EmojiRow (&table)[N])
{
    QList<Emoji> list;
    list.reserve(qsizetype(N));
    for (const EmojiRow &row : table)
        list.append({ QString::fromUtf16(row.emoji), QString::fromUtf16(row.name), row.hasSkinTone });
    return list;
}

bool isSkinTone(char32_t codePoint)
{
    return codePoint >= 0x1F3FB && codePoint <= 0x1F3FF;
}

} // namespace

// The order matters: the emoji panel shows entry n - 1 for tab n, as its tab 0 holds the recents.
const QList<CategoryEmoji> &getQOREmojiSet(const QLocale &)
{
    static const QList<CategoryEmoji> table {
        { EmojiCategory::SMILEYS, rows(kSmileys) },
        { EmojiCategory::ANIMALS, rows(kAnimals) },
        { EmojiCategory::FOODS, rows(kFoods) },
        { EmojiCategory::TRAVEL, rows(kTravel) },
        { EmojiCategory::ACTIVITIES, rows(kActivities) },
        { EmojiCategory::OBJECTS, rows(kObjects) },
        { EmojiCategory::SYMBOLS, rows(kSymbols) },
    };
    return table;
}

const QList<QString> &skinToneModifiers()
{
    static const QList<QString> tones { QString::fromUtf16(u"\U0001F3FB"), QString::fromUtf16(u"\U0001F3FC"),
        QString::fromUtf16(u"\U0001F3FD"), QString::fromUtf16(u"\U0001F3FE"), QString::fromUtf16(u"\U0001F3FF") };
    return tones;
}

QString applySkinTone(const QString &emoji, const QString &modifier)
{
    if (emoji.isEmpty())
        return emoji;
    // U+1F44B takes two UTF-16 units, so the modifier goes in at 2; U+270C takes one, so it goes
    // in at 1.
    const qsizetype first = emoji.at(0).isHighSurrogate() && emoji.size() > 1 ? 2 : 1;
    QString rest = emoji.mid(first);
    // The modifier takes the place of a presentation selector.
    if (rest.startsWith(QChar(0xFE0F)))
        rest.remove(0, 1);
    return emoji.left(first) + modifier + rest;
}

// Works on code points because each modifier is a surrogate pair in UTF-16.
QString removeSkinTone(const QString &emoji)
{
    QString out;
    const QList<uint> codePoints = emoji.toUcs4();
    for (uint codePoint : codePoints) {
        if (!isSkinTone(char32_t(codePoint)))
            out += QString::fromUcs4(reinterpret_cast<const char32_t *>(&codePoint), 1);
    }
    return out;
}

} // namespace telvana::chat
