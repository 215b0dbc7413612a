// Quillray3AppDelegate: capture, saving, printing, white board, background picture, on-screen
// keyboard, page keys, undo, clearing, leaving and the login item.
#include "annotation/app/Quillray3AppDelegate.h"

namespace quillray {

void Quillray3AppDelegate::saveCurrentCanvasToPic(QObject*) {}
void Quillray3AppDelegate::syncExportFormat() {}
void Quillray3AppDelegate::savePanelDidEnd(int) {}
void Quillray3AppDelegate::Screenshots() {}
void Quillray3AppDelegate::startScreenShot(bool) {}
void Quillray3AppDelegate::screenshotTaken() {}
void Quillray3AppDelegate::printJob(QObject*) {}
void Quillray3AppDelegate::printJobScreenShotTaken() {}
void Quillray3AppDelegate::enterWhiteBoard(QObject*) {}
void Quillray3AppDelegate::insertBackgroundImage(QObject*) {}
void Quillray3AppDelegate::clearBackground(QObject*) {}
void Quillray3AppDelegate::keybarodViewerButtonClick(QObject*) {}
void Quillray3AppDelegate::closeKeyboardWarningWindow(QObject*) {}
void Quillray3AppDelegate::pageUp(QObject*) {}
void Quillray3AppDelegate::pageDown(QObject*) {}
void Quillray3AppDelegate::undoClicked(QObject*) {}
void Quillray3AppDelegate::clearAll(QObject*) {}
void Quillray3AppDelegate::enableSelect(QObject*) {}
void Quillray3AppDelegate::exit(QObject*) {}
void Quillray3AppDelegate::callOutKeyboardViewer() {}
void Quillray3AppDelegate::closeKeyboardViewer() {}
void Quillray3AppDelegate::processLaunchAtStartUp() {}
void Quillray3AppDelegate::alertDidEnd(int) {}

} // namespace quillray
