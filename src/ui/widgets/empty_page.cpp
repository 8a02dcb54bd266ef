/*
 * Centres a picture and a wrapped text in a column and keeps the text's key, so that retranslate
 * can look it up again at each language change.
 */
#include "ui/widgets/empty_page.h"

#include "services/localization.h"
#include "ui/context.h"
#include "ui/painting/app_colors.h"
#include "ui/painting/display_metrics.h"
#include "ui/painting/styles.h"
#include "ui/painting/svg_picture.h"
#include "ui/painting/text_style.h"

#include <QLabel>
#include <QVBoxLayout>

namespace telvana
{

EmptyPage::EmptyPage(const QString &textKey, QWidget *parent)
    : QWidget(parent)
    , m_textKey(textKey)
    , m_label(new QLabel(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->addStretch(1);
    layout->addWidget(new SvgPicture(QStringLiteral("assets/images/plumo/Plumo9.svg"), 200, std::nullopt,
                          SvgPicture::Fit::Contain, 200, this),
        0, Qt::AlignHCenter);
    followDisplaySize(m_label, [this] {
        TextStyle { AppColors::black85(), BuildContextExtension::largeFontSize(styles::displayWidth()), 400, 0,
            QStringLiteral("Roboto") }
            .applyTo(m_label);
    });
    m_label->setWordWrap(true);
    m_label->setAlignment(Qt::AlignCenter);
    // Reserves one line's height, measured with the font the label has at this point, even when
    // the text is empty.
    m_label->setMinimumHeight(m_label->fontMetrics().height());
    layout->addWidget(m_label);
    layout->addStretch(1);
    // The first text needs a direct call, since the signal only reports later changes.
    retranslate();
    connect(&Localization::instance(), &Localization::languageChanged, this, &EmptyPage::retranslate);
}

QString EmptyPage::shownText() const
{
    return m_label->text();
}

void EmptyPage::retranslate()
{
    // An empty key gives an empty label and is not passed to translate.
    m_label->setText(m_textKey.isEmpty() ? QString() : translate(m_textKey));
}

} // namespace telvana
