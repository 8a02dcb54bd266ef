/*
 * Hands Qt the application's names, icon and theme. One constant serves as both application name
 * and desktop file name, so changing it moves the settings and the desktop entry together.
 */
#include "app_identity.h"

#include "ui/painting/app_theme.h"

#include <QApplication>
#include <QIcon>

namespace telvana
{

void applyApplicationIdentity(QApplication &app)
{
    QCoreApplication::setOrganizationName(QString::fromLatin1(kOrganizationName));
    QCoreApplication::setApplicationName(QString::fromLatin1(kApplicationName));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Telvana"));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kApplicationName));
    QApplication::setWindowIcon(QIcon(QString::fromLatin1(kApplicationIcon)));
    AppTheme::apply(app);
}

} // namespace telvana
