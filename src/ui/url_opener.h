#pragma once

#include <QString>
#include <QUrl>
#include <functional>

class QWidget;

namespace telvana
{

// Opens links and mail addresses with the system's URL opener. When the
// address cannot be opened, an alert snack bar says so in the window of the
// context (while that view is still on screen).
class UrlOpener
{
public:
    static void launch(QWidget *context, const QString &url);
    // Replaces the system opener (tests); an empty function restores it.
    static void setOpener(std::function<bool(const QUrl &)> opener);
};

} // namespace telvana
