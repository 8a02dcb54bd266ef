#pragma once

#include <QUrl>

namespace telvana
{

// Hands a link to the desktop (browser, mail program, dialer). Injected into
// UriHelper so that tests never open a real program.
class LinkOpener
{
public:
    virtual ~LinkOpener() = default;
    // True when the desktop took the link.
    virtual bool openUrl(const QUrl &url) = 0;
};

// The desktop's default programs, through QDesktopServices.
class DesktopLinkOpener : public LinkOpener
{
public:
    bool openUrl(const QUrl &url) override;
};

// The process-wide desktop opener.
LinkOpener &desktopLinkOpener();
// Puts another opener in the desktop's place for the whole process (the
// end-to-end test driver, which must not start a browser); nullptr restores
// the desktop's.
void setDesktopLinkOpener(LinkOpener *opener);

} // namespace telvana
