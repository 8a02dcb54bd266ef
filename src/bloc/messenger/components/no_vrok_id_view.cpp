/*
 * Builds a fixed help page for a user who has no messenger integration yet: a picture, a short
 * text and a column of links. Everything is made in the constructor from the project id, and there
 * is no way to refresh it, so another project needs a new view.
 */
#include "bloc/messenger/components/no_vrok_id_view.h"

#include "app/env.h"
#include "services/localization.h"
#include "ui/buttons/hyperlink_button.h"
#include "ui/painting/app_colors.h"
#include "ui/painting/styles.h"
#include "ui/painting/svg_picture.h"
#include "ui/painting/text_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace telvana
{

namespace
{
constexpr int kMascotWidth = 200;
constexpr int kTextWidth = 400;
constexpr double kNoVrokIdLinkFontSize = 14;
constexpr int kPadding = 16;
} // namespace

NoVrokIdView::NoVrokIdView(qint64 projectId, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(kPadding / 2);
    // This stretch and the one at the end share the spare height, which keeps the content in the
    // middle of the page.
    column->addStretch(1);
    auto *mascot = new SvgPicture(QStringLiteral("assets/images/plumo/plumo_doesnt_know.svg"), kMascotWidth,
        std::nullopt, SvgPicture::Fit::Contain, kMascotWidth, this);
    column->addWidget(mascot, 0, Qt::AlignHCenter);
    auto *text = new QLabel(this);
    TextStyle { .size = styles::getFontSizeMedium() }.applyTo(text);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    // The text wraps at 400 pixels at most, so on a wide window it stays a narrow block between
    // the side stretches.
    text->setMaximumWidth(kTextWidth);
    text->setText(
        translate("To get started with Orvanta Omnichannel Messenger — activate at least one integration with "
                  "the messenger in the Integrations section of Orvanta: "));
    text->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    // Stretches on both sides keep the wrapped text centred with its full height.
    auto *textRow = new QHBoxLayout;
    textRow->addStretch(0);
    textRow->addWidget(text, 1);
    textRow->addStretch(0);
    column->addLayout(textRow);
    // The id is appended as plain decimal digits, so each configured address has to end exactly
    // where the id belongs; for project 42 the link ends in "42".
    const QString id = QString::number(projectId);
    const QList<QPair<QString, QString>> links = { { QStringLiteral("Telegram"), Env::telegramIntegration() + id },
        { QStringLiteral("Viber"), Env::viberIntegration() + id },
        { QStringLiteral("Messenger"), Env::messengerIntegration() + id } };
    for (const auto &[label, address] : links) {
        auto *link
            = new HyperlinkButton(label, address, QColor::fromRgba(AppColors::primary), kNoVrokIdLinkFontSize, this);
        // The list keeps the display order for links(); the buttons themselves belong to this
        // widget as their parent.
        m_links << link;
        column->addWidget(link, 0, Qt::AlignHCenter);
    }
    column->addStretch(1);
}

} // namespace telvana
