#include "bloc/login/login_view.h"

#include "app/env.h"
#include "bloc/login/login_bloc.h"
#include "services/localization.h"
#include "ui/buttons/hyperlink_button.h"
#include "ui/context.h"
#include "ui/form/login_field.h"
#include "ui/form/password_field.h"
#include "ui/notifications/snackbars.h"
#include "ui/painting/app_colors.h"
#include "ui/painting/svg_picture.h"
#include "ui/widgets/privacy_policy.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace telvana {

std::optional<QString> loginUsernameErrorText(const LoginState &state)
{
    if (state.loginType != LoginType::credentials || state.username.isPure)
        return std::nullopt;
    if (const auto error = state.username.error())
        return translate(usernameValidationErrorMessage(*error));
    return std::nullopt;
}

std::optional<QString> loginPasswordErrorText(const LoginState &state)
{
    if (state.password.isPure)
        return std::nullopt;
    if (const auto error = state.password.error())
        return translate(passwordValidationErrorMessage(*error));
    return std::nullopt;
}

bool loginFormAlertDue(const std::optional<LoginState> &previous, const LoginState &current)
{
    return current.formStatus == FormzSubmissionStatus::failure && (!previous || !(*previous == current));
}

QString loginFailureText(const LoginState &state)
{
    return state.error ? *state.error : translate("Authentication failure");
}

bool loginFormSubmittable(const LoginState &state)
{
    return validateInputs(state.username, state.password);
}

namespace {

QPushButton *roundButton(const QString &text, const QString &style, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setMinimumHeight(48);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(style);
    return button;
}

} // namespace

LoginView::LoginView(std::shared_ptr<AuthenticationRepository> repository, QWidget *parent)
    : BrandGradientWidget(parent), m_bloc(createBloc<LoginBloc>(std::move(repository)))
{
    LoginBloc *bloc = m_bloc.get();
    m_send = [bloc](const LoginEvent &event) { bloc->add(event); };
    build();
    m_bloc->subscribe(this, [this](const LoginState &state) { render(state); });
}

LoginView::LoginView(EventSink send, QWidget *parent) : BrandGradientWidget(parent), m_send(std::move(send))
{
    build();
}

LoginView::~LoginView()
{
    closeAndDestroy(std::move(m_bloc));
}

