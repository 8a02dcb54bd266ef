/*
 * Asks for a text to accompany a dialog transfer and passes it, with the recipient's id, to a
 * callback. Each edit copies the text into m_message, which decides whether Send is enabled and is
 * also what gets sent. Both buttons end in close(), which removes the dialog through the navigator
 * or, failing that, deletes it directly. The free function at the end picks the matching way to
 * show it.
 */
#include "bloc/contact_book/components/employees/transfer_dialog_modal.h"

#include "services/localization.h"
#include "ui/buttons/custom_button_without_bg.h"
#include "ui/navigator/navigator.h"
#include "ui/painting/app_colors.h"
#include "ui/painting/styles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace telvana
{

namespace
{
// Sets the height of the field in lines; longer text scrolls inside it.
constexpr int kMaxLines = 6;
constexpr double kRadius = 4;
} // namespace

TransferDialogModal::TransferDialogModal(
    const QString &toManagerFio, const QString &toManagerId, OnSend onSend, QWidget *parent)
    : QFrame(parent)
    , m_toManagerId(toManagerId)
    , m_onSend(std::move(onSend))
{
    setObjectName(QStringLiteral("TransferDialogModal"));
    // Leaves the corners outside the rounded shape drawn by paintEvent see-through.
    setAttribute(Qt::WA_TranslucentBackground);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 12);
    column->setSpacing(10);

    auto *title = new QLabel(translate("Accompanying message"), this);
    QFont titleFont = title->font();
    titleFont.setPixelSize(qRound(styles::getFontSizeExtraLarge()));
    titleFont.setWeight(QFont::Medium);
    title->setFont(titleFont);
    title->setWordWrap(true);
    column->addWidget(title);

    auto *subtitle = new QLabel(
        translate(QStringLiteral("Accompanying_message_text"), { { QStringLiteral("toManagerFio"), toManagerFio } }),
        this);
    subtitle->setObjectName(QStringLiteral("subtitle"));
    QFont subtitleFont = subtitle->font();
    subtitleFont.setPixelSize(qRound(styles::getFontSizeMedium()));
    subtitle->setFont(subtitleFont);
    subtitle->setWordWrap(true);
    column->addWidget(subtitle);

    m_edit = new QPlainTextEdit(this);
    m_edit->setPlaceholderText(translate("Enter the text"));
    m_edit->setStyleSheet(QStringLiteral("QPlainTextEdit { border: 1px solid %1; border-radius: %2px; padding: 4px; "
                                         "background: white; }")
                              .arg(QColor::fromRgba(AppColors::grey).name())
                              .arg(kRadius));
    const int lineHeight = m_edit->fontMetrics().lineSpacing();
    // With a line spacing of 16 pixels the field is 16 * 6 + 14 = 110 pixels high.
    m_edit->setFixedHeight(lineHeight * kMaxLines + 14);
    column->addWidget(m_edit);

    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    m_send = new PrimaryButtonWithoutBg(
        translate("Send"),
        [this] {
            // Checks the text itself and does not rely on the button being disabled.
            if (m_message.isEmpty())
                return;
            // The id, text and callback are copied to locals first, because no member may be read
            // once close() has run. The callback therefore starts after the dialog has been told
            // to go.
            const QString message = m_message;
            const QString to = m_toManagerId;
            OnSend onSend = m_onSend;
            close(); // destroys this dialog
            if (onSend)
                onSend(to, message);
        },
        false);
    m_send->setObjectName(QStringLiteral("send"));
    m_cancel = new CancelButtonWithoutBg(translate("Cancel"), [this] { close(); });
    m_cancel->setObjectName(QStringLiteral("cancel"));
    actions->addWidget(m_send);
    actions->addWidget(m_cancel);
    column->addLayout(actions);
    column->addStretch(1);

    connect(m_edit, &QPlainTextEdit::textChanged, this, [this] {
        // Spaces count as text, so a single blank enables Send.
        m_message = m_edit->toPlainText();
        m_send->setEnabled(!m_message.isEmpty());
    });
}

bool TransferDialogModal::sendEnabled() const
{
    return m_send->isEnabled();
}

// Hides QWidget::close, so the buttons' calls land here and the route is closed with the dialog.
void TransferDialogModal::close()
{
    if (Navigator *navigator = Navigator::of(this); navigator && navigator->closeRouteOf(this))
        return;
    // Deletion is deferred because this runs inside a button's click handler, which still has to
    // return.
    deleteLater();
}

void TransferDialogModal::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    painter.fillPath(path, Qt::white);
}

TransferDialogModal *transferDialogModal(
    QWidget *context, const QString &toManagerFio, const QString &toManagerId, TransferDialogModal::OnSend onSend)
{
    auto *dialog = new TransferDialogModal(toManagerFio, toManagerId, std::move(onSend));
    if (Navigator *navigator = Navigator::of(context)) {
        navigator->showDialog(dialog);
    } else {
        // Without a navigator the dialog becomes a window of its own, owned by the context's
        // top-level window. setParent hides the widget, so show() has to come after it.
        dialog->setParent(context ? context->window() : nullptr, Qt::Dialog);
        dialog->show();
    }
    return dialog;
}

} // namespace telvana
