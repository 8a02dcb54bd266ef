/*
 * Drives the app's buttons, fields, lists, pages, dialogs and snack bars as a user would, by
 * clicks, keys, pastes and resizes, and reads the resulting state back. The base fixture registers
 * a window from which scaled sizes are taken; the snack bar fixture adds a navigator with one
 * page, through which messages reach their host. The display window, language and link opener are
 * global, so they are put back once a test is done with them. Delays are checked with a hand-moved
 * clock or by firing the timer's signal, not by waiting.
 */
#include "services/localization.h"
#include "ui/buttons/capsule_button.h"
#include "ui/buttons/custom_button.h"
#include "ui/buttons/custom_button_without_bg.h"
#include "ui/buttons/delay_button.h"
#include "ui/buttons/hyperlink_button.h"
#include "ui/buttons/phone_buttons.h"
#include "ui/elements/list_separator.h"
#include "ui/elements/popup_dialog.h"
#include "ui/elements/search.h"
#include "ui/form/contact_page_field.h"
#include "ui/form/login_field.h"
#include "ui/form/password_field.h"
#include "ui/form/stun_server_field.h"
#include "ui/navigator/navigator.h"
#include "ui/notifications/snack_bar_host.h"
#include "ui/notifications/snackbars.h"
#include "ui/painting/styles.h"
#include "ui/url_opener.h"
#include "ui/widgets/avatar.h"
#include "ui/widgets/dialog_appbar.h"
#include "ui/widgets/elided_label.h"
#include "ui/widgets/empty_page.h"
#include "ui/widgets/error_page.h"
#include "ui/widgets/expandable_list.h"
#include "ui/widgets/expandable_tile.h"
#include "ui/widgets/settings/settings_dialog.h"
#include "ui/widgets/simple_page.h"
#include "ui/widgets/two_columns.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace telvana;
using namespace std::chrono_literals;

