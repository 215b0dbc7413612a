/*
 * Builds the tool bars and panels from constant tables of controls, and turns clicks into stored
 * settings and owner actions. The constructor registers observers on the defaults and makes the
 * main bar; the other windows are made at the first request, and position and movability set
 * earlier wait in a pending slot until then. Clicking a Tool, Width or Shape cell writes the
 * defaults, and the observers relight the matching cells in the windows made so far. Seven of the
 * ten window sizes come from the tables alone, so those frames are known before the window exists.
 */
#include "annotation/app/MainToolBar.h"

#include "annotation/app/CellMatrix.h"
#include "annotation/app/TextColor.h"
#include "annotation/app/ToolStateRules.h"
#include "annotation/app/UWButtonCell.h"
#include "annotation/app/UWPanel.h"

#include "platform/desktop/PictureFile.h"
#include "platform/desktop/WindowStack.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/ProgrammingError.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/UserDefaults.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace quillray {

namespace {

// Both the guard name in send() and the button object names come from these strings, so a changed
// spelling renames buttons as well. The array size is written out: a further row does not compile
// until 29 is raised.
constexpr std::array<std::pair<MainToolBarAction, std::string_view>, 29> kActionNames{{
    {MainToolBarAction::mainScreen_SW, "mainScreen_SW:"},
    {MainToolBarAction::extendedScreen_SW, "extendedScreen_SW:"},
    {MainToolBarAction::SetDockScreenInApp, "SetDockScreenInApp:"},
    {MainToolBarAction::colorWellClick, "colorWellClick:"},
    {MainToolBarAction::setToDefault, "setToDefault:"},
    {MainToolBarAction::orderFrontColorAndWidthPanel, "orderFrontColorAndWidthPanel:"},
    {MainToolBarAction::shapeCellClick, "shapeCellClick:"},
    {MainToolBarAction::shapeCellSelectionClick, "shapeCellSelectionClick:"},
    {MainToolBarAction::setting, "setting:"},
    {MainToolBarAction::transform, "transform:"},
    {MainToolBarAction::ToolBarSide, "ToolBarSide:"},
    {MainToolBarAction::ToolBarTopSide, "ToolBarTopSide:"},
    {MainToolBarAction::simulateTop, "simulateTop:"},
    {MainToolBarAction::simulateButtom, "simulateButtom:"},
    {MainToolBarAction::simulateLeft, "simulateLeft:"},
    {MainToolBarAction::simulateRight, "simulateRight:"},
    {MainToolBarAction::saveCurrentCanvasToPic, "saveCurrentCanvasToPic:"},
    {MainToolBarAction::printJob, "printJob:"},
    {MainToolBarAction::enterWhiteBoard, "enterWhiteBoard:"},
    {MainToolBarAction::insertBackgroundImage, "insertBackgroundImage:"},
    {MainToolBarAction::clearBackground, "clearBackground:"},
    {MainToolBarAction::keybarodViewerButtonClick, "keybarodViewerButtonClick:"},
    {MainToolBarAction::closeKeyboardWarningWindow, "closeKeyboardWarningWindow:"},
    {MainToolBarAction::pageUp, "pageUp:"},
    {MainToolBarAction::pageDown, "pageDown:"},
    {MainToolBarAction::undoClicked, "undoClicked:"},
    {MainToolBarAction::clearAll, "clearAll:"},
    {MainToolBarAction::enableSelect, "enableSelect:"},
    {MainToolBarAction::exit, "exit:"},
}};

// The selector without its colon: the object name of the button that sends it.
QString actionObjectName(MainToolBarAction action)
{
    std::string_view name = mainToolBarActionName(action);
    // An action without a row yields an empty view, and back() on an empty view is undefined,
    // hence the check first. "undoClicked:" becomes "undoClicked"; the bars repeat their commands,
    // so the name is unique only within one window.
    if (!name.empty() && name.back() == ':')
        name.remove_suffix(1);
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

// What a control of a bar or panel does.
enum class Kind {
    Action,     // sends the action
    Tool,       // writes SelectedTool = value, then sends the action when one is given
    ToolAction, // shows SelectedTool == value as its on state, sends the action
    Width,      // writes SelectedWidth = value
    Shape,      // writes SelectedShape = value, then sends the action
    WidthButton // the width button titled with the pen width; sends the action
};

// One row of a control table. Kinds Action, ToolAction and WidthButton must carry an action,
// because controlObjectName() and, for buttons, addButton() dereference it. The value matters only
// to kinds that keyOf() gives a key; the text pointers refer to literals, so a copied row stays
// valid.
struct Control {
    Kind kind;
    int value;
    std::optional<MainToolBarAction> action;
    const char* icon;  // picture in the resources (without ".png"), or null
    const char* title; // shown when there is no picture
    const char* tip;
};

using A = MainToolBarAction;

// The tools every bar offers, as one matrix.
constexpr Control kToolCells[] = {
    {Kind::Tool, 1, std::nullopt, "toolbar_mouse", "Mouse", "Mouse: clicks reach the desktop"},
    {Kind::Tool, 2, std::nullopt, "toolbar_red", "Red", "Red pen"},
    {Kind::Tool, 3, std::nullopt, "toolbar_green", "Green", "Green pen"},
    {Kind::Tool, 4, std::nullopt, "toolbar_blue", "Blue", "Blue pen"},
    {Kind::Tool, 5, std::nullopt, "toolbar_marker", "Marker", "Marker"},
    {Kind::Tool, 6, A::shapeCellClick, "toolbar_shape", "Shape", "Shapes"},
    {Kind::Tool, 7, std::nullopt, "toolbar_eraser", "Eraser", "Eraser"},
    {Kind::ToolAction, 20, A::enableSelect, "toolbar_select", "Select", "Select, move and resize"},
};

// The commands of the normal-mode bars.
constexpr Control kNormalBarButtons[] = {
    {Kind::WidthButton, 0, A::orderFrontColorAndWidthPanel, nullptr, "10", "Pen width and colour"},
    {Kind::Action, 0, A::undoClicked, "toolbar_undo", "Undo", "Undo"},
    {Kind::Action, 0, A::clearAll, "toolbar_clear", "Clear", "Clear the page"},
    {Kind::Action, 0, A::pageUp, "toolbar_pageup", "PgUp", "Page Up to the application below"},
    {Kind::Action, 0, A::pageDown, "toolbar_pagedown", "PgDn", "Page Down to the application below"},
    {Kind::Action, 0, A::enterWhiteBoard, "toolbar_whiteboard", "Board", "White board on or off"},
    {Kind::Action, 0, A::saveCurrentCanvasToPic, "toolbar_save", "Save", "Save the screen as a picture"},
    {Kind::Action, 0, A::printJob, "toolbar_print", "Print", "Print the screen"},
    {Kind::Action, 0, A::keybarodViewerButtonClick, "toolbar_keyboard", "Keys", "On-screen keyboard"},
    {Kind::Action, 0, A::setting, "toolbar_settings", "Set", "Settings"},
    {Kind::Action, 0, A::exit, "toolbar_exit", "Exit", "Exit"},
};

// The white-board bars have the normal bars' commands and, after the white-board button, the
// background picture's two.
constexpr Control kBackgroundPictureButtons[] = {
    {Kind::Action, 0, A::insertBackgroundImage, "toolbar_background", "BgImg", "Background picture"},
    {Kind::Action, 0, A::clearBackground, "toolbar_nobackground", "NoBg", "Remove the background picture"},
};

// Copies the normal commands and puts the two picture commands right after the white-board button,
// the sixth of 11, giving 13. whiteBoardBarButtonCount() computes that total separately, so
// enterWhiteBoard must occur exactly once in the normal table.
std::vector<Control> whiteBoardBarButtons()
{
    std::vector<Control> buttons;
    for (const Control& c : kNormalBarButtons) {
        buttons.push_back(c);
        if (c.action == A::enterWhiteBoard)
            buttons.insert(buttons.end(), std::begin(kBackgroundPictureButtons), std::end(kBackgroundPictureButtons));
    }
    return buttons;
}

constexpr Control kSettingButtons[] = {
    {Kind::Action, 0, A::ToolBarSide, nullptr, "Left / right side", "Move the tool bar to the other side"},
    {Kind::Action, 0, A::ToolBarTopSide, nullptr, "Other screen / side", "Vertical bar: other screen; bottom bar: back to a side"},
    {Kind::Action, 0, A::simulateLeft, nullptr, "Dock left", "Tool bar at the left edge"},
    {Kind::Action, 0, A::simulateRight, nullptr, "Dock right", "Tool bar at the right edge"},
    {Kind::Action, 0, A::simulateButtom, nullptr, "Dock bottom", "Tool bar at the bottom edge"},
    {Kind::Action, 0, A::simulateTop, nullptr, "Top", "Top region"},
    {Kind::Action, 0, A::mainScreen_SW, nullptr, "Main screen", "Drawing on the main screen"},
    {Kind::Action, 0, A::extendedScreen_SW, nullptr, "Extended screen", "Drawing on the extended screen"},
    {Kind::Action, 0, A::SetDockScreenInApp, nullptr, "Follow the mouse", "Drawing follows the mouse across screens"},
    {Kind::Action, 0, A::transform, nullptr, "Pen widths", "Open the pen widths"},
    {Kind::Action, 0, A::setToDefault, nullptr, "Defaults", "Back to the default tool, width, shape and colour"},
};

constexpr Control kWidthCells[] = {
    {Kind::Width, 2, std::nullopt, nullptr, "02", "Width 2"},
    {Kind::Width, 4, std::nullopt, nullptr, "04", "Width 4"},
    {Kind::Width, 6, std::nullopt, nullptr, "06", "Width 6"},
    {Kind::Width, 8, std::nullopt, nullptr, "08", "Width 8"},
    {Kind::Width, 10, std::nullopt, nullptr, "10", "Width 10"},
    {Kind::Width, 20, std::nullopt, nullptr, "20", "Width 20"},
};

constexpr Control kShapeCells[] = {
    {Kind::Shape, 1, A::shapeCellSelectionClick, "shape_circle", "Circle", "Circle"},
    {Kind::Shape, 2, A::shapeCellSelectionClick, "shape_rectangle", "Rect", "Rectangle"},
    {Kind::Shape, 3, A::shapeCellSelectionClick, "shape_righttriangle", "RTri", "Right triangle"},
    {Kind::Shape, 4, A::shapeCellSelectionClick, "shape_isosceles", "ITri", "Isosceles triangle"},
    {Kind::Shape, 5, A::shapeCellSelectionClick, "shape_line", "Line", "Line"},
};

// exportFormatKey stores the index into this list, so 4 means png; inserting or moving an entry
// changes what values already stored select.
constexpr const char* kExportFormats[] = {"tiff", "bmp", "gif", "jpg", "png", "jp2"};

// savePanelAccessoryView must stay the last enumerator: made and pending have this many slots, and
// outlets() walks the values from 0 up to it.
constexpr std::size_t kWindowCount = static_cast<std::size_t>(MainToolBarWindow::savePanelAccessoryView) + 1;
constexpr int kCellSide = 36;
constexpr int kCellSpacing = 2; // between the cells of a matrix and the buttons of a grid
constexpr int kBarMargin = 4;   // around a bar's contents, and between its matrix and commands
constexpr int kPanelMargin = 4;
constexpr int kPanelSpacing = 6;
constexpr int kSettingMargin = 6;
constexpr int kSettingPanelWidth = 200;
const QColor kBarColor(48, 48, 52);

// The extent of `count` cells in a row or column.
constexpr int cellsExtent(int count)
{
    // Gaps lie only between cells, one fewer than the cells: two cells take 2 * 36 + 2 = 74, and
    // six take 226.
    return count * kCellSide + (count - 1) * kCellSpacing;
}

// A grid of `count` cells, `across` in a row.
QSize gridSize(int count, int across)
{
    // Rounds up so that a part-filled last row counts in full: 11 buttons, 2 across, give (11 + 1)
    // / 2 = 6 rows.
    const int rows = (count + across - 1) / across;
    return QSize(cellsExtent(across), cellsExtent(rows));
}

int toolCount()
{
    return static_cast<int>(std::size(kToolCells));
}

// Tools and commands across a row of a horizontal bar (a vertical bar has two columns).
int horizontalAcross(int count)
{
    // Rounding up keeps the grid to two rows for odd counts: 13 buttons go 7 and 6.
    return (count + 1) / 2;
}

// The laid-out size of a bar: its tool matrix, then its commands, each two cells deep.
QSize barSize(Qt::Orientation orientation, int commands)
{
    // Must agree with the margins and spacing buildBar() sets: one margin at each end and one
    // between matrix and commands make three along the bar, and two across it. The vertical normal
    // bar has tools of 74 by 150 and 11 commands of 74 by 226, so it measures 82 by 388; the
    // horizontal one comes to 388 by 82.
    const bool vertical = orientation == Qt::Vertical;
    const QSize tools = gridSize(toolCount(), vertical ? 2 : horizontalAcross(toolCount()));
    const QSize grid = gridSize(commands, vertical ? 2 : horizontalAcross(commands));
    if (vertical)
        return QSize(std::max(tools.width(), grid.width()) + 2 * kBarMargin,
                     tools.height() + grid.height() + 3 * kBarMargin);
    return QSize(tools.width() + grid.width() + 3 * kBarMargin,
                 std::max(tools.height(), grid.height()) + 2 * kBarMargin);
}

// A panel of one row of cells and, after them, `extra` buttons of a cell's size.
QSize cellRowPanelSize(int cells, int extra)
{
    // The width panel has 6 cells and the colour button: 226 + 8 for the margins, then 36 + 6 for
    // the button and the spacing before it, gives 276 by 44. The shape panel has 5 cells and no
    // extra, 196 by 44.
    int width = cellsExtent(cells) + 2 * kPanelMargin;
    width += extra * (kCellSide + kPanelSpacing);
    return QSize(width, kCellSide + 2 * kPanelMargin);
}

int whiteBoardBarButtonCount()
{
    return static_cast<int>(std::size(kNormalBarButtons) + std::size(kBackgroundPictureButtons));
}

QSize widthPanelSize()
{
    return cellRowPanelSize(static_cast<int>(std::size(kWidthCells)), 1); // and the colour well
}

QSize shapePanelSize()
{
    return cellRowPanelSize(static_cast<int>(std::size(kShapeCells)), 0);
}

// One column of buttons of a cell's height.
QSize settingPanelSize()
{
    // The 11 rows take 11 * 36 + 10 * 2 = 416, and the two margins bring the height to 428.
    return QSize(kSettingPanelWidth,
                 cellsExtent(static_cast<int>(std::size(kSettingButtons))) + 2 * kSettingMargin);
}

QString controlObjectName(const Control& c)
{
    // Cells are named by the value they write, such as "tool-2"; the remaining kinds have no value
    // of their own to write and take the action's name, so they need an action.
    switch (c.kind) {
    case Kind::Tool:
        return QStringLiteral("tool-%1").arg(c.value);
    case Kind::Width:
        return QStringLiteral("width-%1").arg(c.value);
    case Kind::Shape:
        return QStringLiteral("shape-%1").arg(c.value);
    case Kind::Action:
    case Kind::ToolAction:
    case Kind::WidthButton:
        break;
    }
    return actionObjectName(*c.action);
}

// Gives a null icon when the control has no picture or the bundle has none by that name; addCell()
// and addButton() then show the title instead.
QIcon iconNamed(const char* name)
{
    if (!name)
        return {};
    const std::string path = platform::Services::get<platform::Bundle>().pathForResource(name, "png");
    if (path.empty())
        return {};
    return QIcon(QPixmap::fromImage(platform::readPictureFile(path)));
}

void darken(QWidget& window)
{
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, kBarColor);
    palette.setColor(QPalette::Button, kBarColor.lighter(130));
    palette.setColor(QPalette::ButtonText, Qt::white);
    palette.setColor(QPalette::WindowText, Qt::white);
    window.setPalette(palette);
    window.setAutoFillBackground(true);
}

} // namespace

