#pragma once

#include <QHash>
#include <QIcon>
#include <QString>
#include <functional>
#include <optional>

namespace telvana
{

// Draws a badge image over the application's window icon (the nearest Linux
// form of a taskbar overlay icon) and hands the result to a sink; by default
// the application's window icon (QGuiApplication::setWindowIcon).
class WindowIconBadge
{
public:
    using IconSink = std::function<void(const QIcon &)>;

    explicit WindowIconBadge(IconSink sink = {}, std::optional<QIcon> baseIcon = std::nullopt);

    // The badge image at `resourcePath` (":/assets/images/counter/..."), or no
    // badge. The same badge again changes nothing.
    void setOverlay(const std::optional<QString> &resourcePath);

    // The base icon with the badge in its lower right quarter-and-more, at the
    // sizes window lists and task switchers ask for (16 to 128 pixels).
    static QIcon compose(const QIcon &base, const QString &resourcePath);

private:
    QIcon base();

    IconSink m_sink;
    std::optional<QIcon> m_base;
    // The badge the window icon shows; unset before the first.
    std::optional<std::optional<QString>> m_shown;
    // Each badge drawn so far (a dot, 1 to 9, 9+), by its image.
    QHash<QString, QIcon> m_composed;
};

} // namespace telvana
