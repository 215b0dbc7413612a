#pragma once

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

// Builds the tool bars and panels (all hidden) and owns them. Buttons that send an action call
// owner.performToolBarAction(action, button); tool, width, shape and export-format controls
// write their user defaults themselves and show the current value.
class MainToolBar {
public:
    explicit MainToolBar(MainToolBarOwner& owner);
    ~MainToolBar();
    MainToolBar(const MainToolBar&) = delete;
    MainToolBar& operator=(const MainToolBar&) = delete;

    const MainToolBarOutlets& outlets() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace quillray