std::string_view mainToolBarActionName(MainToolBarAction action)
{
    for (const auto& [entry, name] : kActionNames)
        if (entry == action)
            return name;
    return {};
}

// Holds the windows, the outlets into them and the wiring between cells and defaults. window() is
// the one place that makes windows; the lambdas connected here capture this, so the object must
// stay at its address while any window or observer exists.
struct MainToolBar::Impl {
    MainToolBarOwner& owner;
    platform::UserDefaults& defaults;
    MainToolBarOutlets outlets;
    // QPointer turns null if a window is destroyed elsewhere, for example by a parent it was put
    // into, so the destructor does not delete it twice.
    std::vector<QPointer<QWidget>> windows; // owned: deleted with the tool bars

    // Cells that show a value of the defaults as their on state.
    struct Shown {
        QPointer<UWButtonCell> cell;
        const char* key;
        double value;
    };
    // One entry for each keyed cell of each window made: a bar adds 8, the width panel 6 and the
    // shape panel 5, so the same tool appears once per bar and all copies light together.
    std::vector<Shown> shown;
    QPointer<QComboBox> formatChooser;
    std::vector<platform::UserDefaults::ObserverToken> observers;

    Impl(MainToolBarOwner& o, platform::UserDefaults& d) : owner(o), defaults(d) {}

