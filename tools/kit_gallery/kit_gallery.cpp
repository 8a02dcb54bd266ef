// Renders every widget of the UI kit into PNG files, one sheet per group and
// window width:  telvana-kit-gallery [output folder] [language]
#include "services/localization.h"
#include "ui/buttons/capsule_button.h"
#include "ui/buttons/close_dialog_button.h"
#include "ui/buttons/custom_button.h"
#include "ui/buttons/custom_button_without_bg.h"
#include "ui/buttons/delay_button.h"
#include "ui/buttons/hyperlink_button.h"
#include "ui/buttons/phone_buttons.h"
#include "ui/buttons/power_dialer_buttons.h"
#include "ui/elements/dummy_icon.h"
#include "ui/elements/list_separator.h"
#include "ui/elements/popup_dialog.h"
#include "ui/elements/search.h"
#include "ui/form/contact_page_field.h"
#include "ui/form/login_field.h"
#include "ui/form/password_field.h"
#include "ui/form/registration_server_field.h"
#include "ui/form/stun_server_field.h"
#include "ui/navigator/navigator.h"
#include "ui/notifications/snackbars.h"
#include "ui/notifications/top_notification.h"
#include "ui/painting/app_colors.h"
#include "ui/painting/app_theme.h"
#include "ui/painting/icons.h"
#include "ui/painting/styles.h"
#include "ui/painting/svg_picture.h"
#include "ui/widgets/avatar.h"
#include "ui/widgets/coming_soon.h"
#include "ui/widgets/debug_mode_wrapper.h"
#include "ui/widgets/dialog_appbar.h"
#include "ui/widgets/empty_page.h"
#include "ui/widgets/error_page.h"
#include "ui/widgets/expandable_list.h"
#include "ui/widgets/expandable_tile.h"
#include "ui/widgets/loading_view.h"
#include "ui/widgets/no_data_view.h"
#include "ui/widgets/privacy_policy.h"
#include "ui/widgets/settings/settings_dialog.h"
#include "ui/widgets/simple_page.h"
#include "ui/widgets/two_columns.h"

#include <QApplication>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cstdio>
#include <functional>

using namespace telvana;

namespace
{

// Returns a label without a parent; the layout it is added to gives it one, and with it an owner.
QLabel *caption(const QString &text)
{
    auto *label = new QLabel(text);
    QFont font(QStringLiteral("Roboto"));
    // Set in pixels and not points, so the caption's size does not follow the screen's resolution.
    font.setPixelSize(11);
    label->setFont(font);
    QPalette palette = label->palette();
    // Black at 140 of 255, about 55 % opacity, keeps the caption apart from the widget it names.
    palette.setColor(QPalette::WindowText, QColor(0, 0, 0, 140));
    label->setPalette(palette);
    return label;
}

// Puts the widgets side by side in a box of their own. The layout makes the box their parent, so
// they are deleted with it, and the caller only has to hand the box on.
QWidget *row(std::initializer_list<QWidget *> widgets)
{
    auto *box = new QWidget;
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    for (QWidget *widget : widgets)
        layout->addWidget(widget);
    // Takes the rest of the width, so the widgets stay at the left next to each other instead of
    // being spread over the row.
    layout->addStretch(1);
    return box;
}

// A white sheet of captioned widgets, one below the other.
class Sheet : public QWidget
{
public:
    Sheet()
    {
        // The white Window colour set below is painted only when the widget fills its own
        // background.
        setAutoFillBackground(true);
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, Qt::white);
        setPalette(palette);
        m_layout = new QVBoxLayout(this);
        m_layout->setContentsMargins(12, 12, 12, 12);
        m_layout->setSpacing(6);
    }
    // Both the caption and the widget become children of the sheet, so deleting the sheet deletes
    // everything added to it.
    void add(const QString &name, QWidget *widget)
    {
        m_layout->addWidget(caption(name));
        m_layout->addWidget(widget);
    }
    // Call this after the last add(): the stretch collects spare height at the bottom, and a
    // widget added later would land below it.
    void finish() { m_layout->addStretch(1); }

private:
    // Belongs to the sheet, which deletes it as its installed layout.
    QVBoxLayout *m_layout;
};

