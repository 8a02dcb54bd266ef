#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

// Every translation key the sources use must exist in all five translation
// files with a real text. Keys are the first string literal of translate(...)
// and of the kit views that take a key.
namespace
{

QString unescape(const QString &literal)
{
    QString out;
    for (int i = 0; i < literal.size(); ++i) {
        if (literal[i] == QLatin1Char('\\') && i + 1 < literal.size()) {
            const QChar next = literal[++i];
            out += next == QLatin1Char('n') ? QStringLiteral("\n")
                : next == QLatin1Char('t')  ? QStringLiteral("\t")
                                            : QString(next);
        } else {
            out += literal[i];
        }
    }
    return out;
}

QSet<QString> keysInSources()
{
    static const QRegularExpression translateCall(
        QStringLiteral(R"re(\btranslate\(\s*(?:QStringLiteral\(\s*)?"((?:[^"\\]|\\.)*)")re"));
    static const QRegularExpression kitCall(QStringLiteral(
        R"re(\b(?:new\s+)?(?:EmptyPage|SimplePage|TopNotification|ContactPageField)\s*[({][^;]*?"((?:[^"\\]|\\.)*)")re"));
    static const QRegularExpression kMessage(QStringLiteral(R"re(kMessage\s*=\s*"((?:[^"\\]|\\.)*)")re"));
    QSet<QString> keys;
    QDirIterator it(QStringLiteral(TELVANA_SOURCE_DIR "/src"), { QStringLiteral("*.cpp"), QStringLiteral("*.h") },
        QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QString text = QString::fromUtf8(file.readAll());
        // Join adjacent literals split over lines ("a" "b").
        text.replace(QRegularExpression(QStringLiteral(R"re("\s*\n\s*")re")), QString());
        for (const auto *pattern : { &translateCall, &kitCall, &kMessage }) {
            auto matches = pattern->globalMatch(text);
            while (matches.hasNext())
                keys.insert(unescape(matches.next().captured(1)));
        }
    }
    return keys;
}

nlohmann::json load(const char *language)
{
    QFile file(
        QStringLiteral(TELVANA_SOURCE_DIR "/assets/translations/") + QLatin1String(language) + QStringLiteral(".json"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << language;
    return nlohmann::json::parse(file.readAll().toStdString());
}

// Keys that are identifiers ("coming_soon"), carry named arguments or count
// ("%n calls", whose text lists the plural forms) have an English text of
// their own; every other key is its own English text.
bool hasOwnEnglishText(const std::string &key, const std::string &english)
{
    static const QRegularExpression identifier(QStringLiteral("^[a-z]+(_[a-z]+)+$"));
    return identifier.match(QString::fromStdString(key)).hasMatch() || english.find('{') != std::string::npos
        || key.find("%n") != std::string::npos;
}

// How many plural forms Qt's translator uses for the language.
std::size_t pluralForms(const std::string &language)
{
    return language == "en" || language == "bg" ? 2 : 3;
}

TEST(TranslationKeys, EveryKeyOfTheSourcesIsInEveryFile)
{
    const QSet<QString> keys = keysInSources();
    ASSERT_GE(keys.size(), 10);
    for (const char *language : { "en", "uk", "bg", "ru", "pl" }) {
        const auto table = load(language);
        for (const QString &key : keys) {
            const auto found = table.find(key.toStdString());
            ASSERT_NE(found, table.end()) << language << ": missing \"" << key.toStdString() << "\"";
            ASSERT_TRUE(found->is_string());
            EXPECT_FALSE(found->get<std::string>().empty()) << language << ": " << key.toStdString();
        }
    }
}

TEST(TranslationKeys, TheFilesAgreeAndEnglishMapsEachPhraseToItself)
{
    const auto english = load("en");
    for (auto it = english.begin(); it != english.end(); ++it) {
        const std::string value = it.value().get<std::string>();
        if (hasOwnEnglishText(it.key(), value))
            EXPECT_NE(value, it.key()) << it.key();
        else
            EXPECT_EQ(value, it.key());
    }
    for (const char *language : { "uk", "bg", "ru", "pl" }) {
        const auto table = load(language);
        EXPECT_EQ(table.size(), english.size()) << language;
        int translated = 0;
        for (auto it = english.begin(); it != english.end(); ++it) {
            ASSERT_TRUE(table.contains(it.key())) << language << ": missing \"" << it.key() << "\"";
            const std::string value = table.at(it.key()).get<std::string>();
            EXPECT_FALSE(value.empty()) << language << ": " << it.key();
            translated += value != it.value().get<std::string>() ? 1 : 0;
            // A counted text gives every plural form of the language, each with its count.
            if (it.key().find("%n") != std::string::npos) {
                const QStringList forms = QString::fromStdString(value).split(QLatin1Char('|'));
                EXPECT_EQ(std::size_t(forms.size()), pluralForms(language)) << language << ": " << it.key();
                for (const QString &form : forms)
                    EXPECT_TRUE(form.contains(QStringLiteral("%n"))) << language << ": " << it.key();
            }
            // Named arguments survive translation.
            for (const char *arg : { "{limit}", "{imageSize}", "{videoSize}", "{fileSize}" }) {
                EXPECT_EQ(
                    value.find(arg) != std::string::npos, it.value().get<std::string>().find(arg) != std::string::npos)
                    << language << ": " << it.key() << " " << arg;
            }
        }
        // Only a few short words (MB, min, Lead) may read the same as in English.
        EXPECT_GT(translated, int(english.size()) * 9 / 10) << language;
    }
}

TEST(TranslationKeys, TheHttpClientFailureTextsAreTranslated)
{
    const auto table = load("uk");
    for (const char *text : { "Invalid SSL certificate", "Error due to a conflict", "Connection request timeout",
             "Format error occurred", "Internal Server Error", "No internet connection",
             "Not found request error occurred", "Connection receive timeout", "Request Cancelled",
             "Send timeout in connection with API server", "Service unavailable", "Too many requests",
             "Unable to process the data", "Unauthorized request error occurred", "Unexpected error occurred" }) {
        ASSERT_TRUE(table.contains(text)) << text;
    }
}

} // namespace
