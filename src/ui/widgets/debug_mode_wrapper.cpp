/*
 * Stacks a marker over a child without a layout: resizeEvent gives the child the full area and the
 * marker a strip along the bottom edge.
 */
#include "ui/widgets/debug_mode_wrapper.h"

#include "ui/widgets/debug_mode_marker.h"

namespace telvana
{

DebugModeWrapper::DebugModeWrapper(QWidget *child, QWidget *parent)
    : QWidget(parent)
    , m_child(child)
    , m_marker(new DebugModeMarker(this))
{
    if (m_child)
        m_child->setParent(this);
    m_marker->raise();
}

void DebugModeWrapper::setMarkerVisible(bool visible)
{
    m_marker->setVisible(visible);
    m_marker->raise();
}

bool DebugModeWrapper::isMarkerVisible() const
{
    // isHidden ignores the visibility of ancestors, so after setMarkerVisible(true) this is true
    // even before the wrapper is shown.
    return !m_marker->isHidden();
}

void DebugModeWrapper::resizeEvent(QResizeEvent *)
{
    if (m_child)
        m_child->setGeometry(rect());
    const int height = m_marker->sizeHint().height();
    m_marker->setGeometry(0, this->height() - height, width(), height);
    m_marker->raise();
}

} // namespace telvana
