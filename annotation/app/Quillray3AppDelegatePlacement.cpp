// Quillray3AppDelegate: tool-bar and panel placement, showing and hiding, region notifications.
#include "annotation/app/Quillray3AppDelegate.h"

namespace quillray {

void Quillray3AppDelegate::movePanelToRight() {}
void Quillray3AppDelegate::movePanelToLeft() {}
void Quillray3AppDelegate::movePanelToButtom() {}
void Quillray3AppDelegate::movePanelToTop() {}
void Quillray3AppDelegate::moveSubWindowsToTop() {}
void Quillray3AppDelegate::moveSubWindowsToRight() {}
void Quillray3AppDelegate::moveSubWindowsToLeft() {}
void Quillray3AppDelegate::moveSubWindowsToButtom() {}
void Quillray3AppDelegate::setSubwindowsMovable(bool) {}
void Quillray3AppDelegate::resetColorPanelPosition() {}
void Quillray3AppDelegate::showSubwindows(bool) {}
void Quillray3AppDelegate::toolsOutOrFront(bool) {}
void Quillray3AppDelegate::orderFrontColorAndWidthPanel(QObject*) {}
void Quillray3AppDelegate::shapeCellClick(QObject*) {}
void Quillray3AppDelegate::shapeCellSelectionClick(QObject*) {}
void Quillray3AppDelegate::setting(QObject*) {}
void Quillray3AppDelegate::transform(QObject*) {}
void Quillray3AppDelegate::QuillrayVQ3Notification(const platform::Notification&) {}
void Quillray3AppDelegate::screenParametersDidChange(const platform::Notification&) {}
void Quillray3AppDelegate::ToolBarSide(QObject*) {}
void Quillray3AppDelegate::ToolBarTopSide(QObject*) {}
void Quillray3AppDelegate::simulateTop(QObject*) {}
void Quillray3AppDelegate::simulateButtom(QObject*) {}
void Quillray3AppDelegate::simulateLeft(QObject*) {}
void Quillray3AppDelegate::simulateRight(QObject*) {}
void Quillray3AppDelegate::setShouldGenerateFunctionEvent(bool) {}
QPointF Quillray3AppDelegate::leftButtomPointOfShapeToolCell() const { return {}; }

} // namespace quillray