// Draws all groups for one window width into one folder. Each group method builds its widgets,
// puts them on a Sheet or over a page in a Navigator, and hands the result to save(), which lays
// it out, writes the picture and deletes it. The width and the folder stay the same for the whole
// life of the object.
class Gallery
{
public:
    Gallery(QDir out, int width)
        : m_out(std::move(out))
        , m_width(width)
    {
        // This window is never shown by the gallery; it carries the width to draw for. It is
        // resized and registered before any widget is built, because the group methods ask for
        // style sizes without passing a width.
        m_window.resize(width, 710);
        styles::setDisplayWindow(&m_window);
    }

    // Lays the widget out at the window's width and writes <name>_<width>.png.
    void save(const QString &name, QWidget *widget, int height = 0)
    {
        // Has to be set before show(): the widget then gets its style, layout and show events
        // without a window appearing.
        widget->setAttribute(Qt::WA_DontShowOnScreen);
        // A given height wins. Otherwise the height for this width is used if the widget has one,
        // else its size hint, and at least 80 in both cases: a hint of 50 gives 80.
        const int h = height > 0
            ? height
            : qMax(80,
                widget->heightForWidth(m_width) > 0 ? widget->heightForWidth(m_width) : widget->sizeHint().height());
        widget->resize(m_width, h);
        widget->show();
        // Handling one round of events can post further ones, such as layout requests from nested
        // widgets, so a single round may leave the layout unfinished.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        // The size hint can grow once the widget is styled and laid out, so a free height is taken
        // again. It only grows: with h at 80 a hint of 95 gives 95, and a hint of 60 stays at 80.
        widget->resize(m_width, height > 0 ? height : qMax(h, widget->sizeHint().height()));
        QCoreApplication::processEvents();
        // The name "buttons" at width 320 becomes buttons_320.png, so the runs for different
        // widths do not overwrite each other.
        const QString file = m_out.filePath(QStringLiteral("%1_%2.png").arg(name).arg(m_width));
        // A picture that cannot be written is reported on stderr and the run goes on with the next
        // one.
        if (!widget->grab().save(file))
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
        else
            std::printf("%s\n", qPrintable(file));
        // save() takes ownership, so the widget must come from new, have no other owner, and not
        // be used by the caller afterwards.
        delete widget;
    }

    // A navigator with a plain page, for snack bars and dialogs.
    Navigator *navigatorWithPage(const QString &title)
    {
        // Returned without an owner; the callers pass it to save(), which deletes it together with
        // its page.
        auto *navigator = new Navigator;
        auto *page = new QWidget;
        page->setAutoFillBackground(true);
        auto *layout = new QVBoxLayout(page);
        auto *label = new QLabel(title);
        QFont font(QStringLiteral("Roboto"));
        font.setPixelSize(16);
        label->setFont(font);
        layout->addWidget(label);
        // Keeps the title at the top and leaves the rest of the page empty.
        layout->addStretch(1);
        // The page has to be on the stack before the caller shows anything, because the notices
        // and dialogs are placed over the current page.
        navigator->push(page, QStringLiteral("/"));
        return navigator;
    }

