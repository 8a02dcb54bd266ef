#pragma once

#include <QLabel>

namespace telvana
{

// The consent paragraph of the sign-in page: the terms of offer, the privacy
// policy and the data-protection e-mail address as links (the build's
// addresses), opened with the URL opener.
class PrivacyPolicy : public QLabel
{
    Q_OBJECT
public:
    explicit PrivacyPolicy(QWidget *parent = nullptr);

    // The address a link of the paragraph ("terms", "privacy", "email") opens.
    static QString addressOf(const QString &link);

private:
    void retranslate();
};

} // namespace telvana
