#include "bloc/core/core_page.h"

#include "services/localization.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace telvana {

CorePage::CorePage(QString employeeName, QString sipName, std::function<void()> signOut, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("CorePage"));
    setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 40, 40, 40);
    layout->setSpacing(16);
    m_employee = new QLabel(employeeName, this);
    m_employee->setObjectName(QStringLiteral("employee"));
    m_employee->setAlignment(Qt::AlignCenter);
    QFont font = m_employee->font();
    font.setPointSizeF(font.pointSizeF() * 1.4);
    m_employee->setFont(font);
    auto *sip = new QLabel(sipName, this);
    sip->setObjectName(QStringLiteral("sip"));
    sip->setAlignment(Qt::AlignCenter);
    m_signOut = new QPushButton(translate("Logout"), this);
    m_signOut->setObjectName(QStringLiteral("signOut"));
    connect(m_signOut, &QPushButton::clicked, this, [signOut = std::move(signOut)] {
        if (signOut)
            signOut();
    });
    layout->addStretch();
    layout->addWidget(m_employee);
    layout->addWidget(sip);
    layout->addWidget(m_signOut, 0, Qt::AlignCenter);
    layout->addStretch();
}

} // namespace telvana