void LoginView::build()
{
    setObjectName(QStringLiteral("LoginView"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 10);
    m_pages = new QStackedWidget(this);
    m_pages->setAttribute(Qt::WA_TranslucentBackground);
    outer->addWidget(m_pages, 1);
    auto *privacy = new PrivacyPolicy(this);
    outer->addWidget(privacy);
    outer->setContentsMargins(10, 0, 10, 10);

    // The credentials form.
    auto *form = new QWidget;
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(40, 0, 40, 0);
    column->setSpacing(16);
    column->addStretch(1);
    auto *logo = new SvgPicture(QStringLiteral("assets/images/logo/logo_big.svg"), 60.0);
    logo->setFixedWidth(210);
    column->addWidget(logo, 0, Qt::AlignHCenter);
    column->addSpacing(20);
    m_username = new LoginField(translate("SIP account name / Email"), translate("Username"));
    m_username->setObjectName(QStringLiteral("username"));
    m_username->setChangeHandler([this](const QString &text) {
        if (!m_syncing)
            m_send(LoginUsernameChanged{text.trimmed()});
    });
    column->addWidget(m_username);
    m_password = new PasswordField(translate("Password"), translate("Password"), PasswordField::kMaxLength, {},
                                   {}, [this](const QString &) { submit(); });
    m_password->setObjectName(QStringLiteral("password"));
    m_password->setChangeHandler([this](const QString &text) {
        if (!m_syncing)
            m_send(LoginPasswordChanged{text});
    });
    column->addWidget(m_password);
    auto *forgot = new HyperlinkButton(translate("Forgot your password?"), Env::forgotPassword(),
                                       QColor::fromRgba(AppColors::primary), 14);
    column->addWidget(forgot, 0, Qt::AlignRight);
    m_progress = new QLabel(translate("Authentication in progress"));
    m_progress->setAlignment(Qt::AlignCenter);
    m_progress->setStyleSheet(QStringLiteral("color:#4BAE50;"));
    column->addWidget(m_progress);
    m_login = roundButton(translate("Login"),
                          QStringLiteral("QPushButton{background:#4BAE50;color:white;border:none;border-radius:24px;"
                                         "font-weight:300;font-size:16px;}"),
                          form);
    m_login->setObjectName(QStringLiteral("login"));
    connect(m_login, &QPushButton::clicked, this, &LoginView::submit);
    column->addWidget(m_login);
    m_google = roundButton(translate("Sign in with") + QStringLiteral(" Google"),
                           QStringLiteral("QPushButton{background:white;color:#1D221D;border:1px solid #E0E0E0;"
                                          "border-radius:24px;font-weight:300;font-size:16px;letter-spacing:0.25px;}"),
                           form);
    m_google->setObjectName(QStringLiteral("google"));
    m_google->setIcon(QIcon(QStringLiteral(":/assets/images/google.svg")));
    m_google->setIconSize(QSize(16, 16));
    connect(m_google, &QPushButton::clicked, this, [this] { m_send(RequestToGoogleSignIn{}); });
    column->addWidget(m_google);
    column->addStretch(2);
    m_pages->addWidget(form);

    // The account list.
    m_accountsPage = new QWidget;
    auto *accounts = new QVBoxLayout(m_accountsPage);
    accounts->setContentsMargins(10, 10, 10, 0);
    auto *header = new QHBoxLayout;
    auto *back = new QToolButton;
    back->setObjectName(QStringLiteral("back"));
    back->setArrowType(Qt::LeftArrow);
    back->setAutoRaise(true);
    connect(back, &QToolButton::clicked, this, [this] { m_send(LoginReset{}); });
    header->addWidget(back);
    auto *title = new QLabel(translate("Select SIP account:"));
    QFont titleFont = title->font();
    titleFont.setPixelSize(20);
    title->setFont(titleFont);
    header->addWidget(title, 1);
    header->addSpacing(40);
    accounts->addLayout(header);
    accounts->addSpacing(10);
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

    render(LoginState{});
}

bool LoginView::showsAccounts() const
{
    return m_pages->currentWidget() == m_accountsPage;
}

void LoginView::submit()
{
    if (!loginFormSubmittable(m_current))
        return;
    QPointer<LoginView> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            SnackBarInfo::show(self, translate("Authentication in progress"));
    });
    m_send(LoginSubmitted{});
}

void LoginView::showAlertSoon(const QString &text)
{
    QPointer<LoginView> self(this);
    QTimer::singleShot(0, this, [self, text] {
        if (self)
            SnackBarAlert::show(self, text);
    });
}

void LoginView::render(const LoginState &state)
{
    m_previous = m_current;
    m_current = state;
    m_syncing = true;
    if (m_username->text().trimmed() != state.username.value)
        m_username->setText(state.username.value);
    if (m_password->text() != state.password.value)
        m_password->setText(state.password.value);
    m_syncing = false;
    m_username->setErrorText(loginUsernameErrorText(state));
    m_password->setErrorText(loginPasswordErrorText(state));
    const bool busy = state.formStatus == FormzSubmissionStatus::inProgress;
    m_progress->setVisible(busy);
    m_login->setVisible(!busy);
    m_google->setVisible(!busy);
    if (state.status == LoginStatus::form) {
        m_pages->setCurrentIndex(0);
        if (loginFormAlertDue(m_previous, state))
            showAlertSoon(loginFailureText(state));
    } else {
        m_pages->setCurrentWidget(m_accountsPage);
        if (!m_previous || m_previous->accounts != state.accounts || m_previous->status != state.status)
            buildAccounts(state);
        if (state.formStatus == FormzSubmissionStatus::failure)
            showAlertSoon(loginFailureText(state));
    }
}

