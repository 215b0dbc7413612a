#pragma once
// Program-wide state of the touch-area editor. The editor's view and its host are reached on
// the main thread only; the flags are atomics because the link clears them when it releases
// the editor, and the points thread reads `link::maskDragActive` (setup/device/LinkState.h).
#include <QPointer>
#include <QWidget>

#include <atomic>

namespace tessivane {
class MenuMaskView;
}

namespace tessivane::calib {

inline std::atomic<int> maskOutlineVisible{0};
inline std::atomic<int> selectedMaskPoint{1};   // the device point the editor shows selected
inline std::atomic<int> maskPrefixArmed{0};     // the hidden commands' prefix key was pressed
inline std::atomic<double> maskDragOutX{0.0};   // 1: the drag left the area in x
inline std::atomic<double> maskDragOutY{0.0};
inline constexpr double maskDragMargin = 2;

struct MaskEditorWindows {
    // The overlay host over the touch-area window's image, and the editor in it.
    QPointer<QWidget> maskEditorPanel;
    QPointer<MenuMaskView> touchAreaEditorView;
};
// Main thread only.
MaskEditorWindows& maskEditorWindows();

// The flags back to their start values (tests).
void resetMaskEditorState();

} // namespace tessivane::calib
