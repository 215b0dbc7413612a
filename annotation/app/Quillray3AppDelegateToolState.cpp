// Quillray3AppDelegate: tool state kept in the user defaults, widths, colours and cursors.
#include "annotation/app/Quillray3AppDelegate.h"

namespace quillray {

void Quillray3AppDelegate::setupUserDefaults() {}
int Quillray3AppDelegate::currentTool() const { return 0; }
int Quillray3AppDelegate::currentShape() const { return 0; }
float Quillray3AppDelegate::currentStrokePenWidth() const { return 0; }
float Quillray3AppDelegate::currentMarkPerWidth() const { return 0; }
std::optional<platform::Color> Quillray3AppDelegate::currentPenColor() const { return std::nullopt; }
float Quillray3AppDelegate::currentEraserWidth() const { return 0; }
void Quillray3AppDelegate::observeValueForKeyPath(const std::string&) {}
void Quillray3AppDelegate::colorDidChange(const platform::Notification&) {}
void Quillray3AppDelegate::colorWellClick(QObject*) {}
void Quillray3AppDelegate::setToDefault(QObject*) {}
void Quillray3AppDelegate::refreshColorButton() {}
void Quillray3AppDelegate::refreshCursor() {}
void Quillray3AppDelegate::clearCursor() {}
QImage Quillray3AppDelegate::imageForEraser() const { return {}; }
platform::Point Quillray3AppDelegate::offsetForEraserCursorImage() const { return {}; }
void Quillray3AppDelegate::changeToMouseIcon() {}
void Quillray3AppDelegate::changeToRedIcon() {}
void Quillray3AppDelegate::changeToGreenIcon() {}
void Quillray3AppDelegate::changeToBlueIcon() {}
void Quillray3AppDelegate::changeToMarkerIcon() {}
void Quillray3AppDelegate::changeToShapeIcon() {}
void Quillray3AppDelegate::changeToEraserIcon() {}
void Quillray3AppDelegate::changeToSelectIcon() {}

} // namespace quillray