namespace
{

// A window of the given width that the display-scaled sizes read.
class KitTest : public ::testing::Test
{
protected:
    void SetUp() override { setWidth(400); }
    // The window is a member and dies with the fixture, so the global display window is cleared
    // before that happens.
    void TearDown() override { styles::setDisplayWindow(nullptr); }
    // Can be called again in the middle of a test: widgets built afterwards see the new width. The
    // height stays at 710.
    void setWidth(int width)
    {
        window.resize(width, 710);
        window.show();
        styles::setDisplayWindow(&window);
    }
    // Also the parent of many widgets the tests create with new; those are deleted along with it.
    QWidget window;
};

TEST_F(KitTest, TheKitFontsResolve)
{
    // Without the font packages Qt silently substitutes another family.
    for (const char *family : { "Open Sans", "Roboto" }) {
        QFont font(QString::fromLatin1(family));
        font.setPixelSize(14);
        // QFontInfo tells which family is really used, while QFont would only return the name that
        // was asked for.
        EXPECT_EQ(QFontInfo(font).family(), QString::fromLatin1(family));
        EXPECT_TRUE(QFontDatabase::hasFamily(QString::fromLatin1(family)));
    }
    PrimaryButton button(QStringLiteral("Reload"), [] {});
    EXPECT_EQ(QFontInfo(button.font()).family(), QStringLiteral("Roboto"));
}

TEST_F(KitTest, DelayButtonCallsItsActionAtMostOnceIn700ms)
{
    // The button reads this variable through the clock set below, so time moves only when the test
    // adds to it.
    std::chrono::milliseconds now { 1000 };
    int calls = 0;
    PrimaryDelayButton button(QStringLiteral("Allow permissions"), [&] { ++calls; });
    button.setClock([&] { return now; });
    button.click();
    now += 300ms;
    button.click();
    now += 399ms; // 699 ms after the first press
    button.click();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(button.isBlocked());
    now += 1ms; // 700 ms after the first press
    // The block runs from the last accepted press and ignored ones don't extend it. With presses
    // at 1000, 1300 and 1699, it ends at 1700.
    EXPECT_FALSE(button.isBlocked());
    button.click();
    EXPECT_EQ(calls, 2);
    EXPECT_GE(button.sizeHint().width(), 160);
    EXPECT_EQ(button.sizeHint().height(), 48);
}

// Text buttons take their preferred width where the window leaves room, their
// label's width where it does not, and shorten the label with an ellipsis
// only when even that does not fit; the label is never cut at its edges.
TEST_F(KitTest, TextButtonsSizeToTheirLabelAndShortenItWithAnEllipsis)
{
    const QString label = QStringLiteral("Apply changes now to every account");
    // The four kinds have different constructors, so each row wraps its own in a function that
    // returns the common base type.
    struct Case {
        const char *name;
        std::function<TextButton *(QWidget *)> make;
    };
    const std::vector<Case> kinds = {
        { "warning",
            [&](QWidget *p) {
                return new WarningButton(
                    label, [] {}, 160, 16, 500, p);
            } },
        { "flat",
            [&](QWidget *p) {
                return new PrimaryButtonWithoutBg(
                    label, [] {}, true, 16, p);
            } },
        { "delay",
            [&](QWidget *p) {
                return new PrimaryDelayButton(
                    label, [] {}, 16, p);
            } },
        { "capsule", [&](QWidget *p) { return new CapsuleButton([] {}, label, p); } },
    };
    for (const Case &kind : kinds) {
        SCOPED_TRACE(kind.name);
        QWidget row;
        auto *layout = new QHBoxLayout(&row);
        layout->setContentsMargins(0, 0, 0, 0);
        TextButton *button = kind.make(&row);
        layout->addWidget(button);
        // Lets show() lay the row out as usual without putting a window on the screen.
        row.setAttribute(Qt::WA_DontShowOnScreen);
        row.show();
        // The width the full label needs is the yardstick for both cases, so the test doesn't
        // depend on the font's exact metrics.
        const int whole = button->wholeLabelWidth();
        EXPECT_GE(button->sizeHint().width(), whole);

        row.resize(whole + 40, 60);
        // Lets pending layout work finish, so that the button has its new width before it is read.
        QApplication::processEvents();
        EXPECT_EQ(button->shownText(), label);
        EXPECT_TRUE(button->toolTip().isEmpty());

        // Narrower than its label: the layout may squeeze it, the label shortens.
        EXPECT_LT(button->minimumSizeHint().width(), whole / 2);
        // This works only because the minimum hint is small: a layout doesn't let its top-level
        // widget get narrower than its contents' minimum.
        row.resize(whole / 2, 60);
        QApplication::processEvents();
        EXPECT_LE(button->width(), whole / 2);
        // Only the shown text is shortened. text() keeps the full label, from which it can be
        // shown whole again when there is room.
        EXPECT_EQ(button->text(), label);
        EXPECT_TRUE(button->shownText().endsWith(QChar(0x2026))) << button->shownText().toStdString();
        EXPECT_LT(button->fontMetrics().horizontalAdvance(button->shownText()), button->width());
        // Forces a paint, so the tooltip is read from a button that has been drawn in its
        // shortened state. The full label must then be available there.
        button->grab();
        EXPECT_EQ(button->toolTip(), label);
    }
}

// A page's title never makes the page wider than the window: it is shortened
// with an ellipsis at the bar's edge and shows whole where there is room.
TEST_F(KitTest, APageTitleShortensToTheWindowInsteadOfWideningThePage)
{
    // Long enough not to fit into 320 pixels, but to fit into 900.
    const QString title = QStringLiteral("Настройки на историята на обажданията и записите");
    SimplePage page(new QLabel(QStringLiteral("body")), title, [] {});
    page.setAttribute(Qt::WA_DontShowOnScreen);
    page.resize(320, 400);
    page.show();
    QApplication::processEvents();
    EXPECT_EQ(page.width(), 320);
    auto *shown = page.findChild<ElidedLabel *>(QStringLiteral("pageTitle"));
    ASSERT_TRUE(shown);
    EXPECT_EQ(page.shownTitle(), title);
    EXPECT_TRUE(shown->shownText().endsWith(QChar(0x2026)));
    // The text must fit inside the label, and the next check makes sure that the label itself ends
    // inside the page. Either one alone would miss a title cut at the window's edge.
    EXPECT_LE(shown->fontMetrics().horizontalAdvance(shown->shownText()), shown->contentsRect().width());
    EXPECT_LE(shown->mapTo(&page, QPoint(shown->width(), 0)).x(), 320);

    // Widening the same page proves that the full title was kept and that shortening is worked out
    // again on resize.
    page.resize(900, 400);
    QApplication::processEvents();
    EXPECT_EQ(shown->shownText(), title);
}

TEST_F(KitTest, CustomButtonsKeepTheirHeightAndEnableByAction)
{
    CancelButton cancel(
        QStringLiteral("Cancel"), [] {}, 80);
    EXPECT_EQ(cancel.sizeHint().height(), 48);
    EXPECT_GE(cancel.sizeHint().width(), 80);
    // The last argument, 60, doesn't change the height hint, which stays at 48, while the width
    // grows beyond the 80 given because the label needs more.
    CustomButton tall(
        QStringLiteral("A much longer label than eighty pixels"), Qt::white, Qt::green, [] {}, 80, 60);
    EXPECT_EQ(tall.sizeHint().height(), 48);
    EXPECT_GT(tall.sizeHint().width(), 80);
    // A button without an action is disabled from the start, so callers can pass null instead of
    // switching it off themselves.
    PrimaryButton noAction(QStringLiteral("Reload"), nullptr);
    EXPECT_FALSE(noAction.isEnabled());

    int calls = 0;
    // Here an action is given, but the false flag wins: the button is disabled and a click doesn't
    // reach the counter.
    PrimaryButtonWithoutBg disabled(
        QStringLiteral("Transfer"), [&] { ++calls; }, false);
    EXPECT_FALSE(disabled.isEnabled());
    QTest::mouseClick(&disabled, Qt::LeftButton);
    EXPECT_EQ(calls, 0);
    PrimaryButtonWithoutBg enabled(
        QStringLiteral("Transfer"), [&] { ++calls; }, true);
    enabled.show();
    QTest::mouseClick(&enabled, Qt::LeftButton);
    EXPECT_EQ(calls, 1);
    EXPECT_GE(enabled.sizeHint().width(), 160);
}

TEST_F(KitTest, CallButtonsFollowTheWindowWidth)
{
    setWidth(500);
    PickUpPhone answer([] {});
    PutDownPhone hangUp([] {});
    EXPECT_EQ(answer.size(), QSize(50, 50));
    EXPECT_EQ(hangUp.size(), QSize(50, 50));
    // A tenth of the width fits at 500 and 600 pixels, giving 50 and 60. At 320 it would give 32,
    // yet the button is 40, so it doesn't shrink in proportion.
    setWidth(320);
    PickUpPhone small([] {});
    PickUpPhoneBig big([] {});
    EXPECT_EQ(small.size(), QSize(40, 40));
    EXPECT_EQ(big.size(), QSize(66, 66));
    EXPECT_EQ(big.toolTip(), QStringLiteral("Pick up call"));
    // The sizes follow the window when the user resizes it.
    window.resize(600, 710);
    // The window was resized directly, without registering it again, so the existing buttons have
    // to notice the change themselves.
    EXPECT_EQ(small.size(), QSize(60, 60));
    EXPECT_EQ(big.size(), QSize(88, 88));
    // An explicit size takes the place of the one derived from the window, which is 600 pixels
    // wide at this point.
    DialpadButton modal([] {}, 24);
    EXPECT_EQ(modal.size(), QSize(24, 24));
}

TEST_F(KitTest, HyperlinkUnderlinesExceptUnderThePointerAndElides)
{
    window.show();
    // Two hundred letters can't fit the 100 pixels set below. The tooltip then shows the address
    // and not the text that was cut.
    auto *link = new HyperlinkButton(
        QString(200, QLatin1Char('x')), QStringLiteral("https://example.invalid/a"), Qt::blue, 14, &window);
    link->setGeometry(0, 0, 100, 24);
    link->show();
    EXPECT_TRUE(link->shownText().endsWith(QChar(0x2026)));
    EXPECT_EQ(link->toolTip(), QStringLiteral("https://example.invalid/a"));
    // The events are sent by hand, so the result doesn't depend on where the real pointer is.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(link, &enter);
    EXPECT_TRUE(link->isHovered());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(link, &leave);
    EXPECT_FALSE(link->isHovered());
}

class SnackBarTest : public KitTest
{
protected:
    // The base set-up comes first, because the navigator is placed in a window that must already
    // have its size and be registered.
    void SetUp() override
    {
        KitTest::SetUp();
        navigator = new Navigator(&window);
        navigator->resize(400, 710);
        page = new QWidget;
        navigator->push(page, QStringLiteral("/"));
        navigator->show();
    }
    // Not deleted by the fixture: the window is its parent and takes it down at the end.
    Navigator *navigator = nullptr;
    QWidget *page = nullptr;
};

TEST_F(SnackBarTest, ANewSnackBarReplacesTheOldWithItsOwnDisplayTime)
{
    SnackBarHost *host = navigator->snackBarHost();
    SnackBarAlert::show(page, QStringLiteral("Failed to save"));
    ASSERT_TRUE(host->isShowing());
    EXPECT_EQ(host->current()->effectiveDisplayTime(), 20s);
    EXPECT_TRUE(host->hideTimer().isActive());
    // The timer counts in milliseconds, so the alert's 20 s must appear as 20000.
    EXPECT_EQ(host->hideTimer().interval(), 20000);
    EXPECT_EQ(host->current()->backgroundColor.rgba(), 0xFF78261Eu);
    EXPECT_EQ(host->actionButton()->text(), QStringLiteral("Dismiss"));

    // Shown while the alert is still up. The new bar takes over at once instead of queueing, and
    // the timer must be set anew: with the old interval "Saved" would stay for 20 s, not 4.
    SnackBarInfo::show(page, QStringLiteral("Saved"));
    ASSERT_TRUE(host->isShowing());
    EXPECT_EQ(host->current()->message, QStringLiteral("Saved"));
    EXPECT_EQ(host->current()->effectiveDisplayTime(), 4s);
    EXPECT_EQ(host->hideTimer().interval(), 4000);
    EXPECT_EQ(host->current()->backgroundColor.rgba(), 0xFFC1E4C2u);
    // The host's buttons are reused from bar to bar, so what the alert showed has to be hidden
    // again for a plain message.
    EXPECT_TRUE(host->actionButton()->isHidden());
    EXPECT_TRUE(host->closeButton()->isHidden());
    EXPECT_EQ(host->messageLabel()->text(), QStringLiteral("Saved"));
    // When the display time runs out the bar goes (the timer's expiry, without waiting for it).
    ASSERT_TRUE(QMetaObject::invokeMethod(const_cast<QTimer *>(&host->hideTimer()), "timeout"));
    EXPECT_FALSE(host->isShowing());
    EXPECT_TRUE(host->isHidden());
}

TEST_F(SnackBarTest, AlertWithoutAutoHideStaysAndShowsItsLink)
{
    SnackBarHost *host = navigator->snackBarHost();
    QList<QUrl> opened;
    // Takes the place of the real opener, so no browser starts. Returning true reports success;
    // false would bring up an alert. The function refers to a local list, so it has to be removed
    // before the test ends.
    UrlOpener::setOpener([&](const QUrl &url) {
        opened << url;
        return true;
    });
    SnackBarAlert::show(page, QStringLiteral("Your account is busy, contact "),
        { .autoHide = false,
            .link = QStringLiteral("https://support.invalid/"),
            .linkText = QStringLiteral("support.") });
    // A display time is still reported, but no timer is started for it, so only a press closes the
    // bar.
    EXPECT_EQ(host->current()->effectiveDisplayTime(), std::chrono::seconds(31'536'000));
    EXPECT_FALSE(host->hideTimer().isActive());
    const QString html = host->messageLabel()->text();
    // The space at the end of the message must survive, as it is all that separates the text from
    // the link.
    EXPECT_TRUE(html.contains(QStringLiteral("contact </span><a href")));
    EXPECT_TRUE(html.contains(QStringLiteral(">support.</a>")));
    // The signal carries the word "link", while the address opened is the one given to the bar.
    // The anchor's own target is therefore not what gets opened.
    Q_EMIT host->messageLabel()->linkActivated(QStringLiteral("link"));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first(), QUrl(QStringLiteral("https://support.invalid/")));
    // Following the link leaves the bar up; the dismiss button is what closes it.
    EXPECT_TRUE(host->isShowing());
    host->actionButton()->click();
    EXPECT_FALSE(host->isShowing());
    // An empty function removes the test's opener, which would otherwise outlive the list it
    // writes to.
    UrlOpener::setOpener({});
}

