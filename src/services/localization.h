#pragma once

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

namespace telvana
{

// The one translation function: the English phrase is the key. Until a
// language is loaded (and for English) the phrase comes back unchanged.
QString translate(const char *englishPhrase);
QString translate(const QString &englishPhrase);
// With named arguments: every "{name}" in the translation is replaced by the
// argument's value.
QString translate(const QString &englishPhrase, const QHash<QString, QString> &namedArgs);
// A counted text: the key holds "%n" ("%n calls waiting") and its translation
// lists the language's plural forms separated by "|", in the order Qt's
// translator uses for that language (English and Bulgarian: one, other;
// Russian, Ukrainian and Polish: one, few, many). The form for `n` is chosen
// and every "%n" in it replaced by `n` in decimal.
QString translate(const char *englishPhrase, qint64 n);
// The index of the plural form of `n` in `language` (see above).
int pluralFormIndex(const QString &language, qint64 n);

// The localisation layer: the translation tables of the supported languages,
// the current and the fallback language, and the remembered choice. Reached
// through `instance()`; changed on the UI thread, translate() may be called
// from any thread. Tables are read from the assets when first needed.
class Localization : public QObject
{
    Q_OBJECT
public:
    static Localization &instance();

    // "en", "ru", "uk", "bg", "pl".
    static const QStringList &supportedLanguages();
    // Only the language part of a locale name counts: "uk_UA" and "uk-UA" give
    // "uk". An unsupported or malformed name gives the empty text.
    static QString languageCodeOf(const QString &localeName);

    // Start-up: the remembered language when there is one, else the start
    // language; the fallback language answers keys the current one lacks.
    void init(const QString &startLanguage, const QString &fallbackLanguage);
    // Run-time change. Loads the language's table, remembers the choice and
    // emits languageChanged. An unsupported code is ignored (logged); false then.
    bool setLanguage(const QString &language);

    QString language() const;
    QString fallbackLanguage() const;

    QString translate(const QString &englishPhrase) const;
    QString translate(const QString &englishPhrase, qint64 n) const;

    // Where the tables are read from (":/assets/translations" by default); for tests.
    void setTranslationsFolder(const QString &folder);

Q_SIGNALS:
    void languageChanged(const QString &language);

private:
    Localization() = default;
    // Loads the language's table unless it is loaded; the caller holds m_mutex.
    const QHash<QString, QString> &tableLocked(const QString &language) const;
    static QHash<QString, QString> loadTable(const QString &path);

    mutable QMutex m_mutex;
    QString m_folder = QStringLiteral(":/assets/translations");
    QString m_language = QStringLiteral("en");
    QString m_fallback = QStringLiteral("en");
    mutable QHash<QString, QHash<QString, QString>> m_tables;
};

} // namespace telvana
