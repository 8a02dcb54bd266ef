/*
 * Builds the chat's input bar from a text field that grows with its content, a painted box that
 * places the label around it, and a row that adds actions and the send control. Text changes drive
 * the three: the field updates its size hint, the box places its label again and the bar shows or
 * hides the send control. Sending from the field's key or from the default button ends in
 * InputToolbar::send(). The text lives only in the field's document, which the caller may supply
 * through the options.
 */
#include "chat/input_toolbar.h"

#include "chat/chat_images.h"
#include "chat/chat_style.h"

#include <QAbstractButton>
#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextDocumentLayout>
#include <QScrollBar>
#include <QTextDocument>

namespace telvana::chat
{

// ---- field ----

ChatInputField::ChatInputField(QWidget *parent)
    : QPlainTextEdit(parent)
{
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setLayoutDirection(Qt::LeftToRight);
    setTabChangesFocus(true);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(
        QStringLiteral("QPlainTextEdit { background: transparent; }"
                       "QScrollBar:vertical { background: transparent; width: 4px; margin: 0; }"
                       "QScrollBar::handle:vertical { background: #C4C4C4; border-radius: 2px; min-height: 24px; }"
                       "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                       "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }"));
    // Without a margin the text starts exactly at the box's padding, where the label is placed
    // too.
    document()->setDocumentMargin(0);
    // The size hint depends on the text, so the parent layout has to be told of a change, or the
    // field would keep its old height while lines are added.
    connect(this, &QPlainTextEdit::textChanged, this, [this] { updateGeometry(); });
    connect(this, &QPlainTextEdit::blockCountChanged, this, [this] { updateGeometry(); });
}

void ChatInputField::setMaxLines(int lines)
{
    // sizeHint() bounds the line count between 1 and this value, so it must not fall below 1.
    m_maxLines = qMax(1, lines);
    updateGeometry();
}

QSize ChatInputField::sizeHint() const
{
    const QFontMetrics metrics(font());
    int lines = 1;
    // QPlainTextDocumentLayout gives its height in lines, not pixels, wrapped lines included.
    // Three lines with a limit of 5 and a line spacing of 19 make 3 * 19 + 0 + 2 = 59 pixels.
    if (auto *layout = document()->documentLayout())
        lines = qBound(1, int(std::ceil(layout->documentSize().height())), m_maxLines);
    const int height = lines * metrics.lineSpacing() + int(2 * document()->documentMargin()) + 2;
    return { 120, height };
}

QSize ChatInputField::minimumSizeHint() const
{
    // The minimum height equals the preferred one, so that a tight layout cannot squeeze lines out
    // of sight.
    return { 40, sizeHint().height() };
}

void ChatInputField::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Tested before the Enter keys below, so that Shift keeps both of them away from sending;
    // other Shift combinations, such as capital letters, go to the base class.
    if (event->modifiers() & Qt::ShiftModifier) {
        // Shift is held: the field inserts a new line on Shift+Enter.
        if (enter) {
            insertPlainText(QStringLiteral("\n"));
            event->accept();
            return;
        }
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    if (event->key() == Qt::Key_Return && !(event->modifiers() & Qt::KeypadModifier)) {
        // The main Enter key: sends when allowed and never inserts a new line.
        if (m_sendOnEnterKey)
            Q_EMIT sendRequested();
        // Accepted even when sending is off: passing the key on would let the base class insert a
        // line.
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Enter) {
        // The keypad's Enter is not "Enter": it reaches the field as a new line.
        insertPlainText(QStringLiteral("\n"));
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

// ---- field box ----

InputFieldBox::InputFieldBox(ChatInputField *field, const InputOptions &options, QWidget *parent)
    : QWidget(parent)
    , m_field(field)
    , m_fill(options.fieldFill)
    , m_radius(options.fieldRadius)
    , m_padding(options.fieldContentPadding)
{
    // The box takes the field as its child, so the geometry set in relayout() is in the box's own
    // coordinates.
    m_field->setParent(this);
    auto *hint = new QLabel(options.hint, this);
    // relayout() overwrites the label's text with the elided form, so the full text is kept apart;
    // without it a shortened hint could not grow back when the box widens.
    hint->setProperty("fullText", options.hint); // elided to the field's width
    QPalette palette = hint->palette();
    palette.setColor(QPalette::WindowText, QColor(Qt::gray));
    hint->setPalette(palette);
    setLabel(hint, false);
    connect(m_field, &QPlainTextEdit::textChanged, this, [this] {
        relayout();
        updateGeometry();
    });
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void InputFieldBox::setLabel(QWidget *label, bool floats)
{
    // The same label may be passed again, for instance to change only how it floats, and must then
    // not be deleted.
    if (m_label && m_label != label) {
        m_label->hide();
        m_label->deleteLater();
    }
    m_label = label;
    m_floats = floats;
    if (m_label) {
        m_label->setParent(this);
        // Clicks on the label go through to the field beneath it.
        m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_label->show();
    }
    relayout();
    updateGeometry();
}

bool InputFieldBox::isFloating() const
{
    return m_label && m_floats && !m_field->document()->isEmpty();
}

QSize InputFieldBox::sizeHint() const
{
    // With a padding of 8 above and below, a field of 21 and a label of 16, a floating label makes
    // 53 pixels; otherwise the two share the same room and the taller one counts, giving 37.
    int height = m_padding.top() + m_padding.bottom() + m_field->sizeHint().height();
    if (isFloating())
        height += m_label->sizeHint().height();
    else if (m_label)
        height = qMax(height, m_padding.top() + m_padding.bottom() + m_label->sizeHint().height());
    return { 160, height };
}

void InputFieldBox::relayout()
{
    const QRect inner = rect().marginsRemoved(m_padding);
    int top = inner.top();
    if (auto *text = qobject_cast<QLabel *>(m_label.data())) {
        const QString full = text->property("fullText").toString();
        // A label without the "fullText" property keeps its text as the caller set it.
        if (!full.isEmpty())
            text->setText(QFontMetrics(text->font()).elidedText(full, Qt::ElideRight, qMax(0, inner.width())));
    }
    if (m_label) {
        const int labelHeight = m_label->sizeHint().height();
        if (isFloating()) {
            m_label->setGeometry(inner.left(), top, inner.width(), labelHeight);
            m_label->show();
            top += labelHeight;
        } else {
            // Inside the empty field, centred on its first line.
            const int lineHeight = m_field->sizeHint().height();
            // The label shows only while the field is empty, when the field's size hint is one
            // line: a line of 21 and a label of 17 move it down by 2.
            m_label->setGeometry(
                inner.left(), inner.top() + (lineHeight - labelHeight) / 2, inner.width(), labelHeight);
            m_label->setVisible(m_field->document()->isEmpty());
        }
    }
    // QRect::bottom() is the last row inside the rectangle, hence the + 1. The height stays at
    // least 1 when the box is smaller than its padding.
    m_field->setGeometry(inner.left(), top, inner.width(), qMax(1, inner.bottom() + 1 - top));
}

void InputFieldBox::resizeEvent(QResizeEvent *)
{
    relayout();
}

// The field and its viewport are transparent, so this background is what shows behind the text.
void InputFieldBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_fill);
    painter.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
}

// ---- bar ----

namespace
{

class DefaultSendButton : public QAbstractButton
{
public:
    explicit DefaultSendButton(QWidget *parent)
        : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        // Room for the 24 pixel glyph with 8 pixels left and right and 10 above and below;
        // paintEvent() draws at that same offset.
        setFixedSize(24 + 16, 24 + 20);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QImage image = ChatImages::glyph(glyph::send, QColor::fromRgba(sendEnabled), 24, devicePixelRatioF());
        painter.drawImage(QRect(8, 10, 24, 24), image);
    }
};

} // namespace

InputToolbar::InputToolbar(const InputOptions &options, SendCallback onSend, ChatUserPtr currentUser, QWidget *parent)
    : QWidget(parent)
    , m_options(options)
    , m_onSend(std::move(onSend))
    , m_currentUser(std::move(currentUser))
    , m_clock([] { return QDateTime::currentDateTime(); })
{
    m_field = new ChatInputField;
    if (m_options.inputController) {
        // QPlainTextEdit refuses a document whose layout is not a QPlainTextDocumentLayout, so one
        // is installed before setDocument(). The layout belongs to the document.
        if (!m_options.inputController->documentLayout()
            || !qobject_cast<QPlainTextDocumentLayout *>(m_options.inputController->documentLayout()))
            m_options.inputController->setDocumentLayout(new QPlainTextDocumentLayout(m_options.inputController));
        m_field->setDocument(m_options.inputController);
        // The field's constructor cleared the margin of its first document only, so the supplied
        // one needs the same. The font is set after this, since the editor passes a font change on
        // to the document it holds.
        m_options.inputController->setDocumentMargin(0);
    }
    QFont font(QStringLiteral("Roboto"));
    font.setPixelSize(m_options.fieldFontPixelSize);
    m_field->setFont(font);
    m_field->setMaxLines(m_options.maxFieldLines);
    m_field->setSendOnEnterKey(m_options.sendOnEnterKey);
    m_box = new InputFieldBox(m_field, m_options, this);

    m_row = new QHBoxLayout(this);
    m_row->setSpacing(0);
    m_row->setContentsMargins(m_options.barPadding);
    // Bottom alignment keeps the actions beside the last line as the field grows. The layout makes
    // them children of this bar, so one set of action widgets can serve only one bar.
    for (QWidget *action : std::as_const(m_options.leadingActions))
        m_row->addWidget(action, 0, Qt::AlignBottom);
    m_row->addWidget(m_box, 1, Qt::AlignBottom);
    if (m_options.trailingBeforeSend) {
        for (QWidget *action : std::as_const(m_options.trailingActions))
            m_row->addWidget(action, 0, Qt::AlignBottom);
    }
    const auto sendAction = [this] { send(); };
    // A builder receives the send action and has to connect it itself; only the default button,
    // used when there is no builder or it returns null, is connected here.
    m_sendControl = m_options.sendButtonBuilder ? m_options.sendButtonBuilder(sendAction) : nullptr;
    if (!m_sendControl) {
        auto *button = new DefaultSendButton(this);
        connect(button, &QAbstractButton::clicked, this, sendAction);
        m_sendControl = button;
    }
    m_row->addWidget(m_sendControl, 0, Qt::AlignBottom);
    if (!m_options.trailingBeforeSend) {
        for (QWidget *action : std::as_const(m_options.trailingActions))
            m_row->addWidget(action, 0, Qt::AlignBottom);
    }
    connect(m_field, &ChatInputField::sendRequested, this, sendAction);
    connect(m_field, &QPlainTextEdit::textChanged, this, [this] {
        updateSendVisibility();
        Q_EMIT textChanged();
    });
    // A supplied document may already hold text, so the first state cannot wait for a change.
    updateSendVisibility();
}

QTextDocument *InputToolbar::textController() const
{
    return m_field->document();
}

void InputToolbar::send()
{
    QTextDocument *document = m_field->document();
    const QString text = document->toPlainText();
    // Only a truly empty text stops here; a text of spaces is sent.
    if (text.isEmpty())
        return;
    ChatMessage message;
    message.user = m_currentUser;
    message.createdAt = m_clock();
    message.text = text;
    if (m_onSend)
        m_onSend(message, document);
    // Cleared after the callback, which can still read the document; changes it makes there are
    // lost. Clearing emits textChanged, which updates the send control and brings the field back
    // to one line.
    document->setPlainText(QString());
}

void InputToolbar::setSendOnEnterKey(bool on)
{
    m_options.sendOnEnterKey = on;
    m_field->setSendOnEnterKey(on);
}

void InputToolbar::setBarPadding(QMargins padding)
{
    if (m_options.barPadding == padding)
        return;
    m_options.barPadding = padding;
    m_row->setContentsMargins(padding);
}

void InputToolbar::updateSendVisibility()
{
    // A hidden control takes no room in the row, so the field widens while there is nothing to
    // send.
    if (m_sendControl)
        m_sendControl->setVisible(m_options.sendAlwaysVisible || !m_field->document()->isEmpty());
}

void InputToolbar::paintEvent(QPaintEvent *)
{
    // A fully transparent line colour turns off the lines along the top and bottom edges.
    if (m_options.barLineColor.alpha() == 0)
        return;
    QPainter painter(this);
    painter.fillRect(QRect(0, 0, width(), 1), m_options.barLineColor);
    painter.fillRect(QRect(0, height() - 1, width(), 1), m_options.barLineColor);
}

} // namespace telvana::chat