TEST_F(SnackBarTest, GivenActionReplacesDismissAndCloseIconIsShown)
{
    SnackBarHost *host = navigator->snackBarHost();
    int undone = 0;
    // With an action given, its label takes the place of "Dismiss", so the close icon offers a way
    // to close without running it.
    SnackBarAlert::show(page, QStringLiteral("Deleted"),
        { .action = SnackBarAction { QStringLiteral("Undo"), [&] { ++undone; } }, .showCloseIcon = true });
    EXPECT_EQ(host->actionButton()->text(), QStringLiteral("Undo"));
    EXPECT_FALSE(host->closeButton()->isHidden());
    // A press both runs the action and closes the bar, so the action itself needn't hide it.
    host->actionButton()->click();
    EXPECT_EQ(undone, 1);
    EXPECT_FALSE(host->isShowing());

    showSnackBarMessage(page, SnackBarMessage { QStringLiteral("Copied"), SnackBarType::info });
    EXPECT_EQ(host->current()->displayTime, 4s);
}

TEST_F(SnackBarTest, UrlOpenerFailureShowsAnAlert)
{
    // Reports failure for every address, which is what makes launch() raise the alert on the
    // page's host.
    UrlOpener::setOpener([](const QUrl &) { return false; });
    UrlOpener::launch(page, QStringLiteral("mailto:"));
    ASSERT_TRUE(navigator->snackBarHost()->isShowing());
    EXPECT_EQ(navigator->snackBarHost()->current()->message, QStringLiteral("Could not launch mailto:"));
    UrlOpener::setOpener({});
}

