#pragma once

#include <QList>
#include <QLocale>
#include <QString>

namespace telvana::chat
{

enum class EmojiCategory { RECENT, SMILEYS, ANIMALS, FOODS, TRAVEL, ACTIVITIES, OBJECTS, SYMBOLS, FLAGS };

// One row of the emoji table: the inserted text, its English name (for the
// search) and whether the five skin-tone variants are offered.
struct Emoji {
    QString emoji;
    QString name;
    bool hasSkinTone = false;
    bool operator==(const Emoji &) const = default;
};

struct CategoryEmoji {
    EmojiCategory category;
    QList<Emoji> emoji;
};

// The app's emoji table: seven categories (no flags), 1,356 entries. The
// locale is ignored; the same list object is returned on every call.
const QList<CategoryEmoji> &getQOREmojiSet(const QLocale &locale = QLocale(QStringLiteral("en")));

// The five skin-tone modifiers, light to dark.
const QList<QString> &skinToneModifiers();
// The emoji with a skin-tone modifier put behind its first character.
QString applySkinTone(const QString &emoji, const QString &modifier);
// The emoji without any skin-tone modifier.
QString removeSkinTone(const QString &emoji);

} // namespace telvana::chat
