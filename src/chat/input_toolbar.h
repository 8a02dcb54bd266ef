#pragma once

#include "chat/chat_options.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QWidget>
#include <functional>

class QHBoxLayout;
class QLabel;
class QTextDocument;

namespace telvana::chat
{

// The message field: Enter sends (when allowed) and never inserts a new
// line; Shift+Enter and the keypad's Enter insert one.
class ChatInputField : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit ChatInputField(QWidget *parent = nullptr);

    void setSendOnEnterKey(bool on) { m_sendOnEnterKey = on; }
    bool sendOnEnterKey() const { return m_sendOnEnterKey; }
    void setMaxLines(int lines);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void sendRequested();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool m_sendOnEnterKey = false;
    int m_maxLines = 1;
};

// The field with its background and its label: inside the empty field, or
// floating above the text while the field holds text.
class InputFieldBox : public QWidget
{
    Q_OBJECT
public:
    InputFieldBox(ChatInputField *field, const InputOptions &options, QWidget *parent = nullptr);

    // Replaces the label (the box takes it); floats: it stays above the text while there is text.
    void setLabel(QWidget *label, bool floats);
    QWidget *label() const { return m_label; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void relayout();
    bool isFloating() const;

    ChatInputField *m_field;
    QPointer<QWidget> m_label;
    bool m_floats = false;
    QColor m_fill;
    int m_radius;
    QMargins m_padding;
};

// The input bar under the list: leading actions, the field, trailing actions
// and the send control.
class InputToolbar : public QWidget
{
    Q_OBJECT
public:
    using SendCallback = std::function<void(const ChatMessage &, QTextDocument *)>;

    InputToolbar(const InputOptions &options, SendCallback onSend, ChatUserPtr currentUser, QWidget *parent = nullptr);

    // The send action: sends the field's text unless it is empty, then empties the field.
    void send();
    void setSendOnEnterKey(bool on);
    void setBarPadding(QMargins padding);

    ChatInputField *field() const { return m_field; }
    InputFieldBox *fieldBox() const { return m_box; }
    QTextDocument *textController() const;
    QWidget *sendControl() const { return m_sendControl; }
    // "Now" for the messages sent (tests fix it).
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

Q_SIGNALS:
    void textChanged();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void updateSendVisibility();

    InputOptions m_options;
    SendCallback m_onSend;
    ChatUserPtr m_currentUser;
    ChatInputField *m_field;
    InputFieldBox *m_box;
    QWidget *m_sendControl = nullptr;
    QHBoxLayout *m_row;
    std::function<QDateTime()> m_clock;
};

} // namespace telvana::chat
