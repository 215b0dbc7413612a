#pragma once
// Opens a link with the desktop's preferred program for it (the browser, the mail program).
#include <QUrl>

#include <memory>

namespace platform {

class LinkOpener {
public:
    virtual ~LinkOpener() = default;
    // True when the desktop took the link.
    virtual bool openURL(const QUrl& url) = 0;

    // QDesktopServices (xdg-open on this desktop). Main thread only.
    static std::unique_ptr<LinkOpener> makeDefault();
};

} // namespace platform
