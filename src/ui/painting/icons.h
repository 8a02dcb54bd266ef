#pragma once

#include "ui/painting/svg_picture.h"

#include <QColor>
#include <QIcon>
#include <QString>
#include <optional>

namespace telvana
{

// Pictures for names that come from data. Each mapping ends in a fallback
// picture, so any value from the service draws something; names from data
// never reach a path unchecked.
class AppIcons
{
public:
    static SvgPicture *popupMenuIcon(const QString &name, std::optional<QColor> color, QWidget *parent = nullptr);
    static SvgPicture *getPopupMenuIcon(
        const QString &name, std::optional<QColor> color = std::nullopt, QWidget *parent = nullptr);
    static SvgPicture *flag(const QString &countryCode, QWidget *parent = nullptr);
    static SvgPicture *getFlagByPhone(const QString &phoneNumber, QWidget *parent = nullptr);
    static SvgPicture *callStatus(const QString &status, double size, QWidget *parent = nullptr);
    static SvgPicture *device(const QString &deviceType, double size, QWidget *parent = nullptr);
    static SvgPicture *os(const QString &systemName, double size, QWidget *parent = nullptr);
    static SvgPicture *browser(const QString &browserName, double size, QWidget *parent = nullptr);
    static SvgPicture *messenger(const QString &channel, QWidget *parent = nullptr);
    // A standard icon of the kit ("phone", "search", "close", ...) from "assets/images/icons/".
    static SvgPicture *kitIcon(
        const QString &name, double size, std::optional<QColor> color = std::nullopt, QWidget *parent = nullptr);

    // The icon of a pop-up menu's action ("edit", "delete", "copy", ...), drawn
    // from the application's resources in the grey of the menu icons.
    static QIcon popupMenuActionIcon(const QString &name);

    // The asset paths behind the pictures.
    static QString popupMenuIconPath(const QString &name);
    static QString flagPath(const QString &countryCode);
    static QString flagPathByPhone(const QString &phoneNumber);
    static QString callStatusPath(const QString &status);
    static QString devicePath(const QString &deviceType);
    static QString osPath(const QString &systemName);
    static QString browserPath(const QString &browserName);
    static QString messengerPath(const QString &channel);
    static QString kitIconPath(const QString &name);
    // "assets/images/user/user_<last digit>.svg" for a visitor's phone number.
    static QString userIconPath(const QString &phoneNumber);

    // The key mappings (on the lower-cased input).
    static QString mapCallStatus(const QString &status);
    static QString mapDevice(const QString &deviceType);
    static QString mapOS(const QString &systemName);
    static QString mapBrowser(const QString &browserName);
    static QString mapMessenger(const QString &channel);
    // The lower-case two-letter region of the longest calling code that the
    // number's digits start with; empty when none matches.
    static QString countryCodeOfPhone(const QString &phoneNumber);

private:
    static SvgPicture *buildPicture(const QString &assetPath, double height, std::optional<QColor> color,
        SvgPicture::Fit fit, std::optional<double> width, QWidget *parent);
};

} // namespace telvana