    // Each group builds its own widgets, so the order here only decides the order of the files.
    // One run writes 19 pictures.
    void run()
    {
        buttons();
        fields();
        notifications();
        views();
        dialogs();
        lists();
        icons();
    }

private:
    // The actions are empty lambdas because nothing is clicked here. They still have to be passed,
    // since a button without an action is drawn disabled, as the row with nullptr shows.
    void buttons()
    {
        auto *sheet = new Sheet;
        sheet->add(QStringLiteral("PrimaryButton, CancelButton (160)"),
            row({ new PrimaryButton(QStringLiteral("Confirm"), [] {}),
                new CancelButton(QStringLiteral("Cancel"), [] {}) }));
        sheet->add(QStringLiteral("WarningButton, SecondaryButton (80)"),
            row({ new WarningButton(translate("Apply changes now"), [] {}),
                new SecondaryButton(
                    translate("Lead"), [] {}, 80, styles::getFontSizeMedium()) }));
        sheet->add(QStringLiteral("PrimaryButton without action (disabled)"),
            row({ new PrimaryButton(translate("Reload"), nullptr) }));
        sheet->add(QStringLiteral("PrimaryButtonWithoutBg, CancelButtonWithoutBg"),
            row({ new PrimaryButtonWithoutBg(QStringLiteral("Transfer"), [] {}),
                new CancelButtonWithoutBg(QStringLiteral("Cancel"), [] {}) }));
        sheet->add(QStringLiteral("PrimaryButtonWithoutBg (enabled false)"),
            row({ new PrimaryButtonWithoutBg(
                QStringLiteral("Transfer"), [] {}, false) }));
        sheet->add(QStringLiteral("PrimaryDelayButton"),
            row({ new PrimaryDelayButton(translate("Allow permissions"), [] {}) }));
        sheet->add(QStringLiteral("HyperlinkButton (short, long)"),
            row({ new HyperlinkButton(translate("Forgot your password?"), QStringLiteral("http://127.0.0.1/forgot"),
                QColor::fromRgba(AppColors::primary), 14) }));
        // Kept in a variable, unlike the other buttons, because its width has to be limited before
        // it goes on the sheet.
        auto *longLink = new HyperlinkButton(
            QStringLiteral("https://shop.example.invalid/catalogue/phones/desk/very-long-page-address?utm_source=ads"),
            QStringLiteral("https://shop.example.invalid/"), QColor(0xFF2F80ED), 14);
        // The sheet's margins of 12 leave 296 of 320 pixels. The limit of 280 is narrower than
        // that, so the long text has to be cut.
        longLink->setMaximumWidth(m_width - 40);
        sheet->add(QStringLiteral("HyperlinkButton cut with an ellipsis"), longLink);
        sheet->add(QStringLiteral("CapsuleButton, CloseDialogButton"),
            row({ new CapsuleButton([] {}, translate("Clear cache")), new CloseDialogButton([] {}) }));
        sheet->add(QStringLiteral("PickUpPhone, PutDownPhone (getSizeCallingBtn), SmsNumber"),
            row({ new PickUpPhone([] {}, 5), new PutDownPhone([] {}, 5), new SmsNumber([] {}) }));
        sheet->add(QStringLiteral("PickUpPhoneBig, PutDownPhoneBig (buttonSizeDialPad)"),
            row({ new PickUpPhoneBig([] {}), new PutDownPhoneBig([] {}) }));
        auto *controls = row({ new DialpadButton([] {}), new NewCallButton([] {}), new CreateContactButton([] {}) });
        // A child widget paints its palette's Window colour only with this set; without it the
        // white of the sheet would show through.
        controls->setAutoFillBackground(true);
        // A copy of the strip's palette, changed to light grey and used again for the power dialer
        // strip below.
        QPalette grey = controls->palette();
        grey.setColor(QPalette::Window, QColor(0xFFEEEEEE));
        controls->setPalette(grey);
        sheet->add(QStringLiteral("DialpadButton, NewCallButton, CreateContactButton (58)"), controls);
        auto *dialer = row({ new PowerDialerPlay([] {}), new PowerDialerNext([] {}), new PowerDialerPause([] {}) });
        dialer->setAutoFillBackground(true);
        dialer->setPalette(grey);
        sheet->add(QStringLiteral("PowerDialerPlay, PowerDialerNext, PowerDialerPause"), dialer);
        sheet->finish();
        save(QStringLiteral("buttons"), sheet);
    }

    // Shows the form fields empty, filled in and with an error, all on one sheet.
    void fields()
    {
        auto *sheet = new Sheet;
        sheet->add(
            QStringLiteral("LoginField"), new LoginField(QStringLiteral("name@company.com"), QStringLiteral("Login")));
        auto *login = new LoginField(QStringLiteral("name@company.com"), QStringLiteral("Login"), 120, {}, {}, {},
            translate("Username too short"));
        // The text is set after construction, so the field is drawn with content and its error
        // message instead of the hint.
        login->setText(QStringLiteral("anna"));
        sheet->add(QStringLiteral("LoginField with an error"), login);
        auto *password = new PasswordField(QString(), QStringLiteral("Password"));
        // An empty field would show only its hint; with a text in it the picture shows how the
        // characters are masked.
        password->setText(QStringLiteral("secret-password"));
        sheet->add(QStringLiteral("PasswordField (hidden)"), password);
        sheet->add(QStringLiteral("STUNServerField"),
            new STUNServerField(
                QStringLiteral("stun.example.invalid:3478"), QStringLiteral("host:port"), translate("STUN server")));
        sheet->add(QStringLiteral("RegistrationServerField"),
            new RegistrationServerField(QString(), QStringLiteral("sip.example.invalid"),
                translate("User registration server") + QStringLiteral(": sip.local")));
        auto *name = new ContactPageField(
            QStringLiteral("Full name"), QStringLiteral("person"), 50, {}, translate("Enter name"));
        sheet->add(QStringLiteral("ContactPageField"), name);
        auto *phone = new ContactPageField(QStringLiteral("Enter phone number"), QStringLiteral("phone"), 50, {},
            translate("Enter phone number"), AppIcons::kitIcon(QStringLiteral("close"), 18, AppColors::black60()));
        // This field is given its error text directly, while the login field above gets its
        // message through the constructor.
        phone->setErrorText(QStringLiteral("Invalid number"));
        sheet->add(QStringLiteral("ContactPageField with suffix and error"), phone);
        sheet->add(QStringLiteral("Search"), new Search([](const QString &) {}));
        // The third argument is the action for clearing, which the plain search field above does
        // without.
        auto *search = new Search([](const QString &) {}, false, [] {}, true);
        sheet->add(QStringLiteral("Search with clear"), search);
        sheet->add(QStringLiteral("PrivacyPolicy"), new PrivacyPolicy);
        sheet->finish();
        save(QStringLiteral("fields"), sheet);
    }

