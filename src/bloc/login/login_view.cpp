/*
 * Builds the sign-in page as a stack of two pages, a credentials form and a list of SIP accounts,
 * and redraws it from each LoginState. User actions leave through m_send as events, to the view's
 * own LoginBloc or to a sink given by the caller, and changes come back through render. render
 * copies the state into the widgets, picks the page and raises an alert for a new failure. A flag
 * held during the copy keeps the text it writes from being sent back as an edit. build has to run
 * before the first render, since it creates the widgets that render touches.
 */
#include "bloc/login/login_view.h"

#include "app/env.h"
#include "bloc/login/login_bloc.h"
#include "services/localization.h"
#include "ui/buttons/back_button.h"
#include "ui/buttons/custom_button.h"
#include "ui/buttons/hyperlink_button.h"
#include "ui/context.h"
#include "ui/form/login_field.h"
#include "ui/form/password_field.h"
#include "ui/notifications/snackbars.h"
#include "ui/painting/app_colors.h"
#include "ui/painting/display_metrics.h"
#include "ui/painting/icons.h"
#include "ui/painting/styles.h"
#include "ui/painting/svg_picture.h"
#include "ui/widgets/loading_view.h"
#include "ui/widgets/privacy_policy.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace telvana
{

std::optional<QString> loginUsernameErrorText(const LoginState &state)
{
    // An untouched field shows no error, so the form does not open in red. With an
    // identity-provider login the field holds a returned code, which the user-name rules do not
    // apply to.
    if (state.loginType != LoginType::credentials || state.username.isPure)
        return std::nullopt;
    if (const auto error = state.username.error())
        return translate(usernameValidationErrorMessage(*error));
    return std::nullopt;
}

std::optional<QString> loginPasswordErrorText(const LoginState &state)
{
    // Unlike the user name, this is checked for both login types, once the field has been touched.
    if (state.password.isPure)
        return std::nullopt;
    if (const auto error = state.password.error())
        return translate(passwordValidationErrorMessage(*error));
    return std::nullopt;
}

bool loginFormAlertDue(const std::optional<LoginState> &previous, const LoginState &current)
{
    // A failure is due only when the state differs from the one before. Drawing the same state
    // twice gives one alert, while a second failed attempt passes through inProgress and so alerts
    // again.
    return current.formStatus == FormzSubmissionStatus::failure && (!previous || !(*previous == current));
}

QString loginFailureText(const LoginState &state)
{
    // The general text stands in only when no error is set; an error that is set but empty is
    // returned as it is.
    return state.error ? *state.error : translate("Authentication failure");
}

bool loginFormSubmittable(const LoginState &state)
{
    // The same check as the bloc makes on LoginSubmitted, so the page does not announce a request
    // that the bloc would drop.
    return validateInputs(state.username, state.password);
}

namespace
{

// The page's measures (logical pixels).
constexpr int kEdge = 10; // frame to the window's edges
constexpr int kFormSide = 40; // the form's space at both sides
constexpr int kFormNarrowSide = 16; // ...in a window narrower than kNarrowWidth
constexpr int kNarrowWidth = 400;
constexpr int kFormSpacing = 16;
constexpr double kLogoWidth = 210;
constexpr double kLogoHeight = 60;
constexpr int kLogoGap = 20;
constexpr int kHeaderEndGap = 40;
constexpr int kCardHeight = 48;
constexpr int kDisabledCardHeight = 64;
constexpr int kCardRadius = 8;
constexpr int kGoogleIconSize = 16;
constexpr double kForgotPasswordFontSize = 14;
constexpr double kArrowSize = 26;
constexpr double kHostLetterSpacing = 0.25;
constexpr double kSipLetterSpacing = 0.44;

// The form's side space for a window width: narrow windows keep the fields
// wide enough for their hints.
int formSide(int width)
{
    // The limit itself counts as wide: 399 gives 16 at each side, 400 gives 40.
    return width < kNarrowWidth ? kFormNarrowSide : kFormSide;
}

QString cardStyle(QRgb background, const QColor &text)
{
    // The label rule is needed beside the button's own, because the texts are child labels.
    // Colours are written with their alpha, so the translucent text colours keep it.
    return QStringLiteral("QPushButton{background:%1;border:none;border-radius:%2px;text-align:left;}"
                          "QLabel{color:%3;}")
        .arg(QColor::fromRgba(background).name(QColor::HexArgb))
        .arg(kCardRadius)
        .arg(text.name(QColor::HexArgb));
}

QLabel *cardText(const QString &text, double fontSize, const QColor &color, double letterSpacing = 0)
{
    auto *label = new QLabel(text);
    // Lets clicks on the text through to the card; otherwise the label would be the widget under
    // the pointer.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont font = label->font();
    // Rounded and held at 1 or more, since a pixel size of zero is not valid.
    font.setPixelSize(qMax(1, qRound(fontSize)));
    if (letterSpacing > 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

// A tappable account card as tall as its texts need at its width (a plain
// button keeps the height of its own one-line text).
class AccountCard : public QPushButton
{
public:
    // Takes its size from the layout inside it. Until a layout is installed each of these methods
    // falls back to the plain button's answer.
    QSize sizeHint() const override { return layout() ? layout()->totalSizeHint() : QPushButton::sizeHint(); }
    QSize minimumSizeHint() const override
    {
        return layout() ? layout()->totalMinimumSize() : QPushButton::minimumSizeHint();
    }
    // True only when the layout holds something that wraps, such as the hint on a greyed card. The
    // parent layout then asks for the height at the real width, and the hint is not cut off.
    bool hasHeightForWidth() const override { return layout() && layout()->hasHeightForWidth(); }
    int heightForWidth(int width) const override
    {
        return layout() ? layout()->totalHeightForWidth(width) : QPushButton::heightForWidth(width);
    }
};

} // namespace

LoginView::LoginView(std::shared_ptr<AuthenticationRepository> repository, QWidget *parent)
    : BrandGradientWidget(parent)
    , m_bloc(createBloc<LoginBloc>(std::move(repository)))
{
    // The raw pointer in the sink is valid for as long as m_bloc holds the bloc, that is until the
    // destructor hands it over.
    LoginBloc *bloc = m_bloc.get();
    m_send = [bloc](const LoginEvent &event) { bloc->add(event); };
    build();
    // Subscribed after build, because the callback goes straight to the widgets made there.
    m_bloc->subscribe(this, [this](const LoginState &state) { render(state); });
}

LoginView::LoginView(EventSink send, QWidget *parent)
    : BrandGradientWidget(parent)
    , m_send(std::move(send))
{
    // No bloc is created here: events go to the given sink, and the page shows the default state
    // until render is called with another.
    build();
}

LoginView::~LoginView()
{
    // Closing a bloc is a coroutine and may outlast this destructor, so ownership is passed on
    // instead of the bloc being deleted with the view.
    closeAndDestroy(std::move(m_bloc));
}

void LoginView::build()
{
    setObjectName(QStringLiteral("LoginView"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(kEdge, 0, kEdge, kEdge);
    m_pages = new QStackedWidget(this);
    m_pages->setAttribute(Qt::WA_TranslucentBackground);
    outer->addWidget(m_pages, 1);
    outer->addWidget(new PrivacyPolicy(this));

    // The credentials form.
    auto *form = new QWidget;
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(kFormSide, 0, kFormSide, 0);
    followDisplaySize(form, [column] {
        const int side = formSide(qRound(styles::displayWidth()));
        column->setContentsMargins(side, 0, side, 0);
    });
    column->setSpacing(kFormSpacing);
    // One part of the spare height goes above the content and two parts below it, by the stretch
    // at the end of the column. With 300 pixels to spare the form starts 100 down, a little above
    // the middle.
    column->addStretch(1);
    auto *logo = new SvgPicture(QStringLiteral("assets/images/logo/logo_big.svg"), kLogoHeight);
    logo->setFixedWidth(qRound(kLogoWidth));
    column->addWidget(logo, 0, Qt::AlignHCenter);
    column->addSpacing(kLogoGap);
    m_username = new LoginField(translate("SIP account name / Email"), translate("Username"));
    m_username->setObjectName(QStringLiteral("username"));
    m_username->setReservesErrorSpace(true);
    // Trims before sending, so the state never holds outer spaces from typing. The flag test drops
    // the changes that render makes itself.
    m_username->setChangeHandler([this](const QString &text) {
        if (!m_syncing)
            m_send(LoginUsernameChanged { text.trimmed() });
    });
    column->addWidget(m_username);
    // The last argument lets the field submit the form by the same path as the login button.
    m_password = new PasswordField(translate("Password"), translate("Password"), PasswordField::kMaxLength, {}, {},
        [this](const QString &) { submit(); });
    m_password->setObjectName(QStringLiteral("password"));
    m_password->setReservesErrorSpace(true);
    // Sent untrimmed, so that the state equals the field's text and render has nothing to write
    // back.
    m_password->setChangeHandler([this](const QString &text) {
        if (!m_syncing)
            m_send(LoginPasswordChanged { text });
    });
    column->addWidget(m_password);
    auto *forgot = new HyperlinkButton(translate("Forgot your password?"), Env::forgotPassword(),
        QColor::fromRgba(AppColors::primary), kForgotPasswordFontSize);
    column->addWidget(forgot, 0, Qt::AlignRight);
    // The progress circle stands where the buttons stood, at their height.
    m_progress = new LoadingView;
    m_progress->setObjectName(QStringLiteral("progress"));
    m_progress->setFixedHeight(kCardHeight);
    column->addWidget(m_progress);
    const double labelSize = styles::getFontSizeLarge();
    m_login = new PrimaryButton(
        translate("Login"), [this] { submit(); }, 0, labelSize, QFont::Light);
    m_login->setObjectName(QStringLiteral("login"));
    column->addWidget(m_login);
    m_google = new CustomButton(
        translate("Sign in with") + QStringLiteral(" Google"), QColor::fromRgba(AppColors::darkText),
        QColor::fromRgba(AppColors::white), [this] { m_send(RequestToGoogleSignIn {}); }, 0, kCardHeight, true,
        labelSize, QFont::Light);
    m_google->setObjectName(QStringLiteral("google"));
    m_google->setIcon(QIcon(QStringLiteral(":/assets/images/google.svg")));
    m_google->setIconSize(QSize(kGoogleIconSize, kGoogleIconSize));
    column->addWidget(m_google);
    column->addStretch(2);
    // Added first, which makes it index 0, the number render uses to return to the form.
    m_pages->addWidget(form);

    // The account list.
    m_accountsPage = new QWidget;
    auto *accounts = new QVBoxLayout(m_accountsPage);
    accounts->setContentsMargins(kEdge, kEdge, kEdge, 0);
    auto *header = new QHBoxLayout;
    // The reset state has the form status, so going back is simply the next render. It also
    // empties both fields.
    header->addWidget(new BackButton([this] { m_send(LoginReset {}); }));
    auto *title = new QLabel(translate("Select SIP account:"));
    title->setObjectName(QStringLiteral("accountsTitle"));
    followDisplaySize(title, [title] {
        QFont titleFont = title->font();
        titleFont.setPixelSize(qRound(styles::getFontSizeExtraLarge()));
        title->setFont(titleFont);
    });
    header->addWidget(title, 1);
    header->addSpacing(kHeaderEndGap);
    accounts->addLayout(header);
    accounts->addSpacing(kEdge);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;}"));
    m_accountList = new QWidget;
    m_accountList->setObjectName(QStringLiteral("accountList"));
    m_accountList->setStyleSheet(QStringLiteral("#accountList{background:transparent;}"));
    m_accountLayout = new QVBoxLayout(m_accountList);
    scroll->setWidget(m_accountList);
    accounts->addWidget(scroll, 1);
    m_pages->addWidget(m_accountsPage);

    // Puts the page in a defined state before any event: form shown, progress hidden, and
    // m_current filled for submit to check.
    render(LoginState {});
}

bool LoginView::showsAccounts() const
{
    return m_pages->currentWidget() == m_accountsPage;
}

void LoginView::submit()
{
    // Needed here as well as in the bloc, because submit is also called from the password field
    // and would otherwise show the notice for an invalid form.
    if (!loginFormSubmittable(m_current))
        return;
    // The notice waits for the next turn of the event loop, after the current click or key has
    // been handled. The guarded pointer covers a view that is destroyed before then.
    QPointer<LoginView> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            SnackBarInfo::show(self, translate("Authentication in progress"));
    });
    m_send(LoginSubmitted {});
}

void LoginView::showAlertSoon(const QString &text)
{
    QPointer<LoginView> self(this);
    // The text is captured by value, as the caller's string may be gone when the timer fires. The
    // delay also keeps the snack bar out of the render call in progress.
    QTimer::singleShot(0, this, [self, text] {
        if (self)
            SnackBarAlert::show(self, text);
    });
}

void LoginView::render(const LoginState &state)
{
    // The old state is saved before it is replaced; the rebuild test and the alert test below both
    // compare against it.
    m_previous = m_current;
    m_current = state;
    // Held only while the texts are written, so the change handlers treat them as the program's
    // and not as the user's.
    m_syncing = true;
    // Compared in trimmed form because the state holds the trimmed name. After typing "anna " the
    // state has "anna", the two match, and the trailing space stays so that the user can type on.
    if (m_username->text().trimmed() != state.username.value)
        m_username->setText(state.username.value);
    if (m_password->text() != state.password.value)
        m_password->setText(state.password.value);
    m_syncing = false;
    m_username->setErrorText(loginUsernameErrorText(state));
    m_password->setErrorText(loginPasswordErrorText(state));
    // The circle and the two buttons take turns in the same place, so no second request can be
    // started from the buttons while one runs.
    const bool busy = state.formStatus == FormzSubmissionStatus::inProgress;
    m_progress->setVisible(busy);
    m_login->setVisible(!busy);
    m_google->setVisible(!busy);
    if (state.status == LoginStatus::form) {
        m_pages->setCurrentIndex(0);
    } else {
        m_pages->setCurrentWidget(m_accountsPage);
        // Rebuilding deletes the cards, so it happens only for a new list or on entering the page.
        // A tap changes just the selection and leaves the cards standing; otherwise the card could
        // be deleted while its own click is still being handled.
        if (!m_previous || m_previous->accounts != state.accounts || m_previous->status != state.status)
            buildAccounts(state);
    }
    if (loginFormAlertDue(m_previous, state))
        showAlertSoon(loginFailureText(state));
}

void LoginView::buildAccounts(const LoginState &state)
{
    // Removing an item from a layout deletes neither the item nor its widget, so both are freed
    // here. The final stretch has no widget, and deleting null does nothing.
    while (QLayoutItem *item = m_accountLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const BuildContextExtension sizes(this);
    // An absent list is treated as an empty one and leaves only the stretch.
    for (const Account &account : state.accounts.value_or(QList<Account> {})) {
        auto *host = new QLabel(account.host);
        QFont hostFont = host->font();
        hostFont.setPixelSize(qRound(sizes.largeFontSize()));
        hostFont.setWeight(QFont::DemiBold);
        hostFont.setLetterSpacing(QFont::AbsoluteSpacing, kHostLetterSpacing);
        host->setFont(hostFont);
        m_accountLayout->addWidget(host);
        if (!account.departments.isEmpty()) {
            QStringList names;
            for (const auto &department : account.departments)
                names << department.name;
            auto *subtitle = new QLabel;
            QFont small = subtitle->font();
            small.setPixelSize(qRound(sizes.smallFontSize()));
            subtitle->setFont(small);
            // Has to follow setFont, because the text is measured in the label's current font. The
            // room is the display width less 60, but at least 210: a width of 800 allows 740, one
            // of 250 allows 210.
            subtitle->setText(subtitle->fontMetrics().elidedText(
                names.join(QStringLiteral(", ")), Qt::ElideRight, qMax(kLogoWidth, sizes.displayWidth() - 6 * kEdge)));
            m_accountLayout->addWidget(subtitle);
        }
        // An account without SIP names still shows its host, with a greyed note and a line in
        // place of cards.
        if (account.sipForQor.isEmpty()) {
            auto *none = new QLabel(translate("No sip accounts"));
            none->setEnabled(false);
            m_accountLayout->addWidget(none);
            auto *divider = new QFrame;
            divider->setFrameShape(QFrame::HLine);
            m_accountLayout->addWidget(divider);
            continue;
        }
        for (const QString &sip : account.sipForQor) {
            auto *card = new AccountCard;
            // The name doubles as the key by which tapAccount finds the card: project 7 with SIP
            // 1001 is "card:7:1001". Changing the pattern means changing it in both places.
            card->setObjectName(QStringLiteral("card:%1:%2").arg(account.id).arg(sip));
            // A greyed card has a second line for the hint, so it starts taller; both can still
            // grow with their text.
            card->setMinimumHeight(account.qorProductEnabled ? kCardHeight : kDisabledCardHeight);
            auto *row = new QHBoxLayout(card);
            auto *texts = new QVBoxLayout;
            row->addLayout(texts, 1);
            if (account.qorProductEnabled) {
                card->setStyleSheet(cardStyle(AppColors::white, AppColors::black75()));
                texts->addWidget(cardText(sip, sizes.mediumFontSize(), AppColors::black75(), kSipLetterSpacing));
                auto *arrow = new SvgPicture(AppIcons::kitIconPath(QStringLiteral("arrow_forward")), kArrowSize,
                    QColor::fromRgba(AppColors::primary), SvgPicture::Fit::Contain, kArrowSize);
                arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
                row->addWidget(arrow);
                card->setCursor(Qt::PointingHandCursor);
                // Copied into the handler, so the card does not depend on the account list after
                // this loop. Only cards of this branch are connected; a click on a greyed one
                // sends nothing.
                const LoginAccountOption option { account.id, sip };
                connect(card, &QPushButton::clicked, this, [this, option] { m_send(LoginAccountPicked { option }); });
            } else {
                const QColor grey = QColor::fromRgba(AppColors::grey);
                card->setStyleSheet(cardStyle(AppColors::paleCard, grey));
                texts->addWidget(cardText(sip, sizes.mediumFontSize(), grey, kSipLetterSpacing));
                QLabel *hint = cardText(translate("You can not use this SIP account"), sizes.smallFontSize(),
                    QColor::fromRgba(AppColors::hangUpRed));
                // Wrapping makes the height of the card depend on its width, which AccountCard
                // passes on to the list's layout.
                hint->setWordWrap(true);
                texts->addWidget(hint);
            }
            m_accountLayout->addWidget(card);
        }
    }
    // Keeps a short list at the top. The clearing loop removes it on the next rebuild, so
    // stretches do not pile up.
    m_accountLayout->addStretch(1);
}

bool LoginView::tapAccount(qint64 projectId, const QString &sip)
{
    // Searches the cards built last, so it finds something only after an account list has been
    // rendered.
    auto *card = m_accountList->findChild<QPushButton *>(QStringLiteral("card:%1:%2").arg(projectId).arg(sip));
    if (!card)
        return false;
    // Goes through the real click signal, the same path as a user's tap. The true result says that
    // the card exists, not that a pick was sent, as a greyed card is found too.
    card->click();
    return true;
}

} // namespace telvana
