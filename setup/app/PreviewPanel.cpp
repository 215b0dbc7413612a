#include "setup/app/PreviewPanel.h"

namespace tessivane {

PreviewPanel::PreviewPanel() : SetupWindow("PreviewPanel", QSize(660, 420))
{
}

} // namespace tessivane
