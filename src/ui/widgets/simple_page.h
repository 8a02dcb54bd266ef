#pragma once

#include <QWidget>
#include <functional>

class QHBoxLayout;
class QLabel;
class QToolButton;

namespace telvana
{

// A white page with a white top bar titled with the translated title
// ("Open Sans" 20, 75 % black, left-aligned, shortened with an ellipsis where
// the bar is too narrow). With a return handler the bar starts with a
// back button that calls it; without one the back button appears when the
// page can be closed and closes it.
class SimplePage : public QWidget
{
    Q_OBJECT
public:
    SimplePage(QWidget *body, const QString &titleKey, std::function<void()> onReturn = {}, QWidget *parent = nullptr);

    QString shownTitle() const;
    QToolButton *backButton() const { return m_back; }
    QWidget *body() const { return m_body; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void retranslate();
    void updateBackButton();

    QString m_titleKey;
    std::function<void()> m_onReturn;
    QWidget *m_body;
    QLabel *m_title; // shortened with an ellipsis where the bar is too narrow
    QHBoxLayout *m_barLayout = nullptr;
    QToolButton *m_back;
};

} // namespace telvana
