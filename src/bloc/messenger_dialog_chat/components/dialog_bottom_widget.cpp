/*
 * Builds the strip for one fixed set of inputs: the constructor asks chooseDialogStrip once and
 * lays out a row of link buttons, a single bar or nothing. Nothing is evaluated again later, so
 * changed inputs need a new widget. A bar does no work of its own; its click ends in one of the
 * functions in the links, and the phone-number bar first opens a menu whose choice becomes the
 * sentence to send. Entity buttons open their link directly.
 */
#include "bloc/messenger_dialog_chat/components/dialog_bottom_widget.h"

#include "app/app_logs.h"
#include "models/request_phone_number_options.h"
#include "services/localization.h"
#include "ui/painting/app_colors.h"
#include "ui/painting/icons.h"
#include "ui/painting/styles.h"
#include "ui/painting/svg_picture.h"
#include "ui/url_opener.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QResizeEvent>

namespace telvana
{

namespace
{

constexpr int kBarHeight = 30;
constexpr int kBarSide = 10;
constexpr int kBarVertical = 5;
constexpr int kEntityGap = 5;
constexpr int kEntityRadius = 30;
constexpr int kMenuEntryHeight = 48;

// A one-line label that ends in an ellipsis when the bar is too narrow.
class ElidingLabel : public QLabel
{
public:
    ElidingLabel(const QString &text, QWidget *parent)
        : QLabel(text, parent)
        , m_full(text)
    {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }
    // Measured from the full text, not the shown one; otherwise an elided label would ask for less
    // room and never grow back.
    QSize sizeHint() const override
    {
        return { fontMetrics().horizontalAdvance(m_full) + 2, QLabel::sizeHint().height() };
    }
    // Lets the layout squeeze the label down to the width of three ellipses instead of holding it
    // at its whole text.
    QSize minimumSizeHint() const override
    {
        return { fontMetrics().horizontalAdvance(QStringLiteral("...")) * 3, QLabel::sizeHint().height() };
    }

protected:
    // Elides from m_full each time, so widening the bar brings the cut letters back. Calling
    // setText() during a resize does not start a loop, because the width hints do not depend on
    // the shown text.
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        setText(fontMetrics().elidedText(m_full, Qt::ElideRight, width()));
    }

private:
    QString m_full;
};

QString rgba(QRgb color)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(qRed(color)).arg(qGreen(color)).arg(qBlue(color)).arg(qAlpha(color));
}

} // namespace

DialogBottomWidget::DialogBottomWidget(const DialogStripInputs &inputs, DialogStripLinks links, QWidget *parent)
    : QWidget(parent)
    , m_inputs(inputs)
    , m_links(std::move(links))
    , m_strip(chooseDialogStrip(inputs))
{
    setObjectName(QStringLiteral("dialogBottomWidget"));
    switch (m_strip) {
    case DialogStrip::crmEntities: {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        // Relies on chooseDialogStrip choosing this case only when crmEntity is set.
        for (const CRMEntity &entity : *m_inputs.crmEntity) {
            auto *button = new QPushButton(crmEntityTypeName(entity.type), this);
            button->setObjectName(QStringLiteral("crmEntityButton"));
            button->setCursor(Qt::PointingHandCursor);
            button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            QFont font = button->font();
            font.setPointSizeF(styles::getFontSizeMedium());
            button->setFont(font);
            // The two colours fill %1 and %2 in one call, then the numbers fill %3 and %4: a
            // radius of 30 / 3 = 10 px and a margin of 5 px.
            button->setStyleSheet(
                QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: %3px;"
                               " margin: %4px; padding: 2px 6px; }")
                    .arg(rgba(AppColors::lightGreen), rgba(AppColors::darkText))
                    .arg(kEntityRadius / 3)
                    .arg(kEntityGap));
            // The click handler needs its own copy, since `entity` is gone once the loop has moved
            // on.
            const QString link = entity.link;
            connect(button, &QPushButton::clicked, this, [this, link] { UrlOpener::launch(this, link); });
            row->addWidget(button, 1);
            m_entityButtons.append(button);
        }
        break;
    }
    case DialogStrip::requestContactDetails:
        // addBar() has to run before connect(), as it is what sets m_bar. A click without a linked
        // function does nothing.
        addBar(translate("Request contact details"), QStringLiteral("assets/images/getData.svg"),
            AppColors::requestOrange, AppColors::white);
        connect(m_bar, &QPushButton::clicked, this, [this] {
            if (m_links.requestContactDetails)
                m_links.requestContactDetails();
        });
        break;
    case DialogStrip::requestPhoneNumber:
        addBar(translate("Request phone number"), QStringLiteral("assets/images/getData.svg"), AppColors::requestOrange,
            AppColors::white);
        connect(m_bar, &QPushButton::clicked, this, [this] {
            // Each click builds a new menu, and popup() returns at once, so the menu has to delete
            // itself on closing; otherwise old ones would pile up as children of this widget.
            QMenu *menu = buildLanguageMenu();
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(m_bar->mapToGlobal(QPoint(0, m_bar->height())));
        });
        break;
    case DialogStrip::sendDataToCrm:
        addBar(translate("Send client data to CRM"), AppIcons::popupMenuIconPath(QStringLiteral("sendToCRM")),
            AppColors::lightGreen, AppColors::darkText);
        connect(m_bar, &QPushButton::clicked, this, [this] {
            if (m_links.createEntityInCrm)
                m_links.createEntityInCrm();
        });
        break;
    case DialogStrip::none:
        setFixedSize(0, 0);
        break;
    }
}

