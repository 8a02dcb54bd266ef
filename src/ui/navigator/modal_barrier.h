#pragma once

#include <QWidget>
#include <functional>

namespace telvana
{

// The dimming layer under a dialog or a bottom sheet; a press on it (outside
// the content) calls the dismiss action.
class ModalBarrier : public QWidget
{
    Q_OBJECT
public:
    ModalBarrier(QWidget *content, bool bottomSheet, std::function<void()> dismiss, QWidget *parent = nullptr);

    QWidget *content() const { return m_content; }
    void layoutContent();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QWidget *m_content;
    bool m_bottomSheet;
    std::function<void()> m_dismiss;
};

} // namespace telvana
