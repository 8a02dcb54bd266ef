#pragma once

#include "bloc/dialer/dialer_rules.h"
#include "services/helpers/unset_links.h"

#include <QWidget>
#include <functional>
#include <vector>

class QBoxLayout;
class QGridLayout;
class QLineEdit;
class QScrollArea;

namespace telvana
{

class DialerBloc;

// What the dial pad asks of the telephony and the navigation.
struct DialerLinks {
    std::function<int()> liveCalls; // the size of the VoIP state's calls
    std::function<void(const QString &tone)> sendTone; // SendDTMFVoipEvent
    std::function<void(const QString &number)> call; // CallTheNumberVoipEvent(number, "", outgoing)
    std::function<void(const QString &phone)> openSms; // the SMS chat with that phone
    std::function<void()> close; // closes the sheet (modal form)

    QStringList unsetLinks() const
    {
        return UnsetLinks()("liveCalls", liveCalls)("sendTone", sendTone)("call", call)("openSms", openSms)(
            "close", close)
            .names();
    }
};

// The dial pad page: the number field and the key grid over one text. The
// text starts from the state object's number and every change goes back to it.
class DialerView : public QWidget
{
    Q_OBJECT
public:
    DialerView(DialerBloc &bloc, DialerLinks links, bool isModal = false, QWidget *parent = nullptr);

    QLineEdit *numberField() const { return m_field; }
    const DialerLinks &links() const { return m_links; }
    // A key of the grid as a tap or a long press would act.
    void pressKey(DialerKey key, bool longPress = false);

    // The keys' side and gap for a pad of that size under a header and the
    // number field: as the window's width gives them, smaller where the pad
    // is too low for five rows, never below a finger's size.
    struct KeyFit {
        int side = 0;
        int spacing = 0;
        int margin = 0; // left and right of the grid
    };
    static KeyFit keyFit(QSize room, int headerHeight, int fieldHeight);

protected:
    void resizeEvent(QResizeEvent *event) override;
    // The number field takes the keyboard whenever the pad shows, so a number
    // can be typed at once.
    void showEvent(QShowEvent *event) override;

private:
    void typeText(const QString &text);
    void callNumber();
    void openSms();

    void fitKeys();

    DialerBloc &m_bloc;
    QScrollArea *m_scroll = nullptr;
    QBoxLayout *m_header = nullptr;
    QGridLayout *m_grid = nullptr;
    std::vector<QWidget *> m_keys;
    DialerLinks m_links;
    QLineEdit *m_field = nullptr;
    QString m_lastText;
};

} // namespace telvana