// Installs the widget's own layout, so it may run only once per widget. Icon and label are
// children of the button, placed between two equal stretches that keep them centred.
void DialogBottomWidget::addBar(const QString &label, const QString &image, QRgb background, QRgb foreground)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(kBarSide, kBarVertical, kBarSide, kBarVertical);
    m_bar = new QPushButton(this);
    m_bar->setObjectName(QStringLiteral("dialogStripBar"));
    m_bar->setCursor(Qt::PointingHandCursor);
    m_bar->setFixedHeight(kBarHeight);
    m_bar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_bar->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; border: none; border-radius: 4px; }").arg(rgba(background)));
    auto *row = new QHBoxLayout(m_bar);
    row->setContentsMargins(6, 0, 6, 0);
    row->setSpacing(6);
    row->addStretch(1);
    row->addWidget(new SvgPicture(
        image, kBarHeight - 6, QColor::fromRgba(foreground), SvgPicture::Fit::Contain, std::nullopt, m_bar));
    auto *text = new ElidingLabel(label, m_bar);
    text->setObjectName(QStringLiteral("dialogStripLabel"));
    QFont font = text->font();
    font.setPointSizeF(styles::getFontSizeMedium());
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.1);
    text->setFont(font);
    // The bar's style sheet would otherwise give the label the default text colour.
    text->setStyleSheet(QStringLiteral("QLabel { color: %1; background: transparent; }").arg(rgba(foreground)));
    // The label covers part of the button; letting mouse events through makes a click on the text
    // count as a click on the bar.
    text->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(text, 0);
    row->addStretch(1);
    text->setToolTip(label);
    layout->addWidget(m_bar);
}

// Also works without a bar, in which case the menu keeps its natural width. The menu is a child of
// this widget, and showing it is left to the caller.
QMenu *DialogBottomWidget::buildLanguageMenu()
{
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("phoneNumberLanguages"));
    menu->setStyleSheet(
        QStringLiteral("QMenu { background: white; } QMenu::item { min-height: %1px; padding: 0 16px; }")
            .arg(kMenuEntryHeight - 4));
    if (m_bar)
        menu->setMinimumWidth(m_bar->width());
    // The option names are shown as they are, untranslated.
    for (const QString &option : RequestPhoneNumberOptions::options()) {
        QAction *action = menu->addAction(option);
        connect(action, &QAction::triggered, this, [this, option] { choosePhoneNumberLanguage(option); });
    }
    return menu;
}

// Looks up the sentence for the option name and passes that on, not the name itself. Without a
// link it only logs a warning.
void DialogBottomWidget::choosePhoneNumberLanguage(const QString &option)
{
    if (!m_links.requestPhoneNumber) {
        log.w(this, QStringLiteral("choosePhoneNumberLanguage: nothing is linked"));
        return;
    }
    m_links.requestPhoneNumber(RequestPhoneNumberOptions::getMessage(option));
}

// Matches the fixed zero size set in the constructor, so a layout that asks for the hint reserves
// no room for the empty strip.
QSize DialogBottomWidget::sizeHint() const
{
    if (m_strip == DialogStrip::none)
        return { 0, 0 };
    return QWidget::sizeHint();
}

} // namespace telvana