    ~Impl()
    {
        // Tokens are released first, while the windows their callbacks touch still exist.
        observers.clear();
        for (auto it = windows.rbegin(); it != windows.rend(); ++it)
            delete it->data();
    }

    template <class W>
    W* own(W* window)
    {
        windows.emplace_back(window);
        return window;
    }

    void send(MainToolBarAction action, QObject* sender)
    {
        const std::string name(mainToolBarActionName(action));
        platform::runGuarded(name, [&] { owner.performToolBarAction(action, sender); });
    }

    // Null means the control has no on state: addCell() then records nothing in shown. ToolAction
    // shares the tool key, so the select cell lights with the tools although its click writes
    // nothing.
    static const char* keyOf(Kind kind)
    {
        switch (kind) {
        case Kind::Tool:
        case Kind::ToolAction:
            return SelectedToolKey;
        case Kind::Width:
            return SelectedWidthKey;
        case Kind::Shape:
            return SelectedShapeKey;
        case Kind::Action:
        case Kind::WidthButton:
            break;
        }
        return nullptr;
    }

    void refreshShown(const std::string& key)
    {
        // Goes over the cells of all windows made, not only a visible one, and sets each one both
        // ways, so the formerly lit cell goes out in the same pass. setChecked() does not emit
        // clicked, so a refresh never writes back to the defaults.
        for (const Shown& s : shown) {
            if (!s.cell || key != s.key)
                continue;
            const double current = key == SelectedWidthKey ? defaults.checkedReal(key, usablePenWidth)
                                                          : static_cast<double>(defaults.integer(key));
            s.cell->setChecked(current == s.value);
        }
    }