// Pastes through the clipboard, as a user would.
void paste(QLineEdit *edit, const QString &text)
{
    // Overwrites the application's clipboard and doesn't restore it, so a test shouldn't count on
    // what it held before.
    QApplication::clipboard()->setText(text);
    edit->setFocus();
    edit->paste();
}

TEST_F(KitTest, FieldLimitsTruncateTypingAndPasting)
{
    window.show();
    // The 999 passed in doesn't raise the limit of 120. Likewise, the 10 passed to the STUN and
    // contact fields below doesn't lower theirs of 253 and 50.
    auto *login = new LoginField(QStringLiteral("Login"), QStringLiteral("Login"), 999, {}, {}, {}, {}, &window);
    login->show();
    paste(login->lineEdit(), QString(130, QLatin1Char('a')));
    EXPECT_EQ(login->text(), QString(120, QLatin1Char('a')));
    // At the limit a typed letter is dropped and does not push out an earlier one.
    QTest::keyClick(login->lineEdit(), Qt::Key_B);
    EXPECT_EQ(login->text().size(), 120);

    auto *password = new PasswordField(QString(), QStringLiteral("Password"), 120, {}, {}, {}, {}, &window);
    paste(password->lineEdit(), QString(130, QLatin1Char('p')));
    EXPECT_EQ(password->text().size(), 120);

    auto *stun = new STUNServerField(QString(), QString(), QStringLiteral("STUN server"), 10, {}, {}, {}, &window);
    paste(stun->lineEdit(), QString(300, QLatin1Char('s')));
    EXPECT_EQ(stun->text().size(), 253);

    auto *contact = new ContactPageField(
        QStringLiteral("Full name"), QStringLiteral("person"), 10, {}, QString(), nullptr, false, &window);
    paste(contact->lineEdit(), QString(60, QLatin1Char('c')));
    EXPECT_EQ(contact->text().size(), 50);
}

