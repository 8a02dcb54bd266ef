#pragma once

#include <QWidget>
#include <functional>

class QLineEdit;
class QToolButton;

namespace telvana
{

// The search field of the filters: 40 high on a light tint, a grey search
// icon, the translated hint "Search", and with the clear flag a close icon
// that calls the clear action. Every edit calls the change handler at once.
class Search : public QWidget
{
    Q_OBJECT
public:
    Search(std::function<void(const QString &)> onChanged, bool autofocus = false, std::function<void()> onClear = {},
        bool showClear = false, QWidget *parent = nullptr);

    QLineEdit *lineEdit() const { return m_edit; }
    QToolButton *clearButton() const { return m_clear; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void retranslate();

    std::function<void(const QString &)> m_onChanged;
    std::function<void()> m_onClear;
    bool m_autofocus;
    QLineEdit *m_edit;
    QToolButton *m_clear = nullptr;
};

} // namespace telvana
