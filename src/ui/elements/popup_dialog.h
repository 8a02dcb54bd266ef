#pragma once

#include <QFrame>
#include <functional>

class QLabel;

namespace telvana
{

class CapsuleButton;

// A pop-up dialog with rounded corners (16): a picture, the message (16,
// light, centred) and a capsule button, 16 apart; a cross in the top-right
// corner closes it. Texts come translated.
class PopupDialog : public QFrame
{
    Q_OBJECT
public:
    PopupDialog(QWidget *picture, const QString &buttonText, const QString &furtherText, const QString &message,
        std::function<void()> onPressed, QWidget *parent = nullptr);

    QString message() const;
    CapsuleButton *button() const { return m_button; }
    QWidget *closeButton() const { return m_close; }

    // Closes the dialog route that holds the view (or hides its window).
    static void closeDialogOf(QWidget *view);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QLabel *m_message;
    CapsuleButton *m_button;
    QWidget *m_close;
};

} // namespace telvana
