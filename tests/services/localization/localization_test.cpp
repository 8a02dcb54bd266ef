/*
 * Checks how the shared Localization object chooses a language, looks up phrases, fills in
 * arguments and plural forms, and falls back when a table lacks a key. The tests work on one
 * process-wide instance and on the language remembered in QSettings, so the fixture resets both
 * before and after each test. Two tests write small JSON tables to a temporary folder and then
 * call setTranslationsFolder() followed by init(), to control exactly which keys are absent.
 */
#include "services/localization.h"

#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using telvana::Localization;
using telvana::translate;

namespace
{

class LocalizationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A language remembered by an earlier test or run would otherwise leak into the tests that
        // start without a language.
        QSettings().remove(QStringLiteral("localization/language"));
        Localization::instance().setTranslationsFolder(QStringLiteral(":/assets/translations"));
        Localization::instance().init(QStringLiteral("en"), QStringLiteral("en"));
    }
    void TearDown() override
    {
        // Tests with a temporary folder have deleted it by now, so the instance must be pointed
        // back at the built-in tables before init().
        Localization::instance().setTranslationsFolder(QStringLiteral(":/assets/translations"));
        QSettings().remove(QStringLiteral("localization/language"));
        Localization::instance().init(QStringLiteral("en"), QStringLiteral("en"));
    }
};

TEST_F(LocalizationTest, LanguageCodeTakesOnlyTheLanguagePartOfALocale)
{
    // Region, encoding and script suffixes are cut off and case is folded. An empty code means
    // unsupported or malformed: "de" is well formed but not among the supported languages, and
    // "../en" is rejected, not trimmed to "en".
    struct Case {
        const char *input;
        const char *code;
    } cases[] = { { "uk", "uk" }, { "uk_UA", "uk" }, { "pl-PL", "pl" }, { "RU", "ru" }, { "bg.UTF-8", "bg" },
        { "de", "" }, { "", "" }, { "../en", "" }, { "en@latin", "en" } };
    for (const auto &c : cases)
        EXPECT_EQ(Localization::languageCodeOf(QString::fromUtf8(c.input)), QString::fromUtf8(c.code)) << c.input;
}

TEST_F(LocalizationTest, TranslatesByTheEnglishPhraseAndChangesAtRunTime)
{
    EXPECT_EQ(translate("Search"), QStringLiteral("Search"));
    QSignalSpy changed(&Localization::instance(), &Localization::languageChanged);
    ASSERT_TRUE(Localization::instance().setLanguage(QStringLiteral("uk")));
    // The signal is counted straight after the call, so it has to be emitted before setLanguage()
    // returns.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toString(), QStringLiteral("uk"));
    EXPECT_EQ(translate("Search"), QStringLiteral("Пошук"));
    EXPECT_EQ(translate(QStringLiteral("No internet connection")), QStringLiteral("Немає підключення до інтернету"));
    ASSERT_TRUE(Localization::instance().setLanguage(QStringLiteral("pl_PL")));
    EXPECT_EQ(translate("Search"), QStringLiteral("Szukaj"));
    // Setting the same language again announces nothing.
    Localization::instance().setLanguage(QStringLiteral("pl"));
    // One signal for uk and one for pl. "pl_PL" was reduced to "pl", so the later request for "pl"
    // is no change.
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(LocalizationTest, UnknownPhraseComesBackUnchangedAndUnsupportedLanguageIsIgnored)
{
    Localization::instance().setLanguage(QStringLiteral("ru"));
    EXPECT_EQ(translate("A phrase nobody translated"), QStringLiteral("A phrase nobody translated"));
    // A refused language leaves the current one in place, which is why Russian is still expected
    // below.
    EXPECT_FALSE(Localization::instance().setLanguage(QStringLiteral("de")));
    EXPECT_EQ(Localization::instance().language(), QStringLiteral("ru"));
}

TEST_F(LocalizationTest, IdentifierKeysReadAsTextInEnglish)
{
    EXPECT_EQ(translate("coming_soon"), QStringLiteral("Coming soon"));
}

TEST_F(LocalizationTest, NamedArgumentsAreFilledIn)
{
    Localization::instance().setLanguage(QStringLiteral("en"));
    // The key is a short name for a longer text. Each argument replaces the placeholder of its
    // name, so "limit" fills {limit} with 10.
    const QString text = translate(QStringLiteral("Select files"),
        { { QStringLiteral("limit"), QStringLiteral("10") }, { QStringLiteral("imageSize"), QStringLiteral("5 MB") },
            { QStringLiteral("fileSize"), QStringLiteral("20 MB") } });
    EXPECT_EQ(text, QStringLiteral("Select up to 10 files. Images up to 5 MB, files up to 20 MB"));
}

TEST_F(LocalizationTest, CountedTextsTakeTheLanguagesPluralForm)
{
    // The numbers sit on the edges of the plural rules. In Ukrainian 21 takes the form of 1, while
    // 11 takes that of 5; 24 takes the form of 2, while 12 does not. Polish keeps its singular for
    // 1 alone, so 21 takes the form of 13.
    struct Case {
        const char *language;
        qint64 n;
        const char *text;
    } cases[] = {
        { "en", 1, "1 call waiting" },
        { "en", 0, "0 calls waiting" },
        { "en", 2, "2 calls waiting" },
        { "uk", 1, "1 дзвінок в очікуванні" },
        { "uk", 2, "2 дзвінки в очікуванні" },
        { "uk", 5, "5 дзвінків в очікуванні" },
        { "uk", 11, "11 дзвінків в очікуванні" },
        { "uk", 21, "21 дзвінок в очікуванні" },
        { "uk", 12, "12 дзвінків в очікуванні" },
        { "uk", 24, "24 дзвінки в очікуванні" },
        { "ru", 3, "3 звонка в ожидании" },
        { "ru", 111, "111 звонков в ожидании" },
        { "bg", 1, "1 чакащо обаждане" },
        { "bg", 4, "4 чакащи обаждания" },
        { "pl", 1, "1 połączenie oczekujące" },
        { "pl", 3, "3 połączenia oczekujące" },
        { "pl", 13, "13 połączeń oczekujących" },
        { "pl", 21, "21 połączeń oczekujących" },
        { "pl", 22, "22 połączenia oczekujące" },
    };
    for (const auto &c : cases) {
        // The language changes inside the loop, so a case does not depend on the ones before it.
        Localization::instance().setLanguage(QString::fromLatin1(c.language));
        EXPECT_EQ(translate("%n calls waiting", c.n), QString::fromUtf8(c.text)) << c.language << " " << c.n;
    }
}

TEST_F(LocalizationTest, ACountedTextWithoutATranslationUsesTheFallbacksForms)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Returns nothing because ASSERT_TRUE works only in functions returning void. The file is
    // closed when the lambda ends, so its content is on disk before init() reads it.
    const auto write = [&](const char *name, const QByteArray &content) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    };
    // Forms are separated by "|" in the order of the language's plural rule: 1 takes "%n file" and
    // 3 takes "%n files".
    write("en.json", R"({"%n files": "%n file|%n files"})");
    write("ru.json", R"({"%n rows": "%n строка"})");
    Localization::instance().setTranslationsFolder(dir.path());
    QSettings().remove(QStringLiteral("localization/language"));
    Localization::instance().init(QStringLiteral("ru"), QStringLiteral("en"));
    // English forms under the English rule, though Russian is current.
    EXPECT_EQ(translate("%n files", 1), QStringLiteral("1 file"));
    EXPECT_EQ(translate("%n files", 3), QStringLiteral("3 files"));
    // A table short of forms gives its last one; an unknown key is its own text.
    EXPECT_EQ(translate("%n rows", 5), QStringLiteral("5 строка"));
    // The count is filled in even when the text is the key itself.
    EXPECT_EQ(translate("%n unknown", 7), QStringLiteral("7 unknown"));
}