    void refreshFormat()
    {
        if (!formatChooser)
            return;
        const std::int64_t format = defaults.integer(exportFormatKey);
        // An index outside the list, such as 6 or -1, shows the first format, and the stored value
        // is left alone.
        const bool known = format >= 0 && format < static_cast<std::int64_t>(std::size(kExportFormats));
        const QSignalBlocker quiet(formatChooser.data());
        formatChooser->setCurrentIndex(known ? static_cast<int>(format) : 0);
    }

    // One cell of a matrix, wired to its key and action.
    UWButtonCell* addCell(CellMatrix& matrix, const Control& c)
    {
        UWButtonCell* cell = matrix.addCell();
        cell->setObjectName(controlObjectName(c));
        cell->setToolTip(QString::fromUtf8(c.tip));
        const QIcon icon = iconNamed(c.icon);
        if (icon.isNull())
            cell->setText(QString::fromUtf8(c.title));
        else {
            cell->setIcon(icon);
            cell->setIconSize(QSize(24, 24));
        }
        const char* key = keyOf(c.kind);
        // The cell gets its first state from window(), which refreshes all three keys once the
        // build is done.
        if (key)
            shown.push_back({cell, key, static_cast<double>(c.value)});
        // Qt has already toggled the cell when clicked arrives. Clicking Red while SelectedTool is
        // 2 would leave it off, so refreshShown() first puts the stored state back; a new value
        // then lights its cell through the observer from start(). The defaults are written before
        // the action is sent, so the owner finds the new tool or shape in place. The control is
        // captured by copy because the table row may not outlive the call.
        QObject::connect(cell, &QAbstractButton::clicked, cell, [this, cell, c, key] {
            // A cell shows the value of the defaults, not its own toggling.
            if (key)
                refreshShown(key);
            switch (c.kind) {
            case Kind::Tool:
            case Kind::Shape:
                defaults.set(key, platform::PropertyList(c.value));
                break;
            case Kind::Width:
                // Stored as a real, the type refreshShown() reads for this key.
                defaults.set(key, platform::PropertyList(static_cast<double>(c.value)));
                break;
            case Kind::ToolAction:
            case Kind::Action:
            case Kind::WidthButton:
                break;
            }
            if (c.action)
                send(*c.action, cell);
        });
        return cell;
    }

