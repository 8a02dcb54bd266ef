#pragma once

#include <QWidget>

namespace telvana
{

class DebugModeMarker;

// The child with the debug-mode marker laid over its bottom edge. The root
// view shows the marker while a debug level is set.
class DebugModeWrapper : public QWidget
{
    Q_OBJECT
public:
    explicit DebugModeWrapper(QWidget *child, QWidget *parent = nullptr);

    void setMarkerVisible(bool visible);
    bool isMarkerVisible() const;
    DebugModeMarker *marker() const { return m_marker; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *m_child;
    DebugModeMarker *m_marker;
};

} // namespace telvana
