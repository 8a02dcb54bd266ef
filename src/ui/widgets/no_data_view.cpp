/*
 * Centres a picture and a wrapped text between two stretches, with the text's font size tied to
 * the display through followDisplaySize.
 */
#include "ui/widgets/no_data_view.h"

#include "ui/painting/app_colors.h"
#include "ui/painting/display_metrics.h"
#include "ui/painting/styles.h"
#include "ui/painting/svg_picture.h"

#include <QLabel>
#include <QVBoxLayout>

namespace telvana
{

NoDataView::NoDataView(const QString &text, QWidget *parent)
    : QWidget(parent)
    , m_label(new QLabel(text, this))
{
    auto *layout = new QVBoxLayout(this);
    layout->addStretch(1);
    layout->addWidget(new SvgPicture(QStringLiteral("assets/images/plumo/plumo_doesnt_know.svg"), 200, std::nullopt,
                          SvgPicture::Fit::Contain, 200, this),
        0, Qt::AlignHCenter);
    // The size is read inside the callback, so a later call picks up the current value; a style
    // built once outside would keep the old size.
    followDisplaySize(m_label, [this] {
        TextStyle { AppColors::black85(), styles::getFontSizeMedium(), 400, 0, QStringLiteral("Roboto") }.applyTo(
            m_label);
    });
    m_label->setWordWrap(true);
    m_label->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_label);
    layout->addStretch(1);
    // Takes the width on offer while the height follows the content.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

QString NoDataView::shownText() const
{
    return m_label->text();
}

} // namespace telvana
