/*
 * Checks which links reach the desktop, what the caller's notice callback receives when one does
 * not open, and how percent-encoded text is decoded. The link tests pass a RecordingOpener to
 * launch() and mailTo(), so no real application starts: the test steers the desktop's answer
 * through it and reads back the URLs it was given. launch() answers true when the opener was asked
 * and accepted; a rejected scheme ends before the opener, a refusal after it, and both end in the
 * same notice.
 */
#include "services/helpers/uri_helper.h"

#include <gtest/gtest.h>

using namespace telvana;

namespace
{
// Records what would have been opened; says yes unless told otherwise.
struct RecordingOpener : LinkOpener {
    QList<QUrl> opened;
    bool accepts = true;
    bool openUrl(const QUrl &url) override
    {
        opened.append(url);
        return accepts;
    }
};
} // namespace

TEST(UriHelper, OpensOnlyWebMailAndPhoneLinks)
{
    const std::pair<const char *, bool> cases[] = {
        { "https://example.org/help", true },
        { "http://example.org", true },
        { "HTTPS://example.org", true },
        { "mailto:support@example.org", true },
        { "tel:+380441234567", true },
        { "file:///etc/passwd", false },
        { "javascript:alert(1)", false },
        { "smb://server/share", false },
        { "example.org/no-scheme", false },
        { "", false },
    };
    for (const auto &[url, opens] : cases) {
        // A fresh opener and notice list for each case, so the sizes compared below belong to this
        // link alone.
        RecordingOpener opener;
        QStringList notices;
        const bool opened = UriHelper::launch(
            url, [&](const QString &m) { notices.append(m); }, opener);
        EXPECT_EQ(opened, opens) << url;
        EXPECT_EQ(opener.opened.size(), opens ? 1 : 0) << url;
        // The notice repeats the link as it was given, so the empty link still produces "Could not
        // launch " with nothing after it.
        EXPECT_EQ(notices, opens ? QStringList {} : QStringList { QStringLiteral("Could not launch ") + url }) << url;
    }
}

TEST(UriHelper, DesktopRefusalEndsInTheNotice)
{
    RecordingOpener opener;
    opener.accepts = false;
    QStringList notices;
    EXPECT_FALSE(UriHelper::launch(
        "https://example.org", [&](const QString &m) { notices.append(m); }, opener));
    EXPECT_EQ(notices, QStringList { "Could not launch https://example.org" });
    // Without a notice callback (the view is gone) nothing else happens.
    EXPECT_FALSE(UriHelper::launch("https://example.org", {}, opener));
}

TEST(UriHelper, MailTo)
{
    RecordingOpener opener;
    UriHelper::mailTo("support@example.org", {}, opener);
    ASSERT_EQ(opener.opened.size(), 1);
    EXPECT_EQ(opener.opened[0].scheme(), "mailto");
    EXPECT_EQ(opener.opened[0].path(), "support@example.org");
}

TEST(UriHelper, SafeDecode)
{
    const std::pair<const char *, const char *> cases[] = {
        { "report%202026.pdf", "report 2026.pdf" },
        { "%D0%B7%D0%B2%D1%96%D1%82.txt", "звіт.txt" },
        { "a+b", "a+b" }, // one component: "+" stays
        { "100%", "100%" }, // lone percent sign
        { "50%zz", "50%zz" }, // not hex
        { "%FF%FE", "%FF%FE" }, // not UTF-8
        { "plain", "plain" },
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(UriHelper::safeDecodeUri(QString::fromUtf8(text)), QString::fromUtf8(expected)) << text;
    // A missing value decodes to an empty string instead of throwing, so callers may pass an
    // optional straight through.
    EXPECT_EQ(UriHelper::safeDecodeUri(std::nullopt), "");
}
