#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include <functional>
#include <memory>
#include <string_view>

class QAbstractButton;
class QObject;
class QWidget;

namespace quillray {

class CellMatrix;
class UWPanel;

// Every action a button of the tool bars and panels can send, spelled as its selector.
enum class MainToolBarAction {
    mainScreen_SW,
    extendedScreen_SW,
    SetDockScreenInApp,
    colorWellClick,
    setToDefault,
    orderFrontColorAndWidthPanel,
    shapeCellClick,
    shapeCellSelectionClick,
    setting,
    transform,
    ToolBarSide,
    ToolBarTopSide,
    simulateTop,
    simulateButtom,
    simulateLeft,
    simulateRight,
    saveCurrentCanvasToPic,
    printJob,
    enterWhiteBoard,
    insertBackgroundImage,
    clearBackground,
    keybarodViewerButtonClick,
    closeKeyboardWarningWindow,
    pageUp,
    pageDown,
    undoClicked,
    clearAll,
    enableSelect,
    exit,
};

// The selector of an action with its colon, e.g. "enterWhiteBoard:".
std::string_view mainToolBarActionName(MainToolBarAction action);

// The object the bars send their actions to (the application delegate).
class MainToolBarOwner {
public:
    virtual ~MainToolBarOwner() = default;
    virtual void performToolBarAction(MainToolBarAction action, QObject* sender) = 0;
};

// The windows and controls the bars offer to their owner; null until loaded.
struct MainToolBarOutlets {
    QWidget* mainToolBar = nullptr;
    QWidget* TopToolBar = nullptr;
    QWidget* whiteBroadToolBar = nullptr;
    QWidget* TopBroadToolBar = nullptr;
    UWPanel* widthPanel = nullptr;
    UWPanel* shapePanel = nullptr;
    UWPanel* settingPanel = nullptr;
    UWPanel* settingTopPanel = nullptr;
    QWidget* keyboardWarningPanel = nullptr;
    QAbstractButton* colorWell = nullptr;
    QAbstractButton* colorButton = nullptr;
    QAbstractButton* colorTopButton = nullptr;
    QAbstractButton* whiteBroadColorButton = nullptr;
    QAbstractButton* whiteTopBroadColorButton = nullptr;
    CellMatrix* toolMatrix = nullptr;
    CellMatrix* widthCellMatrix = nullptr;
    CellMatrix* shapeCellMatrix = nullptr;
    QWidget* savePanelAccessoryView = nullptr;
};

// The windows of the tool-bar file.
enum class MainToolBarWindow {
    mainToolBar,
    TopToolBar,
    whiteBroadToolBar,
    TopBroadToolBar,
    widthPanel,
    shapePanel,
    settingPanel,
    settingTopPanel,
    keyboardWarningPanel,
    savePanelAccessoryView,
};

// The tool bars and panels (all hidden until ordered front), owned here. Buttons that send an
// action call owner.performToolBarAction(action, button); tool, width, shape and export-format
// controls write their user defaults themselves and show the current value.
//
// Only the vertical bar of the normal mode, which shows at start, is made with the file; every
// other window is made when it is first asked for (window(), an outlet's get()). Until then the
// file keeps the place and the movability it is given for the window and hands them over when
// it makes it, and answers its frame from the size it will be made at where that is known
// beforehand (windowSize()).
class MainToolBar {
public:
    explicit MainToolBar(MainToolBarOwner& owner);
    ~MainToolBar();
    MainToolBar(const MainToolBar&) = delete;
    MainToolBar& operator=(const MainToolBar&) = delete;

    // The window, made now if it is not yet.
    QWidget& window(MainToolBarWindow which);
    // The window once it has been made; null before.
    QWidget* madeWindow(MainToolBarWindow which) const;
    // The outlets of every window, all made now.
    const MainToolBarOutlets& outlets() const;
    // The outlets of the windows made so far; those of the others are null.
    const MainToolBarOutlets& madeOutlets() const;

    // The size a window is made at when it is known without making it (the four bars, the
    // width and shape panels and the settings panel of the vertical bars); empty otherwise.
    static QSize windowSize(MainToolBarWindow which);
    // Where the window is (desktop coordinates, y down): its geometry once made; before, the
    // place it was given ((0, 0) when none) at windowSize(). A window whose size is not known
    // beforehand is made now.
    QRect frame(MainToolBarWindow which);
    // Moves the window's top-left corner there (a panel that is not movable stays, as UWPanel
    // does), or keeps the place for the window until it is made.
    void setFrameOrigin(MainToolBarWindow which, const QPoint& topLeft);
    // UWPanel's movability of the settings, width and shape panels, kept until they are made.
    void setIsMovable(MainToolBarWindow which, bool movable);

    // Told of every window made after the file (the owner finishes its set-up there).
    void setWindowMadeHandler(std::function<void(MainToolBarWindow, QWidget&)> handler);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// An outlet of the tool-bar file as its owner keeps it: the window or control, made (with its
// window) when it is first asked for. get(), ->, * and the conversion to a pointer ask for it;
// made() looks without making it. An outlet not connected to a file answers null.
template <class T>
class MainToolBarOutlet {
public:
    MainToolBarOutlet() = default;
    MainToolBarOutlet(MainToolBar& file, MainToolBarWindow window, T* MainToolBarOutlets::*member)
        : file_(&file), window_(window), member_(member)
    {
    }

    T* get() const
    {
        if (!file_)
            return nullptr;
        file_->window(window_);
        return file_->madeOutlets().*member_;
    }
    T* made() const { return file_ ? file_->madeOutlets().*member_ : nullptr; }
    operator T*() const { return get(); }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }

    MainToolBar* file() const { return file_; }
    MainToolBarWindow window() const { return window_; }

private:
    MainToolBar* file_ = nullptr;
    MainToolBarWindow window_ = MainToolBarWindow::mainToolBar;
    T* MainToolBarOutlets::*member_ = nullptr;
};

} // namespace quillray