    // The top notifications are ordinary widgets and share a sheet. A snack bar is shown over a
    // navigator's current page, so each of the three gets a navigator and a picture of its own.
    void notifications()
    {
        auto *sheet = new Sheet;
        sheet->add(QStringLiteral("TopNotification (PBX)"),
            new TopNotification(QStringLiteral("Unable to establish connection with PBX servers"),
                QStringLiteral("phone_link_off"), QColor::fromRgba(AppColors::pbxNotice)));
        sheet->add(QStringLiteral("TopNotification (notifications)"),
            new TopNotification(QStringLiteral("Permission to receive notifications is missing. Enable settings to "
                                               "receive notifications about new chats and calls"),
                QStringLiteral("settings"), QColor::fromRgba(AppColors::warningOrange)));
        sheet->add(QStringLiteral("TopNotification (audio devices)"),
            new TopNotification(QStringLiteral("The speakers or microphone are not detected or are not working"),
                QStringLiteral("mic_off"), QColor::fromRgba(AppColors::hangUpRed)));
        sheet->finish();
        save(QStringLiteral("top_notifications"), sheet);

        Navigator *alert = navigatorWithPage(QStringLiteral("SnackBarAlert (no time limit, link)"));
        // Resized before the notice is shown, so it is placed for its final width. The same height
        // is passed to save(), which would otherwise choose one from the size hint.
        alert->resize(m_width, 300);
        // The options are named in the order in which the struct declares them, which C++
        // requires; a field added to the struct has to be put in at its place.
        SnackBarAlert::show(alert->currentPage(),
            translate("Your SIP account is logged in from another device. If it wasn’t you, contact "),
            { .action = std::nullopt,
                .autoHide = false,
                .link = QStringLiteral("http://127.0.0.1/support"),
                .linkText = translate("support."),
                .showCloseIcon = false });
        save(QStringLiteral("snackbar_alert"), alert, 300);

        Navigator *info = navigatorWithPage(QStringLiteral("SnackBarInfo"));
        info->resize(m_width, 200);
        // No options are given, so this picture shows the notice with its defaults.
        SnackBarInfo::show(info->currentPage(), translate("Call answered"));
        save(QStringLiteral("snackbar_info"), info, 200);

        Navigator *action = navigatorWithPage(QStringLiteral("SnackBarAlert with an action and close icon"));
        action->resize(m_width, 200);
        // This notice hides itself after a while, so save() has to follow without a long wait in
        // between.
        SnackBarAlert::show(action->currentPage(), translate("No internet connection"),
            { .action = SnackBarAction { QStringLiteral("Retry"), [] {} },
                .autoHide = true,
                .link = {},
                .linkText = {},
                .showCloseIcon = true });
        save(QStringLiteral("snackbar_alert_action"), action, 200);
    }

