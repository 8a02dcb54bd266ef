#pragma once

#include <QWidget>
#include <functional>

class QLabel;

namespace telvana
{

class PrimaryButton;

// A failed load: the mascot with a question, the text given (selectable,
// plain, translated again when the language changes) and a "Reload" button
// that calls the action. Without a text it shows the general reload message.
class ErrorPage : public QWidget
{
    Q_OBJECT
public:
    static constexpr const char *kMessage
        = "An error occurred while retrieving data. Please reload your data using the button below.";

    ErrorPage(const QString &text, std::function<void()> onReload, QWidget *parent = nullptr);

    QString shownText() const;
    PrimaryButton *reloadButton() const { return m_reload; }

private:
    QLabel *m_label;
    PrimaryButton *m_reload;
};

} // namespace telvana