    // Makes a plain command button, which has no on state and is not entered in shown. The control
    // must have an action; a WidthButton shows its title even if a picture is given, because that
    // text is the pen width.
    QAbstractButton* addButton(const Control& c, QWidget& parent)
    {
        auto* button = new QToolButton(&parent);
        button->setObjectName(controlObjectName(c));
        button->setToolTip(QString::fromUtf8(c.tip));
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoRaise(true);
        const QIcon icon = iconNamed(c.icon);
        if (icon.isNull() || c.kind == Kind::WidthButton)
            button->setText(QString::fromUtf8(c.title));
        else {
            button->setIcon(icon);
            button->setIconSize(QSize(24, 24));
        }
        button->setMinimumSize(kCellSide, kCellSide);
        // Copied out because c may be a local or a row of a temporary vector, gone before the
        // first click.
        const MainToolBarAction action = *c.action;
        QObject::connect(button, &QAbstractButton::clicked, button,
                         [this, button, action] { send(action, button); });
        return button;
    }

    CellMatrix* buildMatrix(std::span<const Control> table, int columns, QWidget& parent)
    {
        auto* matrix = new CellMatrix(columns, &parent);
        matrix->setCellSize(QSize(kCellSide, kCellSide));
        for (const Control& c : table)
            addCell(*matrix, c);
        return matrix;
    }

    // A tool bar: the tool matrix, then the commands, in two columns (vertical) or two rows
    // (horizontal). Answers the bar; the matrix and the width button through the pointers.
    QWidget* buildBar(const char* name, Qt::Orientation orientation, std::span<const Control> buttons,
                      CellMatrix** tools, QAbstractButton** widthButton)
    {
        auto* bar = own(new QWidget(nullptr, shellPanelWindowFlags()));
        bar->setObjectName(QString::fromUtf8(name));
        bar->setAttribute(Qt::WA_ShowWithoutActivating);
        bar->setAttribute(Qt::WA_AlwaysShowToolTips); // the bar is never the active window
        darken(*bar);
        const bool vertical = orientation == Qt::Vertical;
        auto* layout = vertical ? static_cast<QBoxLayout*>(new QVBoxLayout(bar))
                                : static_cast<QBoxLayout*>(new QHBoxLayout(bar));
        layout->setContentsMargins(kBarMargin, kBarMargin, kBarMargin, kBarMargin);
        layout->setSpacing(kBarMargin);

        *tools = buildMatrix(kToolCells, vertical ? 2 : horizontalAcross(toolCount()), *bar);
        layout->addWidget(*tools);

        // A separate widget keeps the command grid's 2-pixel gaps apart from the bar's 4-pixel
        // spacing; its zero margins are what gridSize() assumes.
        auto* commands = new QWidget(bar);
        auto* grid = new QGridLayout(commands);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setSpacing(kCellSpacing);
        const int count = static_cast<int>(buttons.size());
        const int across = vertical ? 2 : horizontalAcross(count);
        for (int i = 0; i < count; ++i) {
            QAbstractButton* button = addButton(buttons[static_cast<std::size_t>(i)], *commands);
            // The outlet that receives this button is called colorButton or similar in make(), yet
            // the button is the one titled with the pen width and sends
            // orderFrontColorAndWidthPanel.
            if (buttons[static_cast<std::size_t>(i)].kind == Kind::WidthButton)
                *widthButton = button;
            // Fills row by row: index 7 sits in row 3, column 1 of a vertical bar, and in row 1,
            // column 1 of a normal horizontal one with 6 across.
            grid->addWidget(button, i / across, i % across);
        }
        layout->addWidget(commands);
        // windowSize() gives the same barSize(), so frame() reports one size before and after the
        // bar is made.
        bar->setFixedSize(barSize(orientation, count));
        platform::WindowStack::shared().setLevel(*bar, platform::WindowLevel::Cursor);
        return bar;
    }