TEST_F(KitTest, PasswordStartsHiddenAndTheEyeToggles)
{
    QString submitted;
    PasswordField field(
        QString(), QStringLiteral("Password"), 120, {}, {}, [&](const QString &text) { submitted = text; });
    EXPECT_TRUE(field.isObscured());
    EXPECT_EQ(field.lineEdit()->echoMode(), QLineEdit::Password);
    field.eyeButton()->click();
    EXPECT_FALSE(field.isObscured());
    EXPECT_EQ(field.lineEdit()->echoMode(), QLineEdit::Normal);
    // The button's object name follows its state: "eye_off" while the password is readable.
    EXPECT_EQ(field.eyeButton()->objectName(), QStringLiteral("eye_off"));
    field.eyeButton()->click();
    EXPECT_TRUE(field.isObscured());
    field.setText(QStringLiteral("secret12"));
    // The field is hidden again at this point, yet the handler gets the real text and not the mask
    // characters.
    QTest::keyClick(field.lineEdit(), Qt::Key_Return);
    EXPECT_EQ(submitted, QStringLiteral("secret12"));
}

TEST_F(KitTest, EnterInTheUserNameMovesToThePassword)
{
    auto *login = new LoginField(QString(), QStringLiteral("Login"), 120, {}, {}, {}, {}, &window);
    auto *password = new PasswordField(QString(), QStringLiteral("Password"), 120, {}, {}, {}, {}, &window);
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(login);
    layout->addWidget(password);
    login->show();
    password->show();
    // A widget has keyboard focus only in the active window, so the window is made active here
    // without relying on a window manager.
    QApplication::setActiveWindow(&window);
    login->lineEdit()->setFocus();
    // If the focus never got here, the key press below would prove nothing, so the test stops.
    ASSERT_TRUE(login->lineEdit()->hasFocus());
    QTest::keyClick(login->lineEdit(), Qt::Key_Return);
    EXPECT_TRUE(password->lineEdit()->hasFocus());
}