void LoginView::resizeEvent(QResizeEvent *event)
{
    BrandGradientWidget::resizeEvent(event);
    if (showsAccounts() && m_current.formStatus == FormzSubmissionStatus::failure)
        showAlertSoon(loginFailureText(m_current));
}

void LoginView::buildAccounts(const LoginState &state)
{
    while (QLayoutItem *item = m_accountLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const BuildContextExtension sizes(this);
    for (const Account &account : state.accounts.value_or(QList<Account>{})) {
        auto *host = new QLabel(account.host);
        QFont hostFont = host->font();
        hostFont.setPixelSize(int(sizes.largeFontSize()));
        hostFont.setWeight(QFont::DemiBold);
        hostFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.25);
        host->setFont(hostFont);
        m_accountLayout->addWidget(host);
        if (!account.departments.isEmpty()) {
            QStringList names;
            for (const auto &department : account.departments)
                names << department.name;
            auto *subtitle = new QLabel;
            QFont small = subtitle->font();
            small.setPixelSize(int(sizes.smallFontSize()));
            subtitle->setFont(small);
            subtitle->setText(subtitle->fontMetrics().elidedText(names.join(QStringLiteral(", ")), Qt::ElideRight,
                                                                  qMax(100, width() - 60)));
            m_accountLayout->addWidget(subtitle);
        }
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
            auto *card = new QPushButton;
            card->setObjectName(QStringLiteral("card:%1:%2").arg(account.id).arg(sip));
            card->setMinimumHeight(account.qorProductEnabled ? 48 : 64);
            auto *row = new QHBoxLayout(card);
            auto *texts = new QVBoxLayout;
            auto *name = new QLabel(sip);
            name->setAttribute(Qt::WA_TransparentForMouseEvents);
            QFont nameFont = name->font();
            nameFont.setPixelSize(int(sizes.mediumFontSize()));
            nameFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.44);
            name->setFont(nameFont);
            texts->addWidget(name);
            row->addLayout(texts, 1);
            if (account.qorProductEnabled) {
                card->setStyleSheet(QStringLiteral("QPushButton{background:white;border:none;border-radius:8px;"
                                                   "text-align:left;} QLabel{color:rgba(0,0,0,191);}"));
                auto *arrow = new QLabel(QStringLiteral("\u2192"));
                arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
                arrow->setStyleSheet(QStringLiteral("color:#4BAE50;font-size:26px;"));
                row->addWidget(arrow);
                connect(card, &QPushButton::clicked, this, [this, account, sip] { tapCard(account, sip); });
            } else {
                card->setStyleSheet(QStringLiteral("QPushButton{background:#F5F8FA;border:none;border-radius:8px;}"
                                                   "QLabel{color:#979797;}"));
                auto *note = new QLabel(translate("You can not use this SIP account"));
                note->setAttribute(Qt::WA_TransparentForMouseEvents);
                note->setStyleSheet(QStringLiteral("color:#B3261E;"));
                texts->addWidget(note);
            }
            m_accountLayout->addWidget(card);
        }
    }
    m_accountLayout->addStretch(1);
}

void LoginView::tapCard(const Account &account, const QString &sip)
{
    if (m_current.loginAccountOption)
        return;
    const LoginType type = m_current.loginType;
    m_send(LoginAccountSelectChanged{LoginAccountOption{account.id, sip}});
    if (type == LoginType::credentials)
        m_send(LoginAccountSelectSubmit{});
    else
        m_send(SocialNetworkLoginAccountSelectSubmit{type});
}

bool LoginView::tapAccount(qint64 projectId, const QString &sip)
{
    auto *card = m_accountList->findChild<QPushButton *>(QStringLiteral("card:%1:%2").arg(projectId).arg(sip));
    if (!card)
        return false;
    card->click();
    return true;
}

} // namespace telvana