    // Serves both settings panels: one column beside a vertical bar, with a size fixed by
    // constants, or four to a row otherwise, the 11 buttons making rows of 4, 4 and 3.
    UWPanel* buildSettingPanel(const char* name, bool besideVerticalBar)
    {
        auto* panel = own(new UWPanel());
        panel->setObjectName(QString::fromUtf8(name));
        darken(*panel);
        auto* grid = new QGridLayout(panel);
        grid->setContentsMargins(kSettingMargin, kSettingMargin, kSettingMargin, kSettingMargin);
        grid->setSpacing(kCellSpacing);
        const int count = static_cast<int>(std::size(kSettingButtons));
        const int across = besideVerticalBar ? 1 : 4;
        for (int i = 0; i < count; ++i) {
            QAbstractButton* button = addButton(kSettingButtons[i], *panel);
            button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            if (auto* tool = qobject_cast<QToolButton*>(button))
                tool->setToolButtonStyle(Qt::ToolButtonTextOnly);
            grid->addWidget(button, i / across, i % across);
        }
        if (besideVerticalBar) {
            panel->setFixedSize(settingPanelSize());
        } else {
            // Sized by its titles (four to a row).
            panel->adjustSize();
            panel->setFixedSize(panel->sizeHint());
        }
        return panel;
    }

    UWPanel* buildWidthPanel()
    {
        auto* panel = own(new UWPanel());
        panel->setObjectName(QStringLiteral("widthPanel"));
        darken(*panel);
        auto* layout = new QHBoxLayout(panel);
        layout->setContentsMargins(kPanelMargin, kPanelMargin, kPanelMargin, kPanelMargin);
        layout->setSpacing(kPanelSpacing);
        auto* matrix = buildMatrix(kWidthCells, static_cast<int>(std::size(kWidthCells)), *panel);
        // Width cells are borderless with white titles from the start.
        matrix->setCellsBordered(false);
        layout->addWidget(matrix);
        const Control well{Kind::Action, 0, A::colorWellClick, "toolbar_color", "Colour", "Pen colour"};
        QAbstractButton* wellButton = addButton(well, *panel);
        layout->addWidget(wellButton);
        outlets.widthCellMatrix = matrix;
        outlets.colorWell = wellButton;
        panel->setFixedSize(widthPanelSize());
        return panel;
    }

    UWPanel* buildShapePanel()
    {
        auto* panel = own(new UWPanel());
        panel->setObjectName(QStringLiteral("shapePanel"));
        darken(*panel);
        auto* layout = new QHBoxLayout(panel);
        layout->setContentsMargins(kPanelMargin, kPanelMargin, kPanelMargin, kPanelMargin);
        layout->setSpacing(kPanelSpacing);
        auto* matrix = buildMatrix(kShapeCells, static_cast<int>(std::size(kShapeCells)), *panel);
        matrix->setCellsBordered(false);
        layout->addWidget(matrix);
        outlets.shapeCellMatrix = matrix;
        panel->setFixedSize(shapePanelSize());
        return panel;
    }

    QWidget* buildKeyboardWarningPanel()
    {
        auto* panel = own(new QWidget(nullptr, shellPanelWindowFlags()));
        panel->setObjectName(QStringLiteral("keyboardWarningPanel"));
        panel->setAttribute(Qt::WA_AlwaysShowToolTips);
        darken(*panel);
        auto* layout = new QVBoxLayout(panel);
        auto* text = new QLabel(QStringLiteral("The on-screen keyboard could not be opened.\n"
                                               "Install the \"onboard\" keyboard to type on the screen."),
                                panel);
        layout->addWidget(text);
        const Control close{Kind::Action, 0, A::closeKeyboardWarningWindow, nullptr, "Close", "Close"};
        QAbstractButton* button = addButton(close, *panel);
        if (auto* tool = qobject_cast<QToolButton*>(button))
            tool->setToolButtonStyle(Qt::ToolButtonTextOnly);
        layout->addWidget(button, 0, Qt::AlignRight);
        panel->adjustSize();
        return panel;
    }

