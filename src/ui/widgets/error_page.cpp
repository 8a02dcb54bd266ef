/*
 * Stacks a picture, a message and a reload button between two stretches, which keep the group
 * centred vertically. Message and button text are tied to the language through
 * retranslateOnLanguageChange, and a press runs the caller's action.
 */
#include "ui/widgets/error_page.h"

#include "services/localization.h"
#include "ui/buttons/custom_button.h"
#include "ui/painting/app_colors.h"
#include "ui/painting/svg_picture.h"
#include "ui/painting/text_style.h"
#include "ui/retranslate.h"

#include <QLabel>
#include <QVBoxLayout>

namespace telvana
{

ErrorPage::ErrorPage(const QString &text, std::function<void()> onReload, QWidget *parent)
    : QWidget(parent)
    , m_label(new QLabel(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(12);
    layout->addStretch(1);
    layout->addWidget(new SvgPicture(QStringLiteral("assets/images/plumo/plumo_qa.svg"), 200, std::nullopt,
                          SvgPicture::Fit::Contain, 200, this),
        0, Qt::AlignHCenter);
    TextStyle { AppColors::black85(), 14, 400, 0, QStringLiteral("Roboto") }.applyTo(m_label);
    // Markup in the text is shown literally and not interpreted.
    m_label->setTextFormat(Qt::PlainText);
    // A text of nothing but spaces counts as none and gives kMessage; other text stays untrimmed,
    // since it is the translation key. The callback below keeps its own copy, because it outlives
    // the constructor.
    const QString key = text.trimmed().isEmpty() ? QString::fromLatin1(kMessage) : text;
    retranslateOnLanguageChange(m_label, [this, key] { m_label->setText(translate(key)); });
    m_label->setWordWrap(true);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    layout->addWidget(m_label);
    m_reload = new PrimaryButton(translate("Reload"), std::move(onReload), 160, 18, 400, this);
    retranslateOnLanguageChange(m_reload, [this] { m_reload->setText(translate("Reload")); });
    layout->addWidget(m_reload, 0, Qt::AlignHCenter);
    layout->addStretch(1);
}

QString ErrorPage::shownText() const
{
    return m_label->text();
}

} // namespace telvana
