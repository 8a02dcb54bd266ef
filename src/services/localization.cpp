/*
 * Looks up interface texts by their English phrase in one JSON table per language. The free
 * translate() functions forward to the single Localization object, which tries the current
 * language, then the fallback, and in the end returns the phrase itself. Tables are read on first
 * use through tableLocked() and kept in m_tables. m_mutex guards the folder, both language codes
 * and the tables; it is not recursive, so a method that holds it must not call another one that
 * takes it. init() sets the fallback first, then picks a language and hands it to setLanguage().
 */
#include "services/localization.h"

#include "app/app_logs.h"
#include "models/json_read.h"

#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <nlohmann/json.hpp>

namespace telvana
{

namespace
{
const QString kRememberedKey = QStringLiteral("localization/language");
}

QString translate(const char *englishPhrase)
{
    return translate(QString::fromUtf8(englishPhrase));
}

QString translate(const QString &englishPhrase)
{
    return Localization::instance().translate(englishPhrase);
}

QString translate(const QString &englishPhrase, const QHash<QString, QString> &namedArgs)
{
    QString text = translate(englishPhrase);
    // A placeholder without an argument stays in the text as it is; an argument without a
    // placeholder changes nothing.
    for (auto it = namedArgs.cbegin(); it != namedArgs.cend(); ++it)
        text.replace(QLatin1Char('{') + it.key() + QLatin1Char('}'), it.value());
    return text;
}

QString translate(const char *englishPhrase, qint64 n)
{
    return Localization::instance().translate(QString::fromUtf8(englishPhrase), n);
}

// Works on the absolute value, so -1 takes the form of 1. For "ru", 21 gives 0, 22 gives 1 and 11
// gives 2. For "pl" only 1 itself gives 0, so 21 gives 2.
int pluralFormIndex(const QString &language, qint64 n)
{
    const qint64 m = n < 0 ? -n : n;
    const qint64 last = m % 10;
    const qint64 lastTwo = m % 100;
    // The last two digits keep 12 to 14 out: 3 and 23 are few, 13 is not.
    const bool few = last >= 2 && last <= 4 && (lastTwo < 10 || lastTwo >= 20);
    if (language == QLatin1String("ru") || language == QLatin1String("uk"))
        return last == 1 && lastTwo != 11 ? 0 : few ? 1 : 2;
    if (language == QLatin1String("pl"))
        return m == 1 ? 0 : few ? 1 : 2;
    return m == 1 ? 0 : 1;
}

Localization &Localization::instance()
{
    // Allocated once and never deleted, so a translation asked for during static destruction still
    // finds it.
    static Localization *localization = new Localization();
    return *localization;
}

const QStringList &Localization::supportedLanguages()
{
    static const QStringList languages { QStringLiteral("en"), QStringLiteral("ru"), QStringLiteral("uk"),
        QStringLiteral("bg"), QStringLiteral("pl") };
    return languages;
}

QString Localization::languageCodeOf(const QString &localeName)
{
    // "uk_UA.UTF-8" is cut at the first separator to "uk"; "C" becomes "c", which is not in the
    // list and gives the empty text.
    const QString code = localeName.trimmed().section(QRegularExpression(QStringLiteral("[-_.@]")), 0, 0).toLower();
    return supportedLanguages().contains(code) ? code : QString();
}

void Localization::init(const QString &startLanguage, const QString &fallbackLanguage)
{
    const QString fallback = languageCodeOf(fallbackLanguage);
    {
        // The lock must end with this block: fallbackLanguage() and setLanguage() below take the
        // same mutex and would deadlock.
        QMutexLocker lock(&m_mutex);
        m_fallback = fallback.isEmpty() ? QStringLiteral("en") : fallback;
        tableLocked(m_fallback);
    }
    // The start language (the stored setting) wins; the language remembered
    // here is for a start without one.
    QString chosen = languageCodeOf(startLanguage);
    if (chosen.isEmpty())
        chosen = languageCodeOf(QSettings().value(kRememberedKey).toString());
    if (chosen.isEmpty())
        chosen = this->fallbackLanguage();
    setLanguage(chosen);
}

bool Localization::setLanguage(const QString &language)
{
    const QString code = languageCodeOf(language);
    if (code.isEmpty()) {
        log.w(this, QStringLiteral("setLanguage: unsupported language ") + language);
        return false;
    }
    // Written only when it changes: an unchanged language leaves the file alone.
    QSettings settings;
    if (settings.value(kRememberedKey).toString() != code)
        settings.setValue(kRememberedKey, code);
    {
        QMutexLocker lock(&m_mutex);
        tableLocked(code);
        // No signal for an unchanged language. This is also the path of a first start in "en", the
        // initial value of m_language.
        if (code == m_language)
            return true;
        m_language = code;
    }
    log.d(this, QStringLiteral("setLanguage: ") + code);
    // Emitted after the lock is released, so a directly connected slot can call translate() or
    // language().
    Q_EMIT languageChanged(code);
    return true;
}

QString Localization::language() const
{
    QMutexLocker lock(&m_mutex);
    return m_language;
}

QString Localization::fallbackLanguage() const
{
    QMutexLocker lock(&m_mutex);
    return m_fallback;
}

QString Localization::translate(const QString &englishPhrase) const
{
    QMutexLocker lock(&m_mutex);
    for (const QString &language : { m_language, m_fallback }) {
        const QHash<QString, QString> &table = tableLocked(language);
        const auto it = table.constFind(englishPhrase);
        // An empty translation counts as missing and lets the fallback answer.
        if (it != table.cend() && !it->isEmpty())
            return *it;
    }
    return englishPhrase;
}

QString Localization::translate(const QString &englishPhrase, qint64 n) const
{
    // The forms of the language that answers the key, else the key's own
    // English forms.
    QString forms = englishPhrase;
    QString language = QStringLiteral("en");
    {
        QMutexLocker lock(&m_mutex);
        for (const QString &candidate : { m_language, m_fallback }) {
            const QHash<QString, QString> &table = tableLocked(candidate);
            const auto it = table.constFind(englishPhrase);
            if (it != table.cend() && !it->isEmpty()) {
                forms = *it;
                // The plural rule must belong to the table that answered: when English answers for
                // a Russian interface, 21 takes index 1, not 0.
                language = candidate;
                break;
            }
        }
    }
    // split() gives at least one entry, so the index below cannot become negative. A key without
    // "|" serves every n with its whole text.
    const QStringList split = forms.split(QLatin1Char('|'));
    // A table with fewer forms than the language has gives its last one.
    QString form = split.at(qMin<qsizetype>(pluralFormIndex(language, n), split.size() - 1));
    return form.replace(QStringLiteral("%n"), QString::number(n));
}

void Localization::setTranslationsFolder(const QString &folder)
{
    QMutexLocker lock(&m_mutex);
    m_folder = folder;
    // The cached tables came from the old folder; the next lookup reads them again. No
    // languageChanged is emitted here.
    m_tables.clear();
}

// The reference points into m_tables, and inserting another language or clearing the tables can
// invalidate it. Use it under the lock and before the next call.
const QHash<QString, QString> &Localization::tableLocked(const QString &language) const
{
    auto it = m_tables.find(language);
    // A failed load is stored too, as an empty table, so the file is not opened again on every
    // lookup.
    if (it == m_tables.end())
        it = m_tables.insert(language, loadTable(m_folder + QLatin1Char('/') + language + QStringLiteral(".json")));
    return *it;
}

QHash<QString, QString> Localization::loadTable(const QString &path)
{
    QHash<QString, QString> result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        log.e("Localization", QStringLiteral("loadTable: cannot open ") + path, file.errorString());
        return result;
    }
    try {
        const Json table = json::parse(file.readAll());
        if (!table.is_object())
            throw std::runtime_error("the translation file is not a JSON object");
        for (auto it = table.begin(); it != table.end(); ++it) {
            // Other value types are skipped, so their keys count as missing.
            if (it.value().is_string())
                result.insert(QString::fromStdString(it.key()), QString::fromStdString(it.value().get<std::string>()));
        }
    } catch (const std::exception &error) {
        log.e("Localization", QStringLiteral("loadTable: cannot read ") + path, error);
        result.clear();
    }
    return result;
}

} // namespace telvana
