#pragma once

#include <QWidget>

namespace telvana
{

// The orange "DEBUG MODE" strip with a debug icon, across the full width.
class DebugModeMarker : public QWidget
{
    Q_OBJECT
public:
    explicit DebugModeMarker(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace telvana