    // Most of these views fill whatever room they get, so they are drawn at fixed heights instead
    // of their size hints. The two columns are the exception and take the height of their content.
    void views()
    {
        save(QStringLiteral("empty_page"), new EmptyPage(QStringLiteral("Everyone is resting.")), 400);
        save(QStringLiteral("error_page"), new ErrorPage(QString(), [] {}), 460);
        save(QStringLiteral("coming_soon"), new ComingSoon, 320);
        save(QStringLiteral("no_data_view"), new NoDataView(translate("No vistrel info")), 320);
        save(QStringLiteral("loading_view"), new LoadingView, 120);
        auto *columns = new Sheet;
        // The values mix whole numbers, strings and a fraction, so the picture shows how each kind
        // is written out.
        columns->add(QStringLiteral("TwoColumns"),
            new TwoColumns({ { QStringLiteral("Visits"), 12 }, { QStringLiteral("Source"), QStringLiteral("google") },
                               { QStringLiteral("Campaign"), QStringLiteral("spring_sale") } },
                { { QStringLiteral("Term"), QStringLiteral("desk phone") },
                    { QStringLiteral("Referrer"), QStringLiteral("example.invalid") },
                    { QStringLiteral("Device"), 2.5 } }));
        columns->finish();
        save(QStringLiteral("two_columns"), columns);
        auto *body = new QLabel(QStringLiteral("Body text in the page's default style."));
        // Lets the text break into lines at the narrow width instead of asking for a wider page.
        body->setWordWrap(true);
        body->setContentsMargins(16, 8, 16, 8);
        body->setAlignment(Qt::AlignTop | Qt::AlignLeft);
        // The page is not inside a navigator, so the back arrow appears only because an action is
        // passed.
        save(QStringLiteral("simple_page"), new SimplePage(body, QStringLiteral("Search"), [] {}), 200);
        auto *under = new QLabel(QStringLiteral("Any page"));
        under->setAlignment(Qt::AlignCenter);
        auto *wrapper = new DebugModeWrapper(under);
        // Turns the marker on explicitly, so the picture does not depend on the wrapper's starting
        // state.
        wrapper->setMarkerVisible(true);
        save(QStringLiteral("debug_mode_marker"), wrapper, 120);
    }

    // Dialogs and sheets are drawn by saving the whole navigator, so each picture also shows the
    // barrier and the page below it. The navigator owns the content it is given and deletes it
    // with itself.
    void dialogs()
    {
        Navigator *popup = navigatorWithPage(QStringLiteral("Media settings"));
        // Sized before the dialog opens, and to the same height as the picture, so save() does not
        // have to lay it out anew for another size.
        popup->resize(m_width, 560);
        popup->showDialog(new PopupDialog(new SvgPicture(QStringLiteral("assets/images/settings/settings_gears.svg"),
                                              120, std::nullopt, SvgPicture::Fit::Contain, 120),
            translate("Clear cache"), QString(),
            translate("Temporary data will be deleted. This will not affect your personal files or settings"), [] {}));
        save(QStringLiteral("popup_dialog"), popup, 560);

        Navigator *settings = navigatorWithPage(QStringLiteral("Chat"));
        settings->resize(m_width, 560);
        settings->showDialog(new SettingsDialog([] {}, QString(),
            translate("To allow downloads over mobile networks, enable the permission in settings"),
            translate("Activate")));
        save(QStringLiteral("settings_dialog"), settings, 560);

        Navigator *sheetHost = navigatorWithPage(QStringLiteral("Page under a bottom sheet"));
        sheetHost->resize(m_width, 400);
        auto *sheet = new QLabel(QStringLiteral("Bottom sheet content"));
        sheet->setAlignment(Qt::AlignCenter);
        // A QLabel has no background of its own; without this the page would show through the
        // sheet.
        sheet->setAutoFillBackground(true);
        // The label alone would be one line high, which is too little to recognise a sheet.
        sheet->setMinimumHeight(160);
        sheetHost->showBottomSheet(sheet);
        save(QStringLiteral("bottom_sheet"), sheetHost, 400);
    }

