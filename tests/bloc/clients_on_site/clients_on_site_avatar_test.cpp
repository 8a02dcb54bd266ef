// A visitor row's avatar follows the last digit of the phone; a phone without
// any digit gets the placeholder instead of a picture name that does not exist.
#include "bloc/clients_on_site/clients_on_site_avatar.h"

#include <QFileInfo>
#include <gtest/gtest.h>

using namespace telvana;

TEST(ClientsOnSiteAvatar, LastDigitOrThePlaceholder)
{
    struct Case {
        QString phone;
        QString avatar;
    };
    const QString placeholder = QStringLiteral("assets/images/user/user_3.svg");
    const Case cases[] = {
        { QStringLiteral("+380 (50) 111-22-37"), QStringLiteral("assets/images/user/user_7.svg") },
        { QStringLiteral("380671234560"), QStringLiteral("assets/images/user/user_0.svg") },
        { QStringLiteral("0939 x"), QStringLiteral("assets/images/user/user_9.svg") },
        { QStringLiteral("maria@example.com"), placeholder },
        { QStringLiteral("Maria"), placeholder },
        { QStringLiteral("+ ( ) -"), placeholder },
        { QString(), placeholder },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.phone.toStdString());
        ClientOnSite client;
        client.userfield = c.phone;
        const QString path = clientOnSiteAvatarPath(client);
        EXPECT_EQ(path, c.avatar);
        EXPECT_TRUE(QFileInfo::exists(QStringLiteral(TELVANA_SOURCE_DIR "/") + path)) << path.toStdString();
    }
}
