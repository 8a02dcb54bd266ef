// Names from the service and the paths built from them.
#include "data_providers/media_path_guard.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using telvana::MediaPathGuard;

namespace
{

struct NameCase {
    const char *name;
    const char16_t *text;
    bool safe;
};

class SafeNames : public ::testing::TestWithParam<NameCase>
{
};

TEST_P(SafeNames, RefusesSeparatorsControlAndDirectionCharacters)
{
    // fromUtf16 without a length stops at the first null character, so a case cannot carry a null
    // inside its text.
    const QString name = QString::fromUtf16(GetParam().text);
    EXPECT_EQ(MediaPathGuard::isSafeName(name), GetParam().safe);
}

// Two dots inside a longer name pass while ".." alone does not, and Hebrew letters pass while the
// invisible characters that steer direction do not.
INSTANTIATE_TEST_SUITE_P(MediaPathGuard, SafeNames,
    ::testing::Values(NameCase { "plain", u"report 2024..final.pdf", true },
        NameCase { "cyrillic_and_emoji", u"звіт 😀.png", true },
        NameCase { "right_to_left_text", u"\u05e9\u05dc\u05d5\u05dd.txt", true },
        NameCase { "right_to_left_override", u"invoice\u202egpj.exe", false },
        NameCase { "left_to_right_override", u"a\u202db.txt", false },
        NameCase { "right_to_left_embedding", u"a\u202bb.txt", false },
        NameCase { "right_to_left_isolate", u"a\u2067b.txt", false },
        NameCase { "pop_directional_isolate", u"a\u2069b.txt", false },
        NameCase { "right_to_left_mark", u"a\u200fb.txt", false },
        NameCase { "arabic_letter_mark", u"a\u061cb.txt", false },
        NameCase { "line_separator", u"a\u2028b.txt", false }, NameCase { "c1_control", u"a\u0085b.txt", false },
        NameCase { "line_break", u"a\nb.txt", false }, NameCase { "parent", u"..", false },
        NameCase { "separator", u"a/b", false }),
    [](const auto &info) { return std::string(info.param.name); });

// A link in the media folder whose target does not exist would let a write
// create that target wherever the link points.
TEST(MediaPathGuard, DanglingLinkIsRefused)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("media"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // QFile::link takes the target first and the link second. The "outside" folder is not created
    // in this test, so the target is missing.
    ASSERT_TRUE(
        QFile::link(dir.filePath(QStringLiteral("outside/missing.png")), folder + QStringLiteral("/photo.png")));
    // This target would lie inside the folder but is missing too, so the refusal cannot rest on
    // where the link leads.
    ASSERT_TRUE(QFile::link(folder + QStringLiteral("/gone"), folder + QStringLiteral("/inside.png")));
    // Opening for writing creates an empty regular file, the counterpart to the two links.
    QFile existing(folder + QStringLiteral("/kept.png"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();

    EXPECT_FALSE(MediaPathGuard::resolveInside(folder, QStringLiteral("photo.png")).has_value());
    EXPECT_FALSE(MediaPathGuard::resolveInside(folder, QStringLiteral("inside.png")).has_value());
    EXPECT_FALSE(MediaPathGuard::isInside(folder, folder + QStringLiteral("/photo.png")));
    EXPECT_EQ(MediaPathGuard::resolveInside(folder, QStringLiteral("kept.png")), folder + QStringLiteral("/kept.png"));
    // Nothing exists under this name, not even a link, so absence alone is no ground for refusal.
    EXPECT_EQ(MediaPathGuard::resolveInside(folder, QStringLiteral("new.png")), folder + QStringLiteral("/new.png"));
}

// A folder inside that is a link to somewhere outside: nothing new may go below it.
TEST(MediaPathGuard, NewFileBelowALinkLeadingOutsideIsRefused)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("media"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("outside"))));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("outside")), folder + QStringLiteral("/d1")));
    // The file itself does not exist yet, so the answer has to come from the linked folder above
    // it.
    EXPECT_FALSE(MediaPathGuard::isInside(folder, folder + QStringLiteral("/d1/new.png")));
    // The same question below a real folder gives the opposite answer, so new files in subfolders
    // stay possible.
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/d2")));
    EXPECT_TRUE(MediaPathGuard::isInside(folder, folder + QStringLiteral("/d2/new.png")));
}

} // namespace