    QWidget* buildSavePanelAccessoryView()
    {
        auto* view = own(new QWidget());
        view->setObjectName(QStringLiteral("savePanelAccessoryView"));
        auto* layout = new QHBoxLayout(view);
        layout->setContentsMargins(4, 4, 4, 4);
        layout->addWidget(new QLabel(QStringLiteral("Format:"), view));
        auto* chooser = new QComboBox(view);
        chooser->setObjectName(QStringLiteral("exportFormat"));
        for (const char* format : kExportFormats)
            chooser->addItem(QString::fromUtf8(format));
        // As wide as its longest format in the panel's own font, however the panel is laid out.
        chooser->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        chooser->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        layout->addWidget(chooser);
        layout->addStretch();
        formatChooser = chooser;
        // The activated signal comes only from the user's choice, unlike currentIndexChanged, so
        // the fallback to index 0 in refreshFormat() is never stored.
        QObject::connect(chooser, &QComboBox::activated, chooser, [this](int index) {
            if (index >= 0)
                defaults.set(exportFormatKey, platform::PropertyList(index));
        });
        return view;
    }

    // Kept for a window until it is made.
    struct Pending {
        // Empty until setFrameOrigin() is called: frame() then reports (0, 0), and window() leaves
        // the new window unmoved.
        std::optional<QPoint> origin;
        bool movable = true;
    };
    std::array<QWidget*, kWindowCount> made{};
    std::array<Pending, kWindowCount> pending{};
    std::function<void(MainToolBarWindow, QWidget&)> madeHandler;

    static std::size_t slot(MainToolBarWindow which) { return static_cast<std::size_t>(which); }

    QWidget* make(MainToolBarWindow which)
    {
        MainToolBarOutlets& o = outlets;
        // Takes the tool matrices of the other three bars, as buildBar() always writes through its
        // pointer; only the main bar's matrix is an outlet.
        CellMatrix* unusedTools = nullptr;
        switch (which) {
        case MainToolBarWindow::mainToolBar:
            return o.mainToolBar = buildBar("mainToolBar", Qt::Vertical, kNormalBarButtons, &o.toolMatrix, &o.colorButton);
        case MainToolBarWindow::TopToolBar:
            return o.TopToolBar = buildBar("TopToolBar", Qt::Horizontal, kNormalBarButtons, &unusedTools, &o.colorTopButton);
        case MainToolBarWindow::whiteBroadToolBar:
            // The temporary vector lives until this full expression ends, which covers the whole
            // of buildBar(); nothing there keeps the span.
            return o.whiteBroadToolBar = buildBar("whiteBroadToolBar", Qt::Vertical, whiteBoardBarButtons(),
                                                  &unusedTools, &o.whiteBroadColorButton);
        case MainToolBarWindow::TopBroadToolBar:
            return o.TopBroadToolBar = buildBar("TopBroadToolBar", Qt::Horizontal, whiteBoardBarButtons(),
                                                &unusedTools, &o.whiteTopBroadColorButton);
        case MainToolBarWindow::widthPanel:
            return o.widthPanel = buildWidthPanel();
        case MainToolBarWindow::shapePanel:
            return o.shapePanel = buildShapePanel();
        case MainToolBarWindow::settingPanel:
            return o.settingPanel = buildSettingPanel("settingPanel", true);
        case MainToolBarWindow::settingTopPanel:
            return o.settingTopPanel = buildSettingPanel("settingTopPanel", false);
        case MainToolBarWindow::keyboardWarningPanel:
            return o.keyboardWarningPanel = buildKeyboardWarningPanel();
        case MainToolBarWindow::savePanelAccessoryView:
            return o.savePanelAccessoryView = buildSavePanelAccessoryView();
        }
        platform::throwProgrammingError("unknown tool-bar window", __FILE__, __LINE__);
    }

    QWidget& window(MainToolBarWindow which)
    {
        if (QWidget* existing = made[slot(which)])
            return *existing;
        QWidget* w = make(which);
        // Recorded before the handler runs, so a handler that asks for the same window gets this
        // one instead of a second build.
        made[slot(which)] = w;
        const Pending& kept = pending[slot(which)];
        // Movability comes first, but the kept origin is applied with QWidget's move(), not
        // setFrameOrigin(), so a panel placed and then locked before it was made still gets its
        // place.
        if (auto* panel = qobject_cast<UWPanel*>(w))
            panel->setIsMovable(kept.movable);
        if (kept.origin)
            w->move(*kept.origin);
        // The new cells show the values of now.
        for (const char* key : {SelectedToolKey, SelectedWidthKey, SelectedShapeKey})
            refreshShown(key);
        refreshFormat();
        // Runs last, when the window is placed and its cells are lit. The main bar is made in the
        // constructor, before a handler can be set, so it is never announced.
        if (madeHandler)
            madeHandler(which, *w);
        return *w;
    }

