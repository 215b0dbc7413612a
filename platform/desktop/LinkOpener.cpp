/*
 * Hands links to Qt's desktop services and passes back their answer, through a stateless class
 * reachable only by makeDefault.
 */
#include "platform/desktop/LinkOpener.h"

#include <QDesktopServices>

namespace platform {

namespace {

class DesktopLinkOpener final : public LinkOpener {
public:
    bool openURL(const QUrl& url) override { return QDesktopServices::openUrl(url); }
};

} // namespace

std::unique_ptr<LinkOpener> LinkOpener::makeDefault() { return std::make_unique<DesktopLinkOpener>(); }

} // namespace platform