TEST_F(KitTest, ContactFieldValidatesOnlyAfterTheFirstEdit)
{
    // The validator returns a message for bad text and nothing for good text, so an absent value
    // means valid.
    ContactPageField field(
        QStringLiteral("Full name"), QStringLiteral("person"), 50, [](const QString &text) -> std::optional<QString> {
            if (text.isEmpty())
                return QStringLiteral("Username is empty");
            return std::nullopt;
        });
    // The empty field would already fail the validator, but an untouched form must not greet the
    // user with errors.
    EXPECT_FALSE(field.errorText().has_value());
    EXPECT_EQ(field.label(), QStringLiteral("FULL NAME"));
    QTest::keyClick(field.lineEdit(), Qt::Key_A);
    EXPECT_FALSE(field.errorText().has_value());
    // Typing "a" and deleting it leaves the field as empty as at the start. The error shows now
    // because the field has been edited.
    QTest::keyClick(field.lineEdit(), Qt::Key_Backspace);
    ASSERT_TRUE(field.errorText().has_value());
    EXPECT_EQ(*field.errorText(), QStringLiteral("Username is empty"));
}

TEST_F(KitTest, OnlyOneRowOfTheListIsOpen)
{
    // Filled by the builder below, which refers to it, so it is declared before the list and
    // outlives it.
    std::vector<SliverExpandableTile *> tiles(3, nullptr);
    // The list decides which row is open and hands each row its state and a toggle function. A
    // tile must call that function on a click, or the list can't close the other row.
    SliverExpandableList list(3, [&](QWidget *, int index, bool isOpen, std::function<void()> toggle) {
        auto *tile = new SliverExpandableTile(nullptr, nullptr, new QLabel(QStringLiteral("Row %1").arg(index)),
            nullptr, new QLabel(QStringLiteral("Body")), isOpen, std::move(toggle));
        // Keeps the latest tile of each row, so the clicks go to the right one should the list
        // build a row again.
        tiles[size_t(index)] = tile;
        return tile;
    });
    list.resize(400, 600);
    list.show();
    ASSERT_EQ(list.builtCount(), 3);
    EXPECT_FALSE(list.openIndex().has_value());
    QTest::mouseClick(tiles[0]->header(), Qt::LeftButton);
    EXPECT_EQ(list.openIndex(), 0);
    EXPECT_TRUE(tiles[0]->isExpanded());
    // One click changes two rows: row 2 opens and row 0 closes with it.
    QTest::mouseClick(tiles[2]->header(), Qt::LeftButton);
    EXPECT_EQ(list.openIndex(), 2);
    EXPECT_FALSE(tiles[0]->isExpanded());
    EXPECT_TRUE(tiles[2]->isExpanded());
    // A click on the open row closes it and leaves no row open, so the open index has to be able
    // to hold no value.
    QTest::mouseClick(tiles[2]->header(), Qt::LeftButton);
    EXPECT_FALSE(list.openIndex().has_value());
    for (auto *tile : tiles)
        EXPECT_FALSE(tile->isExpanded());
}

TEST_F(KitTest, TileRevealsAndFadesOverItsRun)
{
    // A tile created open starts at full progress instead of playing the opening run.
    SliverExpandableTile open(
        nullptr, nullptr, new QLabel(QStringLiteral("t")), nullptr, new QLabel(QStringLiteral("b")), true, [] {});
    EXPECT_DOUBLE_EQ(open.progress(), 1.0);
    EXPECT_EQ(open.controller().duration(), 300);
    // The body starts to fade in only after 30 % of 300 ms.
    EXPECT_DOUBLE_EQ(SliverExpandableTile::fadeAt(0.3), 0.0);
    EXPECT_GT(SliverExpandableTile::fadeAt(0.31), 0.0);
    // Room is made before the text appears: at 0.3 the height is already growing while the body is
    // still fully transparent.
    EXPECT_GT(SliverExpandableTile::revealAt(0.3), 0.0);
    EXPECT_DOUBLE_EQ(SliverExpandableTile::revealAt(1.0), 1.0);
    // Closing plays the same animation backwards. No events are processed before the checks, so it
    // is still running when its state is read.
    open.setExpanded(false);
    EXPECT_EQ(open.controller().state(), QAbstractAnimation::Running);
    EXPECT_EQ(open.controller().direction(), QAbstractAnimation::Backward);
}

