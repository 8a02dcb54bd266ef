/*
 * Checks that the built program carries its commit and platform name, and that tests write to a
 * home folder of their own.
 */
#include "env_values.h"

#include <QFile>
#include <QStandardPaths>
#include <gtest/gtest.h>

// The build carries its configuration and its build information as assets.
TEST(BuildSmoke, BuildInformationIsEmbedded)
{
    QFile commit(QStringLiteral(":/assets/git.commit"));
    ASSERT_TRUE(commit.open(QIODevice::ReadOnly));
    // Trimmed first, so that a file holding just a line break counts as empty.
    EXPECT_FALSE(commit.readAll().trimmed().isEmpty());
    EXPECT_STREQ(telvana::env_values::servicePlatformName, "windows");
}

TEST(BuildSmoke, TestsRunInAPrivateHome)
{
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    EXPECT_TRUE(docs.contains(QStringLiteral("telvana-test-"))) << docs.toStdString();
}
