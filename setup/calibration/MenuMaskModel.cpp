/*
 * Turns presses, drags and keys into edits of the touch-area points or into lists of actions,
 * leaving painting and device calls to its caller. A draw with the outline visible has to come
 * first, because it stores the device figures that choose between four and eight points and the
 * box size the hit test uses. A press then picks and moves a point, drags carry it until the
 * pointer leaves the area, and the release commits it or puts the backup back. The flags are
 * program-wide atomics, while the point tables are handed in with each call.
 */
#include "setup/calibration/MenuMaskModel.h"

#include "setup/calibration/MaskEditorState.h"
#include "setup/calibration/TouchAreaState.h"
#include "setup/device/EditionConfig.h"
#include "setup/device/LinkState.h"

#include <array>
#include <atomic>

namespace tessivane::calib {

namespace {

// Numbers count from 1, and the first box containing the press wins. Where boxes overlap, an
// odd-numbered point therefore beats an even one.
constexpr std::array<int, 4> kFourOrder{1, 3, 5, 7};
constexpr std::array<int, 8> kEightOrder{1, 3, 5, 7, 2, 4, 6, 8};

// The points as the editor edits them: the editor only runs on y-up points.
PointSet<EditorPtUp>& editorPoints(TouchAreaPoints& points)
{
    // A table holding another kind of point is replaced by a fresh set, which discards its
    // contents. The const overload answers null instead and changes nothing.
    if (!std::holds_alternative<PointSet<EditorPtUp>>(points))
        points = PointSet<EditorPtUp>{};
    return std::get<PointSet<EditorPtUp>>(points);
}
const PointSet<EditorPtUp>* editorPoints(const TouchAreaPoints& points)
{
    return std::get_if<PointSet<EditorPtUp>>(&points);
}

// The point is the centre: (50, 40) with a 30 by 30 box gives the corner (35, 25).
MaskBox boxAround(EditorPtUp p, double w, double h) { return {p.x - w / 2, p.y - h / 2, w, h}; }

// One axis of a press on a point: inside the area the point moves to `to` and keeps its old
// value in `backup`; outside it stays and `out` records that the drag left the area.
void pressAxis(bool inside, double to, double& point, double& backup, std::atomic<double>& out)
{
    // The axes are judged separately, so a press outside in y only still moves x. The raised flag
    // then blocks dragging, and the release takes both values from the backup.
    if (inside) {
        backup = point;
        point = to;
        out = 0.0;
    } else {
        out = 1.0;
    }
}

} // namespace

bool MenuMaskModel::fourPoint() const
{
    // With a limit of 1300, product 1290 has eight points as variant 2 but four as variant 4.
    return pidvalue_ < 1280 || pidvalue_ > pidRangeLimit_ || (hardwareVariant_ >= 3 && hardwareVariant_ <= 5);
}

std::optional<MaskDrawing> MenuMaskModel::draw(const MaskDevice& device, const TouchAreaTables& tables)
{
    if (maskOutlineVisible.load() != 1)
        return std::nullopt;
    pidvalue_ = device.productId;
    pidRangeLimit_ = device.pidRangeLimit;
    hardwareVariant_ = device.hardwareVariant;
    const bool four = fourPoint();
    const int selected = selectedMaskPoint.load();
    // Four-point devices count the selection 1 to 4 but store those points under odd numbers, so
    // selection 3 is point 5. This overwrites the point a press chose: a repaint during a drag
    // continues with selectedMaskPoint.
    if (four)
        mousNumbercont_ = selected == 1 ? 1 : selected == 2 ? 3 : selected == 3 ? 5 : 7;
    else
        mousNumbercont_ = selected;
    // A scale of 2 gives boxes 30 units wide.
    vonW_ = 15.0 * static_cast<double>(device.rx);
    vonH_ = 15.0 * static_cast<double>(device.ry);

    MaskDrawing d;
    const PointSet<EditorPtUp> none{};
    const auto* found = editorPoints(tables.touchAreaPoints);
    const PointSet<EditorPtUp>& p = found ? *found : none;
    auto at = [&](int k) { return p[static_cast<std::size_t>(k - 1)]; };
    const std::vector<int> inUse = four ? std::vector<int>{1, 3, 5, 7} : std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8};
    for (int k : inUse)
        d.outline.push_back(at(k));
    d.outline.push_back(at(1));
    d.outlineRed = maskDragOutX.load() != 0 || maskDragOutY.load() != 0;
    for (int k : inUse)
        d.hitBoxes.push_back(boxAround(at(k), vonW_, vonH_));
    // An eight-point selection outside 1 to 7 shows point 8, which keeps the lookup in range. The
    // current point keeps the raw value, and the mouse methods check it themselves.
    int shown;
    if (four)
        shown = selected == 1 ? 1 : selected == 2 ? 3 : selected == 3 ? 5 : 7;
    else
        shown = selected >= 1 && selected <= 7 ? selected : 8;
    d.selected = boxAround(at(shown), vonW_, vonH_);
    return d;
}

bool MenuMaskModel::insideX(double x, const TouchAreaTables& t) const
{
    // Both bounds are exclusive: with a margin of 2 and a width of 100, x = 2 and x = 98 already
    // count as outside.
    return maskDragMargin < x && x < t.maskEditorWidth - maskDragMargin;
}
bool MenuMaskModel::insideY(double y, const TouchAreaTables& t) const
{
    return y < t.maskEditorHeight - maskDragMargin && y > maskDragMargin;
}