TEST_F(KitTest, DialogTextsAndTheCloseCross)
{
    int pressed = 0;
    auto *navigator = new Navigator(&window);
    navigator->resize(400, 710);
    // The dialog needs a page beneath it; that page is what remains when the depth returns to 1.
    navigator->push(new QWidget, QStringLiteral("/"));
    window.show();
    auto *dialog = new SettingsDialog([&] { ++pressed; }, QString(),
        translate("To allow downloads over mobile networks, enable the permission in settings"), translate("Activate"));
    navigator->showDialog(dialog);
    EXPECT_EQ(navigator->currentRouteKind(), Navigator::RouteKind::Dialog);
    EXPECT_EQ(dialog->message(),
        QStringLiteral("To allow downloads over mobile networks, enable the permission in settings"));
    EXPECT_EQ(dialog->button()->text(), QStringLiteral("Activate"));
    dialog->button()->click();
    EXPECT_EQ(pressed, 1);
    QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
    EXPECT_EQ(navigator->depth(), 1);

    // Switched before the popup is built, so its texts must come out in Ukrainian although the
    // source strings are English.
    Localization::instance().setLanguage(QStringLiteral("uk"));
    PopupDialog popup(nullptr, translate("Clear cache"), QString(),
        translate("Temporary data will be deleted. This will not affect your personal files or settings"), [] {});
    EXPECT_EQ(popup.button()->text(), QStringLiteral("Очистити кеш"));
    EXPECT_TRUE(popup.message().startsWith(QStringLiteral("Тимчасові дані")));
    // The language belongs to the whole process; left at Ukrainian, later tests that compare
    // English texts would fail.
    Localization::instance().setLanguage(QStringLiteral("en"));
}

TEST_F(KitTest, PagesShowTheirFixedAndTranslatedTexts)
{
    int reloads = 0;
    ErrorPage error(QString(), [&] { ++reloads; });
    // Without a text of its own the page falls back to its fixed message, so the user doesn't face
    // a blank error.
    EXPECT_EQ(error.shownText(), QString::fromLatin1(ErrorPage::kMessage));
    error.reloadButton()->click();
    // Unlike the delay button, this one doesn't swallow a quick second press: two clicks give two
    // reloads.
    error.reloadButton()->click();
    EXPECT_EQ(reloads, 2);
    Localization::instance().setLanguage(QStringLiteral("bg"));
    // The page was built in English and isn't rebuilt, so it has to update its own texts when the
    // language changes.
    EXPECT_EQ(error.reloadButton()->text(), QStringLiteral("Презареди"));
    EXPECT_TRUE(error.shownText().startsWith(QStringLiteral("Възникна грешка")));
    Localization::instance().setLanguage(QStringLiteral("en"));

    // The text given is what the page says: a known text in the user's
    // language, anything else as it came, never as markup.
    ErrorPage mapped(QStringLiteral("Maximum SMS message length reached."), [] {});
    EXPECT_EQ(mapped.shownText(), QStringLiteral("Maximum SMS message length reached."));
    Localization::instance().setLanguage(QStringLiteral("uk"));
    // Compares for inequality only, so rewording the translation doesn't break the test while
    // losing it does.
    EXPECT_NE(mapped.shownText(), QStringLiteral("Maximum SMS message length reached."));
    Localization::instance().setLanguage(QStringLiteral("en"));
    ErrorPage raw(QStringLiteral("<b>Gateway</b> said no"), [] {});
    EXPECT_EQ(raw.shownText(), QStringLiteral("<b>Gateway</b> said no"));
    // Takes the first label that is a direct child of the page. Placing another label before the
    // message would make this check the wrong one.
    EXPECT_EQ(raw.findChild<QLabel *>(QString(), Qt::FindDirectChildrenOnly)->textFormat(), Qt::PlainText);

    EmptyPage empty(QStringLiteral("Everyone is resting."));
    EXPECT_EQ(empty.shownText(), QStringLiteral("Everyone is resting."));
    Localization::instance().setLanguage(QStringLiteral("pl"));
    EXPECT_EQ(empty.shownText(), QStringLiteral("Wszyscy odpoczywają."));
    Localization::instance().setLanguage(QStringLiteral("en"));
    // An empty page keeps an empty text, where the error page above puts in its fixed message.
    EmptyPage blank { QString() };
    EXPECT_EQ(blank.shownText(), QString());
    // Whole numbers show without decimals, and fractions without padding zeros.
    EXPECT_EQ(TwoColumns::valueText(QVariant(42)), QStringLiteral("42"));
    EXPECT_EQ(TwoColumns::valueText(QVariant(2.5)), QStringLiteral("2.5"));
}