    // Puts the app bar, the avatars and an expandable list on one sheet. The bar gets a title and
    // a lower line and is drawn expanded.
    void lists()
    {
        auto *sheet = new Sheet;
        auto *title = new QLabel(QStringLiteral("Anna Lee"));
        auto *lower = new QLabel(QStringLiteral("  Viber · +380 50 123 4567"));
        auto *bar = new DialogAppBar({ new CloseDialogButton([] {}) }, lower, true, title);
        sheet->add(QStringLiteral("DialogAppBar (expanded)"), bar);
        // The avatars differ in size, badge, status colour and text colour. None has a picture, so
        // each falls back to what it draws from the name.
        sheet->add(QStringLiteral("Avatar 48: initials, status, phone badge; 40 department; 100"),
            row({ new Avatar(QStringLiteral("sales team"), std::nullopt, 48),
                new Avatar(QStringLiteral("Anna Lee"), std::nullopt, 48, false, QColor::fromRgba(AppColors::lightGreen),
                    QColor::fromRgba(AppColors::primary)),
                new Avatar(QStringLiteral("Client"), std::nullopt, 48, true),
                new Avatar(QStringLiteral("Support"), std::nullopt, 40, false, QColor(0xFFF2934A)),
                new Avatar(QStringLiteral("Olha Koval"), std::nullopt, 100, false, std::nullopt,
                    QColor::fromRgba(AppColors::cancelRedText)) }));
        sheet->add(QStringLiteral("DummyIcon"), row({ new DummyIcon }));
        // The list calls this builder for a row and takes the widget it returns. isOpen is the
        // list's own state for that row, and toggle is what the tile calls to change it.
        auto *list = new SliverExpandableList(4, [](QWidget *, int index, bool isOpen, std::function<void()> toggle) {
            auto *box = new QWidget;
            auto *layout = new QVBoxLayout(box);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(0);
            // Both markers are %1, so a single arg() call puts the index into the phone number and
            // the address alike.
            auto *body
                = new QLabel(QStringLiteral("Phone: +380 50 123 456%1\nE-mail: client%1@example.invalid").arg(index));
            body->setContentsMargins(16, 8, 16, 8);
            auto *subtitle = new QLabel(QStringLiteral("Last call: today"));
            // Row 1 is open whatever the list says, so the picture shows an open tile between
            // closed ones; the other rows follow isOpen.
            auto *tile = new SliverExpandableTile(new Avatar(QStringLiteral("Client %1").arg(index), std::nullopt, 40),
                AppIcons::kitIcon(QStringLiteral("phone"), 20, AppColors::black60()),
                new QLabel(QStringLiteral("Client %1").arg(index)), subtitle, body, index == 1 || isOpen,
                std::move(toggle));
            layout->addWidget(tile);
            layout->addWidget(new ListSeparator);
            return box;
        });
        // Gives the list enough height on the sheet for the open row's body as well as the closed
        // rows.
        list->setMinimumHeight(330);
        sheet->add(
            QStringLiteral("SliverExpandableList of SliverExpandableTile (row 1 open) with ListSeparator"), list);
        sheet->finish();
        save(QStringLiteral("lists"), sheet);
    }