std::optional<int> MenuMaskModel::mouseDown(EditorPtUp at, TouchAreaTables& tables)
{
    auto& p = editorPoints(tables.touchAreaPoints);
    auto& backup = editorPoints(tables.touchAreaBackup);
    std::optional<int> hit;
    // While a drag is marked active the hit test is skipped and the current point stays. A press
    // that misses the boxes also keeps it, so that point jumps to the pointer.
    if (link::points.maskDragActive.load() == 0) {
        auto test = [&](int k) {
            const EditorPtUp q = p[static_cast<std::size_t>(k - 1)];
            return q.x - vonW_ / 2 < at.x && at.x < q.x + vonW_ / 2 && q.y - vonH_ / 2 < at.y && at.y < q.y + vonH_ / 2;
        };
        if (fourPoint()) {
            for (int k : kFourOrder)
                if (!hit && test(k))
                    hit = k;
        } else {
            for (int k : kEightOrder)
                if (!hit && test(k))
                    hit = k;
        }
        if (hit)
            mousNumbercont_ = *hit;
    }
    // Raised before the points change, because the points thread reads it. The caller has to lower
    // it after the release.
    link::points.maskDragActive = 1;
    if (mousNumbercont_ < 1 || mousNumbercont_ > kTouchAreaPointCount)
        return hit;
    const auto n = static_cast<std::size_t>(mousNumbercont_ - 1);
    pressAxis(insideX(at.x, tables), at.x, p[n].x, backup[n].x, maskDragOutX);
    pressAxis(insideY(at.y, tables), at.y, p[n].y, backup[n].y, maskDragOutY);
    return hit;
}

void MenuMaskModel::mouseDragged(EditorPtUp at, TouchAreaTables& tables)
{
    if (mousNumbercont_ < 1 || mousNumbercont_ > kTouchAreaPointCount)
        return;
    auto& p = editorPoints(tables.touchAreaPoints);
    const auto n = static_cast<std::size_t>(mousNumbercont_ - 1);
    // Leaving on one axis raises both flags, so coming back inside doesn't resume the drag. The
    // point stays frozen until the release.
    if (insideX(at.x, tables) && insideY(at.y, tables) && maskDragOutX.load() == 0 && maskDragOutY.load() == 0) {
        p[n] = at;
    } else {
        maskDragOutX = 1.0;
        maskDragOutY = 1.0;
    }
}

void MenuMaskModel::mouseUp(TouchAreaTables& tables)
{
    auto& p = editorPoints(tables.touchAreaPoints);
    auto& backup = editorPoints(tables.touchAreaBackup);
    for (int k = 1; k <= kTouchAreaPointCount; ++k) {
        const auto i = static_cast<std::size_t>(k - 1);
        // A point at x = 40 pressed at 45 and then dragged out returns to 40, the value saved by
        // the press. The points not being restored become the new backup.
        if (k == mousNumbercont_ && (maskDragOutX.load() == 1 || maskDragOutY.load() == 1)) {
            p[i] = backup[i];
            maskDragOutX = 0.0;
            maskDragOutY = 0.0;
        } else {
            backup[i] = p[i];
        }
    }
}

std::vector<MaskKeyAction> MenuMaskModel::keyDown(MaskKey key, int digit)
{
    std::vector<MaskKeyAction> actions;
    switch (key) {
    case MaskKey::Escape: actions.push_back({MaskKeyAction::CloseEditor}); break;
    case MaskKey::Return: actions.push_back({MaskKeyAction::Keywork, 36}); break;
    case MaskKey::F2: actions.push_back({MaskKeyAction::Keywork, 120}); break;
    case MaskKey::Digit:
        if (digit >= 1 && digit <= 8) {
            int n = digit;
            // Here digits 2, 3 and 4 mean points 3, 5 and 7, while 5 to 8 pass unchanged.
            if (!isNewGeneration(pidvalue_, pidRangeLimit_) && digit >= 2 && digit <= 4)
                n = 2 * digit - 1;
            actions.push_back({MaskKeyAction::PointNumber, n});
        }
        break;
    default: break;
    }

    // The prefix is handled after the key's own action, so an armed digit still selects its point.
    // Pressing the prefix again keeps it armed; another key disarms it, whether or not it
    // completes a command.
    if (maskPrefixArmed.load() == 0) {
        if (key == MaskKey::Section)
            maskPrefixArmed = 1;
        return actions;
    }
    if (key == MaskKey::Section)
        return actions;
    maskPrefixArmed = 0;
    if (key == MaskKey::O) {
        actions.push_back({MaskKeyAction::Keywork, 31});
        maskOutlineVisible = 1;
    } else if (key == MaskKey::R) {
        actions.push_back({MaskKeyAction::ResetSettings});
    }
    return actions;
}

MaskEditorWindows& maskEditorWindows()
{
    // One instance, made on first use. Its QPointers turn null when their widgets are destroyed.
    static MaskEditorWindows windows;
    return windows;
}

void resetMaskEditorState()
{
    maskOutlineVisible = 0;
    selectedMaskPoint = 1;
    maskPrefixArmed = 0;
    maskDragOutX = 0.0;
    maskDragOutY = 0.0;
    // This flag belongs to the link's state, but left raised it would make the next press skip the
    // hit test.
    link::points.maskDragActive = 0;
}

} // namespace tessivane::calib
