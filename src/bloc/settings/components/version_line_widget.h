#pragma once

#include <QLabel>

namespace telvana
{

// The application's full version text in the small font size, centred. A tap
// copies the text to the clipboard and, after the current frame, shows the
// information bar "Version copied to clipboard".
class VersionLineWidget : public QLabel
{
    Q_OBJECT
public:
    // `text`: empty takes the running build's full version text.
    explicit VersionLineWidget(const QString &text = {}, QWidget *parent = nullptr);

    void copyToClipboard();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
};

} // namespace telvana
