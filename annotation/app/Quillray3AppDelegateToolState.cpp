// Quillray3AppDelegate: tool state kept in the user defaults, widths, colours and cursors.
#include "annotation/app/Quillray3AppDelegate.h"

#include "annotation/app/OverlayWindow.h"
#include "annotation/app/TextColor.h"
#include "annotation/app/ToolStateRules.h"
#include "annotation/app/UWPanel.h"
#include "annotation/app/myColorSupport.h"
#include "annotation/editor/ZQCanvasEditor.h"

#include "platform/desktop/ColorPanel.h"
#include "platform/desktop/PictureFile.h"
#include "platform/desktop/StatusBar.h"
#include "platform/desktop/WindowStack.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/ProgrammingError.h"
#include "platform/foundation/UserDefaults.h"

#include <QAbstractButton>
#include <QDir>
#include <QIcon>
#include <QPixmap>

#include <cmath>
#include <limits>

namespace quillray {

namespace {

// Stored integers are 64 bits wide, so the value is held at the nearest end of int instead of
// being cut down: 3000000000 comes back as 2147483647, not as a negative number.
int clampedInt(std::int64_t value)
{
    if (value > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (value < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

// The observed keys; the defaults controller names them "values.<key>".
constexpr const char* observedKeys[] = {SelectedToolKey, SelectedWidthKey, SelectedShapeKey,
                                        exportFormatKey};

} // namespace

// Keeps the tokens of both kinds of registration together. The callbacks behind them capture the
// delegate itself, so the delegate has to outlive the registrations.
struct Quillray3AppDelegate::ToolStateObservers {
    std::vector<platform::UserDefaults::ObserverToken> defaults;
    platform::ObserverToken colorPanel;
};

// ---- Defaults and accessors ----------------------------------------------------------------

void Quillray3AppDelegate::setupUserDefaults()
{
    platform::UserDefaults& defaults = userDefaults();

    // The dictionary covers tool, width, shape, stroke colour and picture folder. exportFormatKey
    // is observed below but gets no registered value here.
    const auto values = registeredToolDefaults(QDir::homePath().toStdString(),
                                               platform::PropertyList(colorData(platform::Color::blue())));
    defaults.registerDefaults(values);
    // The same dictionary serves twice, as the registered defaults and as the initial values that
    // setToDefault goes back to, so the two cannot drift apart.
    defaults.setInitialValues(values);

    toolStateObservers_ = std::make_shared<ToolStateObservers>();
    // The stroke colour key is not in observedKeys. Code that writes a colour must therefore do
    // its own follow-up work, as colorDidChange does.
    for (const char* key : observedKeys) {
        toolStateObservers_->defaults.push_back(defaults.observe(key, [this](const std::string& changed) {
            platform::runGuarded("defaults change", [&] { observeValueForKeyPath(changed); });
        }));
    }
    toolStateObservers_->colorPanel = notificationCenter().addObserver(
        platform::ColorPanel::kColorDidChangeNotification, nullptr,
        [this](const platform::Notification& n) {
            platform::runGuarded("colour change", [&] { colorDidChange(n); });
        });
}

int Quillray3AppDelegate::currentTool() const
{
    return clampedInt(userDefaults().integer(SelectedToolKey));
}

int Quillray3AppDelegate::currentShape() const
{
    return clampedInt(userDefaults().integer(SelectedShapeKey));
}

float Quillray3AppDelegate::currentStrokePenWidth() const
{
    // usablePenWidth is handed over as the test for the stored number: it accepts finite widths
    // above 0 and up to widestPenWidth.
    return static_cast<float>(userDefaults().checkedReal(SelectedWidthKey, usablePenWidth));
}

float Quillray3AppDelegate::currentMarkPerWidth() const
{
    // The marker has no width key of its own. Choosing it writes markerWidth under the pen's key,
    // and lastPenWidth remembers what was there before.
    return currentStrokePenWidth();
}

std::optional<platform::Color> Quillray3AppDelegate::currentPenColor() const
{
    platform::UserDefaults& defaults = userDefaults();
    // No stored value gives no colour at all, while a stored value that cannot be read as a colour
    // falls through to blue. Callers must handle the empty result.
    if (defaults.object(SelectedStrokeColorKey).isNull())
        return std::nullopt;
    if (auto color = colorForKey(defaults, SelectedStrokeColorKey))
        return color;
    // A stored value that is no colour (an edited defaults file): draw in the registered blue.
    return platform::Color::blue();
}

float Quillray3AppDelegate::currentEraserWidth() const
{
    // The eraser follows the pen width through eraserDiameter: a width of 6 gives 24, and a width
    // of 20 gives 55.
    return static_cast<float>(eraserDiameter(currentStrokePenWidth()));
}

// ---- Observation -----------------------------------------------------------------------------

void Quillray3AppDelegate::observeValueForKeyPath(const std::string& keyPath)
{
    // Both "values.<key>" and the bare key are accepted; the prefix removed is seven characters
    // long. The view points into keyPath, so it must not be kept beyond this call.
    std::string_view key = keyPath;
    if (key.starts_with("values."))
        key.remove_prefix(7);

    // These steps run for each observed key, before the key is looked at: a selection made under
    // the old settings does not survive a change. The cursor removed here is put back by
    // refreshCursor at the end.
    clearCursor();
    if (canvasEditor)
        canvasEditor->unselectAllGraphics();

    platform::UserDefaults& defaults = userDefaults();
    if (key == SelectedToolKey) {
        // The keyboard stays with the window beneath whatever the tool (the page keys go
        // there); the edit keys reach the program through updateEditKeys.
        showSubwindows(false);
        updateWindowStatus();
        refreshColorButton();
        const int tool = currentTool();
        switch (tool) {
        case mouseToolId:
            changeToMouseIcon();
            break;
        case redPenToolId:
        case greenPenToolId:
        case bluePenToolId:
            // Only the marker fills lastPenWidth. With a width of 4, choosing the marker saves 4
            // and stores markerWidth; choosing a pen then stores 4 again. Going from the marker to
            // the shape or eraser tool leaves the marker's width in force and the saved one
            // waiting.
            if (lastPenWidth) {
                // The width is copied out first because reset empties the optional. The write that
                // follows is to an observed key, so by then lastPenWidth is already settled.
                const float width = *lastPenWidth;
                lastPenWidth.reset();
                defaults.set(SelectedWidthKey, platform::PropertyList(static_cast<double>(width)));
            }
            // penColorForTool has a colour for each of the three ids that reach this line, so the
            // optional can be dereferenced. The write replaces a colour picked by hand for an
            // earlier tool.
            setColorForKey(defaults, *penColorForTool(tool), SelectedStrokeColorKey);
            if (tool == redPenToolId)
                changeToRedIcon();
            else if (tool == greenPenToolId)
                changeToGreenIcon();
            else
                changeToBlueIcon();
            break;
        case markerToolId:
            // This must come before the width is overwritten below. If a width is already saved it
            // is kept, because the current one may by then be the marker's own and saving it would
            // lose the pen's.
            if (!lastPenWidth)
                lastPenWidth = currentStrokePenWidth();
            setColorForKey(defaults, markerColor(), SelectedStrokeColorKey);
            defaults.set(SelectedWidthKey, platform::PropertyList(static_cast<double>(markerWidth)));
            changeToMarkerIcon();
            break;
        case shapeToolId:
            changeToShapeIcon();
            break;
        case eraserToolId:
            changeToEraserIcon();
            break;
        case selectToolId:
            changeToSelectIcon();
            break;
        // An unknown tool id leaves the status picture, the colour and the width as they were.
        default:
            break;
        }
        if (canvasEditor)
            canvasEditor->resetCursorRects();
    } else if (key == SelectedWidthKey) {
        refreshColorButton();
        // Choosing a width ends the choice, so both the width panel and the colour panel are put
        // away. The width panel is touched only if made() returns one.
        if (UWPanel* panel = widthPanel.made())
            windowStack().orderOut(*panel);
        platform::ColorPanel::shared().orderOut();
        if (canvasEditor)
            canvasEditor->resetCursorRects();
    } else if (key == exportFormatKey) {
        syncExportFormat();
    }
    // A changed shape has no branch above, so it gets just the shared steps: selection dropped,
    // button title and cursor redone.
    refreshColorButton();
    // The cursor of the tool shows at once, not only from the next press.
    refreshCursor();
}

void Quillray3AppDelegate::colorDidChange(const platform::Notification&)
{
    // The colour is read from the shared panel; the notification's own content is not used.
    const platform::Color picked = platform::ColorPanel::shared().color();
    // With the marker active the picked colour gets the marker's alpha, so a pick cannot make the
    // marker opaque. Other tools keep the colour exactly as picked.
    setColorForKey(userDefaults(), pickedStrokeColor(picked, currentTool()), SelectedStrokeColorKey);
    if (UWPanel* panel = widthPanel.made())
        windowStack().orderOut(*panel);
    platform::ColorPanel::shared().orderOut();
    if (canvasEditor)
        canvasEditor->resetCursorRects();
}

void Quillray3AppDelegate::colorWellClick(QObject*)
{
    clearCursor();
    if (canvasEditor)
        canvasEditor->unselectAllGraphics();
    // A panel already on screen is left alone; going on would set its colour back to the stored
    // one while the user is choosing.
    if (platform::ColorPanel::shared().isVisible())
        return;
    orderFrontColorPanel();
}

void Quillray3AppDelegate::orderFrontColorPanel()
{
    // The panel opens showing the colour of the tool it is for, the pen's.
    platform::ColorPanel& panel = platform::ColorPanel::shared();
    // Without a stored colour the panel opens with the colour it already had.
    if (const auto color = currentPenColor())
        panel.setColor(*color);
    panel.orderFront();
}

void Quillray3AppDelegate::setToDefault(QObject*)
{
    userDefaults().revertToInitialValues();
}

void Quillray3AppDelegate::refreshColorButton()
{
    // Stays null if the button for the current panel and board mode has not been set, and the
    // refresh is then skipped.
    QAbstractButton* button = nullptr;
    switch (widthButtonFor(isRLTBpanelMode, isWhiteBoardMode)) {
    case WidthButton::whiteTopBroadColorButton:
        button = whiteTopBroadColorButton;
        break;
    case WidthButton::colorTopButton:
        button = colorTopButton;
        break;
    case WidthButton::whiteBroadColorButton:
        button = whiteBroadColorButton;
        break;
    case WidthButton::colorButton:
        button = colorButton;
        break;
    }
    if (!button)
        return;
    // The title has to be set before its colour: setTextColor ignores an empty title and ties the
    // colour to the text it finds, so the other order would leave the new title without a colour.
    button->setText(QString::fromStdString(widthButtonTitle(currentStrokePenWidth())));
    setTextColor(*button, platform::Color::white());
}

// ---- Cursors -------------------------------------------------------------------------------

namespace {

QPixmap namedPicture(const platform::Bundle& bundle, const std::string& name)
{
    const std::string path = bundle.pathForResource(name, "png");
    const QPixmap pixmap = QPixmap::fromImage(platform::readPictureFile(path));
    // A missing picture is logged and returned as a null pixmap, so each caller decides what to do
    // without it.
    if (pixmap.isNull())
        platform::log::warning("picture \"" + name + "\" is missing from the resources");
    return pixmap;
}

QCursor pictureCursor(const platform::Bundle& bundle, const CursorPicture& picture)
{
    const QPixmap pixmap = namedPicture(bundle, picture.imageName);
    // Without its picture a tool gets the plain arrow, so currentCursor still holds a cursor that
    // clearCursor can take off again.
    if (pixmap.isNull())
        return QCursor(Qt::ArrowCursor);
    // Hot spots are floats but QCursor takes whole pixels. For an eraser at width 6 the hot spot
    // is (25, 25).
    return QCursor(pixmap, static_cast<int>(std::floor(picture.hotSpot.x)),
                   static_cast<int>(std::floor(picture.hotSpot.y)));
}

} // namespace

QWidget* Quillray3AppDelegate::cursorWindow() const
{
    // Setting and unsetting the cursor both find their widget here. If window changed between the
    // two, the cursor would stay behind on the widget that had it.
    if (window)
        return window;
    return canvasEditor;
}

void Quillray3AppDelegate::refreshCursor()
{
    // The old cursor goes first, so a tool of kind None can simply return and leave none behind.
    clearCursor();
    const ToolCursor cursor = toolCursor(currentTool(), currentStrokePenWidth());
    switch (cursor.kind) {
    case ToolCursor::Kind::None:
        return;
    case ToolCursor::Kind::Crosshair:
        currentCursor = QCursor(Qt::CrossCursor);
        break;
    case ToolCursor::Kind::Picture:
        currentCursor = pictureCursor(bundle(), cursor.picture);
        break;
    }
    // The tool's cursor is the overlay's: the editor shows it wherever no cursor rectangle of
    // a handle holds one of its own.
    if (QWidget* target = cursorWindow())
        target->setCursor(*currentCursor);
}

void Quillray3AppDelegate::clearCursor()
{
    // An empty currentCursor means the delegate has set nothing, so a cursor that others gave the
    // widget is not removed.
    if (!currentCursor)
        return;
    currentCursor.reset();
    if (QWidget* target = cursorWindow())
        target->unsetCursor();
}

QImage Quillray3AppDelegate::imageForEraser() const
{
    // The image and offsetForEraserCursorImage both come from eraserCursorPicture at the current
    // width, which keeps picture and hot spot matched. The image is null if the picture is
    // missing.
    return namedPicture(bundle(), eraserCursorPicture(currentStrokePenWidth()).imageName).toImage();
}

platform::Point Quillray3AppDelegate::offsetForEraserCursorImage() const
{
    return eraserCursorPicture(currentStrokePenWidth()).hotSpot;
}

// ---- Status pictures -----------------------------------------------------------------------

void Quillray3AppDelegate::setStatusPicture(const std::string& name)
{
    // The name is recorded even while there is no status item to show it.
    statusPictureName = name;
    if (statusItem)
        statusItem->setIcon(QIcon(namedPicture(bundle(), name)));
}

// These names repeat those in statusPictureForTool, so a renamed picture has to change in both
// places. "status_select" also serves as the select tool's cursor.
void Quillray3AppDelegate::changeToMouseIcon() { setStatusPicture("status_mouse"); }
void Quillray3AppDelegate::changeToRedIcon() { setStatusPicture("status_red"); }
void Quillray3AppDelegate::changeToGreenIcon() { setStatusPicture("status_green"); }
void Quillray3AppDelegate::changeToBlueIcon() { setStatusPicture("status_blue"); }
void Quillray3AppDelegate::changeToMarkerIcon() { setStatusPicture("status_marker"); }
void Quillray3AppDelegate::changeToShapeIcon() { setStatusPicture("status_shape"); }
void Quillray3AppDelegate::changeToEraserIcon() { setStatusPicture("status_eraser"); }
void Quillray3AppDelegate::changeToSelectIcon() { setStatusPicture("status_select"); }

} // namespace quillray
