#pragma once

#include <QWidget>

namespace telvana
{

class HyperlinkButton;

// For an employee without a messenger id: how to start, with the three
// integration pages of the project.
class NoVrokIdView : public QWidget
{
    Q_OBJECT
public:
    explicit NoVrokIdView(qint64 projectId, QWidget *parent = nullptr);
    QList<HyperlinkButton *> links() const { return m_links; }

private:
    QList<HyperlinkButton *> m_links;
};

} // namespace telvana
