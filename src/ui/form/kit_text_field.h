#pragma once

#include <QColor>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QHBoxLayout;
class QLabel;
class QLineEdit;

namespace telvana
{

// The common text field of the kit forms: a label, a line of text with an
// optional leading icon and trailing view, a hint, and an error text under
// it. The length limit is the field kind's and holds for typing and pasting.
class KitTextField : public QWidget
{
    Q_OBJECT
public:
    enum class Decoration { Outlined, Underlined };
    using Validator = std::function<std::optional<QString>(const QString &)>;
    using ChangeHandler = std::function<void(const QString &)>;

    KitTextField(Decoration decoration, int maxLength, QWidget *parent = nullptr);

    QLineEdit *lineEdit() const { return m_edit; }
    QString text() const;
    void setText(const QString &text);
    int maxLength() const;

    void setLabel(const QString &label);
    QString label() const { return m_label; }
    // The label stays above the field even while the field is empty and unfocused.
    void setLabelAlwaysFloating(bool floating);
    void setLabelColor(const QColor &color) { m_labelColor = color; }
    void setHint(const QString &hint);
    // Shown under the field; none hides it.
    void setErrorText(const std::optional<QString> &error);
    std::optional<QString> errorText() const { return m_error; }
    // Keeps one line of room for the error text while there is none, so that
    // the form below does not move when an error appears (sign-in form).
    void setReservesErrorSpace(bool reserve);
    void setValidator(Validator validator) { m_validator = std::move(validator); }
    void setChangeHandler(ChangeHandler handler) { m_onChanged = std::move(handler); }
    // Runs the validator on the current text and shows its result.
    std::optional<QString> validate();
    void setLeadingIcon(const QString &kitIcon, double size, const QColor &color);
    // Keeps an icon's room empty, so the text lines up with fields that show one.
    void setLeadingSpace(double size);
    void setTrailing(QWidget *view);
    void setTextStyle(double fontSize, const QColor &color, double lineHeight = 1.0);
    // A press anywhere outside the field takes the keyboard focus from it.
    void setUnfocusOnOutsideClick(bool enabled);

    bool hasFieldFocus() const;

Q_SIGNALS:
    void textEdited(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void refreshLabel();

    Decoration m_decoration;
    QString m_label;
    QString m_hint;
    bool m_labelAlwaysFloating = false;
    QColor m_labelColor;
    std::optional<QString> m_error;
    Validator m_validator;
    ChangeHandler m_onChanged;
    QLabel *m_floatingLabel;
    QWidget *m_box;
    QHBoxLayout *m_boxLayout;
    QLineEdit *m_edit;
    QLabel *m_errorLabel;
    bool m_unfocusOnOutsideClick = false;
};

} // namespace telvana
