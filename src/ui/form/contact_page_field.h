#pragma once

#include "ui/form/kit_text_field.h"

namespace telvana
{

// A field of the client editor: the translated, upper-cased label always
// above, an icon (18, 60 % black) before the text, an optional suffix menu
// after it, an underline that turns green with the focus, text in 75 % black
// at the medium size; at most 50 characters. Once the user has changed the
// text, the validator runs after every edit.
class ContactPageField : public KitTextField
{
    Q_OBJECT
public:
    static constexpr int kMaxLength = 50;

    // labelKey is a translation key; icon a kit icon name; hint comes translated.
    ContactPageField(const QString &labelKey, const QString &icon, int maxLength = kMaxLength, Validator validator = {},
        const QString &hint = {}, QWidget *suffixMenu = nullptr, bool autofocus = false, QWidget *parent = nullptr);

    bool wasEdited() const { return m_edited; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void retranslate();

    QString m_labelKey;
    bool m_autofocus;
    bool m_edited = false;
};

} // namespace telvana