    // Draws the icon sets by passing each lookup the names it is given in the application. Names
    // without an icon of their own are mixed in, so the fallbacks appear in the same picture.
    void icons()
    {
        auto *sheet = new Sheet;
        // Lays the icons out ten to a row: index 13 goes to row 1, column 3.
        const auto grid = [](const QList<QWidget *> &widgets) {
            auto *box = new QWidget;
            auto *layout = new QGridLayout(box);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(6);
            for (int i = 0; i < widgets.size(); ++i)
                layout->addWidget(widgets[i], i / 10, i % 10, Qt::AlignLeft);
            // Column 10 is one past the last icon column; it takes the spare width, so the icons
            // stay close together at the left.
            layout->setColumnStretch(10, 1);
            return box;
        };
        // Besides country codes the list has "n/a" in both spellings, an empty code and an unknown
        // one, which together show what is drawn when there is no flag.
        QList<QWidget *> flags;
        for (const char *code : { "ua", "pl", "bg", "us", "gb", "de", "fr", "it", "es", "n/a", "", "N/A", "xx" })
            flags << AppIcons::flag(QString::fromLatin1(code));
        // Here the country comes from the leading digits of the number, so these two must match
        // the ua and pl flags at the start of the grid.
        flags << AppIcons::getFlagByPhone(QStringLiteral("+380501234567"))
              << AppIcons::getFlagByPhone(QStringLiteral("+48221234567"));
        sheet->add(
            QStringLiteral("flag: ua pl bg us gb de fr it es, n/a, empty, N/A, xx; getFlagByPhone ua pl"), grid(flags));
        QList<QWidget *> statuses;
        // The spelling matters: "No-Answer" is one of the statuses, while "NOANSWER" at the end is
        // not and gets the fallback.
        for (const char *status : { "answered", "busy", "calling", "Client - no answer", "failed",
                 "failed_forbidden_destination", "in progress", "incoming", "internal", "No-Answer", "no_extension",
                 "no_forward", "outgoing", "proper", "repeated", "voicemail", "NOANSWER" })
            statuses << AppIcons::callStatus(QString::fromLatin1(status), styles::getSizeIconSize());
        sheet->add(QStringLiteral("callStatus (17, the last is the fallback)"), grid(statuses));
        QList<QWidget *> visitor;
        // Read once, so browsers, systems and devices are drawn at the same size for this window
        // width.
        const double large = styles::getFontSizeLarge();
        for (const char *name : { "Chrome", "Firefox", "Opera", "Safari", "Edge", "IE 11", "Lynx" })
            visitor << AppIcons::browser(QString::fromLatin1(name), large);
        for (const char *name : { "Windows 10", "Mac OS X", "Android", "iOS 17", "Linux", "Ubuntu" })
            visitor << AppIcons::os(QString::fromLatin1(name), large);
        for (const char *name : { "desktop", "mobile", "tablet" })
            visitor << AppIcons::device(QString::fromLatin1(name), large);
        sheet->add(QStringLiteral("browser, os, device (with fallbacks)"), grid(visitor));
        QList<QWidget *> channels;
        for (const char *name : { "FacebookMessenger", "viber", "telegram", "sms", "chat" })
            channels << AppIcons::messenger(QString::fromLatin1(name));
        sheet->add(QStringLiteral("messenger"), grid(channels));
        QList<QWidget *> menu;
        for (const char *name : { "add_contact", "add_to_contact", "call", "contact_information", "copy", "delete",
                 "edit", "vistrel_info", "send_message", "transfer_call", "transfer_dialog", "sendToCRM" })
            menu << AppIcons::popupMenuIcon(QString::fromLatin1(name), AppColors::black60());
        sheet->add(QStringLiteral("popupMenuIcon (60 % black)"), grid(menu));
        QList<QWidget *> users;
        // One icon for each possible last digit of a phone number, which fills exactly one row of
        // the grid.
        for (int digit = 0; digit <= 9; ++digit)
            users << new SvgPicture(AppIcons::userIconPath(QString::number(digit)), 28);
        sheet->add(QStringLiteral("user_0 .. user_9"), grid(users));
        QList<QWidget *> mascots;
        // These pictures have no lookup function and are loaded by path.
        for (const char *path : { "assets/images/plumo/Plumo9.svg", "assets/images/plumo/plumo_qa.svg",
                 "assets/images/plumo/plumo_doesnt_know.svg" })
            mascots << new SvgPicture(QString::fromLatin1(path), 80);
        sheet->add(QStringLiteral("mascot"), grid(mascots));
        sheet->finish();
        save(QStringLiteral("icons"), sheet);
    }

    QDir m_out;
    int m_width;
    // Held by value, so it lives as long as the gallery that registered it with the styles.
    QWidget m_window;
};

} // namespace

// Takes an optional output folder and an optional language, and draws the whole kit at two widths.
// Returns 1 only when the folder cannot be created.
int main(int argc, char *argv[])
{
    // Has to come before QApplication, which loads the platform plugin when it is constructed.
    // With offscreen the tool runs without a display; a platform the user has set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Applied before any widget exists, so every picture is drawn with the application's theme.
    AppTheme::apply(app);
    const QStringList args = QCoreApplication::arguments();
    // Without an argument the pictures go to a folder below the current directory.
    const QString outPath = args.size() > 1 ? args.at(1) : QStringLiteral("kit-gallery");
    QDir out;
    // Creates missing parent folders too and also succeeds when the folder already exists, so a
    // second run writes over the earlier pictures.
    if (!out.mkpath(outPath)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(outPath));
        return 1;
    }
    // Set only after the folder exists; until here the QDir stood for the current directory.
    out.setPath(outPath);
    // The texts are looked up while the widgets are built, so the language has to be ready before
    // the first gallery runs.
    Localization::instance().init(args.size() > 2 ? args.at(2) : QStringLiteral("en"), QStringLiteral("en"));
    if (args.size() > 2)
        Localization::instance().setLanguage(args.at(2));
    // 320 and 600 lie on different sides of the width steps in the styles, so both sets of sizes
    // are seen. Each Gallery is a temporary that is gone before the next one registers its own
    // window.
    for (int width : { 320, 600 })
        Gallery(out, width).run();
    return 0;
}
