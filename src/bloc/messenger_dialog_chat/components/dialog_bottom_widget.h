#pragma once

#include "bloc/messenger_dialog_chat/components/dialog_strip_rules.h"

#include <QWidget>
#include <functional>

class QMenu;
class QPushButton;

namespace telvana
{

// What the strips ask of the dialog's chat state object.
struct DialogStripLinks {
    std::function<void()> requestContactDetails;
    // Sends the sentence that asks the client for a phone number.
    std::function<void(const QString &sentence)> requestPhoneNumber;
    std::function<void()> createEntityInCrm;
};

// The one strip under a loaded dialog's app bar, chosen by chooseDialogStrip;
// empty (zero size) when no rule holds.
class DialogBottomWidget : public QWidget
{
    Q_OBJECT
public:
    DialogBottomWidget(const DialogStripInputs &inputs, DialogStripLinks links, QWidget *parent = nullptr);

    DialogStrip strip() const { return m_strip; }
    // The bar of the request and CRM strips; none for the entity buttons and the empty strip.
    QPushButton *bar() const { return m_bar; }
    QList<QPushButton *> entityButtons() const { return m_entityButtons; }
    // The language menu of the phone-number request.
    QMenu *buildLanguageMenu();
    void choosePhoneNumberLanguage(const QString &option);

    QSize sizeHint() const override;

private:
    void addBar(const QString &label, const QString &image, QRgb background, QRgb foreground);

    DialogStripInputs m_inputs;
    DialogStripLinks m_links;
    DialogStrip m_strip = DialogStrip::none;
    QPushButton *m_bar = nullptr;
    QList<QPushButton *> m_entityButtons;
};

} // namespace telvana