    void start()
    {
        // Registered once for all windows: the callbacks go over shown and formatChooser as they
        // stand at that moment, so windows made later need no observers of their own.
        for (const char* key : {SelectedToolKey, SelectedWidthKey, SelectedShapeKey})
            observers.push_back(defaults.observe(key, [this](const std::string& changed) { refreshShown(changed); }));
        observers.push_back(defaults.observe(exportFormatKey, [this](const std::string&) { refreshFormat(); }));
        window(MainToolBarWindow::mainToolBar);
    }
};

// Must give the size each builder fixes, as frame() relies on it for unmade windows. The three
// windows sized by their contents end in an empty QSize, the sign for frame() to build them.
QSize MainToolBar::windowSize(MainToolBarWindow which)
{
    switch (which) {
    case MainToolBarWindow::mainToolBar:
        return barSize(Qt::Vertical, static_cast<int>(std::size(kNormalBarButtons)));
    case MainToolBarWindow::TopToolBar:
        return barSize(Qt::Horizontal, static_cast<int>(std::size(kNormalBarButtons)));
    case MainToolBarWindow::whiteBroadToolBar:
        return barSize(Qt::Vertical, whiteBoardBarButtonCount());
    case MainToolBarWindow::TopBroadToolBar:
        return barSize(Qt::Horizontal, whiteBoardBarButtonCount());
    case MainToolBarWindow::widthPanel:
        return widthPanelSize();
    case MainToolBarWindow::shapePanel:
        return shapePanelSize();
    case MainToolBarWindow::settingPanel:
        return settingPanelSize();
    case MainToolBarWindow::settingTopPanel:
    case MainToolBarWindow::keyboardWarningPanel:
    case MainToolBarWindow::savePanelAccessoryView:
        break;
    }
    return {};
}

MainToolBar::MainToolBar(MainToolBarOwner& owner)
    : impl_(std::make_unique<Impl>(owner, platform::Services::get<platform::UserDefaults>()))
{
    impl_->start();
}

MainToolBar::~MainToolBar() = default;

QWidget& MainToolBar::window(MainToolBarWindow which)
{
    return impl_->window(which);
}

QWidget* MainToolBar::madeWindow(MainToolBarWindow which) const
{
    return impl_->made[Impl::slot(which)];
}

const MainToolBarOutlets& MainToolBar::outlets() const
{
    // Makes every window still missing, so their outlets are filled; madeOutlets() avoids that
    // cost but covers only windows already made.
    for (std::size_t i = 0; i < kWindowCount; ++i)
        impl_->window(static_cast<MainToolBarWindow>(i));
    return impl_->outlets;
}

const MainToolBarOutlets& MainToolBar::madeOutlets() const
{
    return impl_->outlets;
}

QRect MainToolBar::frame(MainToolBarWindow which)
{
    // A made window answers with its real geometry. Otherwise the kept origin and the computed
    // size do without making it: an unplaced TopToolBar gives 388 by 82 at (0, 0). Only a window
    // without a computed size is built to be measured.
    if (const QWidget* w = madeWindow(which))
        return w->geometry();
    const QSize size = windowSize(which);
    if (size.isEmpty())
        return window(which).geometry();
    return QRect(impl_->pending[Impl::slot(which)].origin.value_or(QPoint(0, 0)), size);
}

void MainToolBar::setFrameOrigin(MainToolBarWindow which, const QPoint& topLeft)
{
    if (QWidget* w = madeWindow(which)) {
        if (auto* panel = qobject_cast<UWPanel*>(w))
            panel->setFrameOrigin(topLeft);
        else
            w->move(topLeft);
        return;
    }
    Impl::Pending& kept = impl_->pending[Impl::slot(which)];
    // A window locked before it is made ignores new origins but keeps one set earlier.
    if (kept.movable)
        kept.origin = topLeft;
}

void MainToolBar::setIsMovable(MainToolBarWindow which, bool movable)
{
    // The cast gives null both for an unmade window and for a made one that is not a UWPanel. The
    // second test tells them apart: an unmade window keeps the setting for window(), a made plain
    // one ignores it.
    if (auto* panel = qobject_cast<UWPanel*>(madeWindow(which)))
        panel->setIsMovable(movable);
    else if (!madeWindow(which))
        impl_->pending[Impl::slot(which)].movable = movable;
}

void MainToolBar::setWindowMadeHandler(std::function<void(MainToolBarWindow, QWidget&)> handler)
{
    // Replaces the handler, and an empty one turns the calls off; windows already made are not
    // announced afterwards.
    impl_->madeHandler = std::move(handler);
}

} // namespace quillray
