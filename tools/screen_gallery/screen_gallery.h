// The screen gallery: each feature registers its screens with fixture states,
// and the gallery renders every one at 320 and 600 px wide.
//
//   TELVANA_GALLERY_SCREENS(login)
//   {
//       gallery.add("login_empty", [] { return new LoginView(...); });
//   }
#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

namespace telvana::gallery
{

struct Screen {
    QString name; // file name stem: <name>_<width>.png
    std::function<QWidget *()> build; // a new top-level widget in its fixture state
    int height = 0; // 0: the window's default height (710)
};

class ScreenGallery
{
public:
    void add(const QString &name, std::function<QWidget *()> build, int height = 0)
    {
        m_screens.push_back({ name, std::move(build), height });
    }
    const std::vector<Screen> &screens() const { return m_screens; }

private:
    std::vector<Screen> m_screens;
};

// Text that comes from outside in the fixtures (clients' and callers' names,
// visitors' UTM values, templates, CRM data): as it is, or, in the hostile run
// (TELVANA_GALLERY_HOSTILE=1), wrapped in markup that must show as typed.
QString outside(const QString &text);
inline QString outside(const char *utf8)
{
    return outside(QString::fromUtf8(utf8));
}
bool hostileRun();

// Gives a screen that is not on a navigator a snack-bar place along its
// bottom edge. The gallery does so after building every screen; a screen that
// shows a notice while it is being built calls it first.
void hostSnackBars(QWidget *screen);

using Registration = void (*)(ScreenGallery &);

// Keeps the registration functions of every feature file.
std::vector<Registration> &registrations();

struct Registrar {
    explicit Registrar(Registration registration) { registrations().push_back(registration); }
};

} // namespace telvana::gallery

#define TELVANA_GALLERY_SCREENS(feature)                                                                               \
    static void telvanaGalleryScreens_##feature(::telvana::gallery::ScreenGallery &gallery);                           \
    static const ::telvana::gallery::Registrar telvanaGalleryRegistrar_##feature(&telvanaGalleryScreens_##feature);    \
    static void telvanaGalleryScreens_##feature([[maybe_unused]] ::telvana::gallery::ScreenGallery &gallery)
