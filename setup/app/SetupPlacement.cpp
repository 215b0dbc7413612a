#include "setup/app/SetupPlacement.h"

namespace tessivane::placement {

using platform::makeRect;
using platform::Rect;
using platform::Size;

Rect centred(const Rect& screen, Size size)
{
    return makeRect(screen.origin.x + screen.size.width / 2 - size.width / 2,
                    screen.origin.y + screen.size.height / 2 - size.height / 2, size.width, size.height);
}

Rect languageWindow(const Rect& screen, float panelHeight)
{
    return makeRect(screen.origin.x + screen.size.width / 2 - 170,
                    screen.origin.y + screen.size.height / 2 - panelHeight / 2 + 20, 380, panelHeight);
}

Rect infoWindow(const Rect& screen)
{
    return makeRect(screen.origin.x + screen.size.width / 2 - 234, screen.origin.y + screen.size.height / 2 - 85,
                    460, 169);
}

Rect aboutWindows(const Rect& languageWindowFrame, Size size)
{
    return makeRect(languageWindowFrame.origin.x, languageWindowFrame.origin.y, size.width, size.height);
}

Rect minUI(const Rect& screen, Size size)
{
    return makeRect(screen.size.width - size.width, screen.size.height / 2 - size.height / 2, size.width,
                    size.height);
}

Rect minUIOnScreen(const Rect& screen, Size size)
{
    return makeRect(screen.origin.x + screen.size.width - size.width,
                    screen.origin.y + screen.size.height / 2 - size.height / 2, size.width, size.height);
}

} // namespace tessivane::placement
