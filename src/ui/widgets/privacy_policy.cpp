/*
 * Shows one rich-text paragraph whose links carry short names in place of addresses. A click sends
 * the name through addressOf and the result to UrlOpener. A language change rebuilds the text with
 * the same names, so the click handler needs no update.
 */
#include "ui/widgets/privacy_policy.h"

#include "env_values.h"
#include "services/localization.h"
#include "ui/context.h"
#include "ui/painting/app_colors.h"
#include "ui/painting/display_metrics.h"
#include "ui/painting/styles.h"
#include "ui/url_opener.h"

namespace telvana
{

PrivacyPolicy::PrivacyPolicy(QWidget *parent)
    : QLabel(parent)
{
    followDisplaySize(this, [this] {
        TextStyle { AppColors::black60(), BuildContextExtension::smallFontSize(styles::displayWidth()), 400, 0,
            QStringLiteral("Roboto") }
            .applyTo(this);
    });
    setWordWrap(true);
    setAlignment(Qt::AlignCenter);
    setTextFormat(Qt::RichText);
    setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    // If this were on, the label would try to open a bare name such as "terms" itself and would
    // not emit linkActivated.
    setOpenExternalLinks(false);
    connect(
        this, &QLabel::linkActivated, this, [this](const QString &link) { UrlOpener::launch(this, addressOf(link)); });
    retranslate();
    connect(&Localization::instance(), &Localization::languageChanged, this, &PrivacyPolicy::retranslate);
}

QString PrivacyPolicy::addressOf(const QString &link)
{
    if (link == QLatin1String("terms"))
        return QString::fromUtf8(env_values::termsOfUse);
    if (link == QLatin1String("privacy"))
        return QString::fromUtf8(env_values::privacyPolicy);
    if (link == QLatin1String("email"))
        return QStringLiteral("mailto:") + QString::fromUtf8(env_values::email);
    // An unknown name gives an empty string, which the click handler passes on as it is.
    return {};
}

void PrivacyPolicy::retranslate()
{
    const QString linkStyle
        = QStringLiteral("color:%1; text-decoration: underline").arg(QColor::fromRgba(AppColors::primary).name());
    const auto link = [&](const QString &name, const QString &text) {
        // The visible text is escaped, so an ampersand or angle bracket in it cannot break the
        // paragraph. Name and style go in unescaped and must stay free of double quotes. Filling
        // the three places in one call keeps a "%1" inside a text from being replaced.
        return QStringLiteral("<a href=\"%1\" style=\"%2\">%3</a>").arg(name, linkStyle, text.toHtmlEscaped());
    };
    setText(translate("By continuing, you accept the").toHtmlEscaped() + QLatin1Char(' ')
        + link(QStringLiteral("terms"), translate("Terms of Offer")) + QLatin1Char(' ')
        + translate("and").toHtmlEscaped() + QLatin1Char(' ')
        + link(QStringLiteral("privacy"), translate("Privacy Policy")) + QStringLiteral(". ")
        + translate("You can request data deletion via email at").toHtmlEscaped() + QLatin1Char(' ')
        + link(QStringLiteral("email"), QString::fromUtf8(env_values::email)));
}

} // namespace telvana