TEST_F(KitTest, AvatarInitialsStatusAndPhoneBadge)
{
    // Two words give their first letters and a single word its first two, both in capitals after
    // trimming. A lone letter is returned as it came, so "x" stays small.
    EXPECT_EQ(Avatar::initialsOf(QStringLiteral("sales team")), QStringLiteral("ST"));
    EXPECT_EQ(Avatar::initialsOf(QStringLiteral("  anna  ")), QStringLiteral("AN"));
    EXPECT_EQ(Avatar::initialsOf(QStringLiteral("x")), QStringLiteral("x"));
    EXPECT_EQ(Avatar::initialsOf(QString()), QString());
    // This avatar and the one below differ in the status colour: with one the dot is shown,
    // without it the phone badge. The two don't appear together.
    Avatar withStatus(QStringLiteral("Anna Lee"), std::nullopt, 48, true, std::nullopt, QColor(0xFF4BAE50));
    EXPECT_TRUE(withStatus.showsStatusDot());
    EXPECT_FALSE(withStatus.showsPhoneBadge());
    Avatar phone(QStringLiteral("Client"), std::nullopt, 48, true);
    EXPECT_TRUE(phone.showsPhoneBadge());
    EXPECT_DOUBLE_EQ(phone.phoneBadgeSide(), 16);
    EXPECT_DOUBLE_EQ(phone.phoneBadgeIconSize(), 8);
    EXPECT_EQ(phone.backgroundColor().rgba(), 0xFFCBDAFFu);
}

TEST_F(KitTest, SearchCallsItsHandlerOnEveryEdit)
{
    // Every keystroke reports the whole text so far and not just the new letter, so three keys
    // give three growing strings.
    QStringList seen;
    Search plain([&](const QString &text) { seen << text; });
    // The clear button isn't created at all unless asked for, so callers must check for null.
    EXPECT_EQ(plain.clearButton(), nullptr);
    EXPECT_EQ(plain.lineEdit()->placeholderText(), QStringLiteral("Search"));
    QTest::keyClicks(plain.lineEdit(), QStringLiteral("abc"));
    EXPECT_EQ(seen, (QStringList { QStringLiteral("a"), QStringLiteral("ab"), QStringLiteral("abc") }));
    int cleared = 0;
    Search withClear([](const QString &) {}, false, [&] { ++cleared; }, true);
    ASSERT_NE(withClear.clearButton(), nullptr);
    withClear.clearButton()->click();
    EXPECT_EQ(cleared, 1);
}

TEST_F(KitTest, SeparatorAndAppBarSizes)
{
    // 375 is the last width with the narrow separator: it is 8 high there and 16 from 376 on.
    setWidth(375);
    EXPECT_EQ(ListSeparator().height(), 8);
    ListSeparator separator;
    EXPECT_EQ(separator.height(), 8);
    window.resize(376, 710);
    // This separator was built at 375 and still changes, so its height follows the window and
    // isn't fixed at creation.
    EXPECT_EQ(separator.height(), 16);
    DialogAppBar bar({}, new QLabel(QStringLiteral("lower")), false, new QLabel(QStringLiteral("Title")));
    EXPECT_EQ(bar.preferredHeight(), 56);
    bar.setExpanded(true);
    // The collapsed 56 plus the 35 the animation ends at gives 91. The final height is reported at
    // once, without waiting for the 300 ms run.
    EXPECT_EQ(bar.preferredHeight(), 91);
    EXPECT_EQ(bar.animation().duration(), 300);
    EXPECT_EQ(bar.animation().endValue().toDouble(), 35);
}

} // namespace
