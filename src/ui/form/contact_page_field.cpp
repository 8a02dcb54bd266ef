/*
 * Configures the underlined base field for a form row and adds two behaviours: validation on each
 * user edit and a single focus request on first show. The label is kept as a translation key, so a
 * language change can look it up and upper-case it again.
 */
#include "ui/form/contact_page_field.h"

#include "services/localization.h"
#include "ui/context.h"
#include "ui/painting/app_colors.h"
#include "ui/painting/display_metrics.h"
#include "ui/painting/styles.h"

#include <QLineEdit>
#include <QTimer>

namespace telvana
{

ContactPageField::ContactPageField(const QString &labelKey, const QString &icon, int /*maxLength*/, Validator validator,
    const QString &hint, QWidget *suffixMenu, bool autofocus, QWidget *parent)
    : KitTextField(Decoration::Underlined, kMaxLength, parent)
    , m_labelKey(labelKey)
    , m_autofocus(autofocus)
{
    setLabelAlwaysFloating(true);
    setLabelColor(AppColors::black75());
    setHint(hint);
    setValidator(std::move(validator));
    if (!icon.isEmpty())
        setLeadingIcon(icon, 18, AppColors::black60());
    else
        setLeadingSpace(18); // the values of a form's fields start in one column
    if (suffixMenu)
        setTrailing(suffixMenu);
    followDisplaySize(this,
        [this] { setTextStyle(BuildContextExtension::mediumFontSize(styles::displayWidth()), AppColors::black75()); });
    // The signal stems from QLineEdit::textEdited, so setText() from code neither marks the field
    // as edited nor runs the validator.
    connect(this, &KitTextField::textEdited, this, [this] {
        m_edited = true;
        validate();
    });
    retranslate();
    connect(&Localization::instance(), &Localization::languageChanged, this, &ContactPageField::retranslate);
}

void ContactPageField::retranslate()
{
    setLabel(translate(m_labelKey).toUpper());
}

void ContactPageField::showEvent(QShowEvent *event)
{
    KitTextField::showEvent(event);
    // Cleared before use, so a later hide and show leaves the focus where the user put it.
    if (m_autofocus) {
        m_autofocus = false;
        lineEdit()->setFocus();
    }
}

} // namespace telvana