TEST_F(LocalizationTest, TheStartLanguageWinsAndTheRememberedOneServesAStartWithout)
{
    Localization::instance().setLanguage(QStringLiteral("bg"));
    // The next start is given the stored setting, Russian: it is used.
    Localization::instance().init(QStringLiteral("ru"), QStringLiteral("ru"));
    EXPECT_EQ(Localization::instance().language(), QStringLiteral("ru"));
    // Without a start language the remembered one is used.
    Localization::instance().setLanguage(QStringLiteral("bg"));
    // With an empty start language the remembered bg wins over the fallback en.
    Localization::instance().init(QString(), QStringLiteral("en"));
    EXPECT_EQ(Localization::instance().language(), QStringLiteral("bg"));
    QSettings().remove(QStringLiteral("localization/language"));
    // With nothing remembered the start language decides, and its region part is dropped as in
    // setLanguage().
    Localization::instance().init(QStringLiteral("ru_RU"), QStringLiteral("en"));
    EXPECT_EQ(Localization::instance().language(), QStringLiteral("ru"));
}

TEST_F(LocalizationTest, MissingKeyFallsBackToTheFallbackLanguage)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto write = [&](const char *name, const QByteArray &content) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    };
    write("en.json", R"({"Only in English": "Only in English", "Both": "Both"})");
    // Lacks "Only in English", so that lookup has to go on to the English table.
    write("pl.json", R"({"Both": "Oba"})");
    write("uk.json", "{ not json");
    Localization::instance().setTranslationsFolder(dir.path());
    QSettings().remove(QStringLiteral("localization/language"));
    Localization::instance().init(QStringLiteral("pl"), QStringLiteral("en"));
    EXPECT_EQ(translate("Both"), QStringLiteral("Oba"));
    EXPECT_EQ(translate("Only in English"), QStringLiteral("Only in English"));
    // A broken file gives an empty table: every phrase falls back, nothing throws.
    Localization::instance().setLanguage(QStringLiteral("uk"));
    // "Both" exists in Polish as "Oba"; getting the English text shows that the previous
    // language's table is not kept when the new one cannot be parsed.
    EXPECT_EQ(translate("Both"), QStringLiteral("Both"));
}

} // namespace
