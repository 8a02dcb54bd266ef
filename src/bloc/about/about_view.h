#pragma once

#include "bloc/settings/settings_core_link.h"

#include <QWidget>
#include <functional>

class QLabel;

namespace telvana
{

class HyperlinkButton;
class SimplePage;
class VersionLineWidget;

// The link text of "Terms of Use": the translation cut to 40 characters and "..." when longer.
QString aboutTermsOfUseText();
// The rights notice for the year.
QString aboutRightsNotice(int year);

// The About page (route "AboutView"): the mascot, the product name and
// description, the links to the terms of use, the licences and the feedback
// address, and at the bottom the version line and the rights notice. Its back
// button closes the page and then asks for a version check.
class AboutView : public QWidget
{
    Q_OBJECT
public:
    static constexpr const char *routeName = "AboutView";

    // `year`: the year of the rights notice; 0 takes the local clock's.
    AboutView(SettingsCoreLink link, std::function<void()> onReturn, int year = 0, QWidget *parent = nullptr);

    SimplePage *page() const { return m_page; }
    QLabel *licensesLink() const { return m_licenses; }
    HyperlinkButton *termsLink() const { return m_terms; }
    HyperlinkButton *feedbackLink() const { return m_feedback; }
    VersionLineWidget *versionLine() const { return m_version; }
    QLabel *rightsNotice() const { return m_rights; }
    int year() const { return m_year; }

    // Pushes the licences page, as a tap on "Licenses" does.
    void openLicenses();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyStyle();

    int m_year;
    SimplePage *m_page = nullptr;
    QLabel *m_name = nullptr;
    QLabel *m_description = nullptr;
    HyperlinkButton *m_terms = nullptr;
    QLabel *m_licenses = nullptr;
    HyperlinkButton *m_feedback = nullptr;
    VersionLineWidget *m_version = nullptr;
    QLabel *m_rights = nullptr;
};

} // namespace telvana
