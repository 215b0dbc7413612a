/*
 * Builds the table of popup contents once and finds the row for a code in it. The first lookup
 * makes the rows through small helpers for texts and buttons; after that the table is constant and
 * shared by its callers. Nothing here draws or acts: a row only names texts, frames and effect
 * bits for the code that shows the popup. A code that no row covers gets an empty row, not an
 * error.
 */
#include "setup/app/PopupTable.h"

#include "setup/app/SetupTexts.h"

#include <algorithm>

namespace tessivane::popup {

namespace {

using platform::makeRect;

// A Text only views its characters, so pass a literal or another string that lives as long as the
// table; a temporary would leave the row dangling.
Text key(std::string_view k) { return Text{k, false}; }
Text asIs(std::string_view k) { return Text{k, true}; }

// An argument left out stays empty in the row, which stands for the reset title or frame.
Button shown(Text title = {}, std::optional<platform::Rect> frame = std::nullopt, double size = 14)
{
    Button b;
    b.shown = true;
    b.title = title;
    b.frame = frame;
    b.size = size;
    return b;
}

Button startImageButton(platform::Rect frame)
{
    Button b = shown({}, frame);
    // Marks the button as picture only; the empty title alone would mean the reset "OK".
    b.startImage = true;
    return b;
}

std::vector<Row> makeRows()
{
    // Spans x 174 to 294 and so would cover the reset Cancel at 240: use it only in rows that show
    // no Cancel.
    const auto wideOk = makeRect(174, 6, 120, 40);
    const auto rightButton = makeRect(350, 3, 72, 30);
    // Ends at x 230, 10 short of the reset Cancel at 240, so the two fit side by side.
    const auto choiceOk = makeRect(110, 10, 120, 30);
    std::vector<Row> r;
    // Takes the row by value, so a block can add a row, change a field and add it again without
    // altering the first copy. Both ends of the code range are included.
    auto add = [&r](int first, int last, Row row) {
        row.first = first;
        row.last = last;
        r.push_back(row);
    };

    add(0, 0, Row{});
    {
        Row row;
        row.text2Shown = true;
        row.text2Frame = makeRect(88, 80, 460, 20);
        row.text2Format = Format::UnsupportedResolution;
        row.cancel = shown(key(texts::Cancel));
        add(1, 1, row);
    }
    {
        Row row;
        row.text1Shown = row.text2Shown = true;
        row.text1 = key(texts::ResolutionChanged);
        row.text2Frame = makeRect(0, 80, 460, 20);
        row.text2Format = Format::ResolutionChange;
        row.ok = shown(key(texts::OK));
        row.cancel = shown(key(texts::Cancel));
        add(2, 2, row);
    }
    {
        Row row;
        row.text1Shown = row.text2Shown = true;
        // From the reset text 1 at y 68 this puts text 2 at y 43, so no frame is given for it.
        row.text2Below = true;
        row.text1 = key(texts::ReduceAmbientLight);
        row.text2 = key(texts::KeepLensStillTouchArea);
        row.ok = startImageButton(wideOk);
        add(3, 4, row);
    }
    {
        Row row;
        row.text1Shown = true;
        row.text1 = key(texts::AutoCorrectionFailed);
        row.ok = shown(key(texts::OK), rightButton);
        add(5, 6, row);
    }
    {
        Row row;
        row.text1Shown = true;
        row.text1 = key(texts::InstallationMode);
        row.ok = shown(key(texts::OK));
        row.cancel = shown(key(texts::Cancel));
        add(7, 7, row);
    }
    {
        Row row;
        row.text1Shown = true;
        row.text1 = key(texts::AutoCorrectionFailed);
        row.ok = shown(key(texts::Manual), choiceOk);
        row.cancel = shown(key(texts::Cancel));
        add(8, 8, row);
    }
    {
        Row row;
        row.text1Shown = true;
        row.text1 = key(texts::AutoTouchAreaFailed);
        row.ok = shown(key(texts::Auto), choiceOk);
        row.cancel = shown(key(texts::Manual));
        add(9, 9, row);
    }
    {
        Row row;
        row.text1Shown = row.text2Shown = true;
        row.text2Below = true;
        row.text1 = key(texts::ReduceAmbientLight);
        row.text2 = key(texts::KeepLensStillCalibration);
        row.ok = shown(key(texts::OK), wideOk, 16);
        add(10, 11, row);
    }
    {
        // The only button is Cancel, dressed as OK.
        Row row;
        row.text1Shown = true;
        row.text1 = key(texts::ProcessCompleted);
        row.icon = "ins-ico-done";
        row.cancel = shown(key(texts::OK), rightButton);
        // Without this the button would keep the reset Cancel picture under its OK title.
        row.cancel.image = "btn-ok-n";
        row.effects = MinimiseFirst | StoreStartModeIdle;
        add(21, 21, row);
        // Code 22 differs from 21 only here: an empty icon brings back the warning picture.
        row.icon = {};
        add(22, 22, row);
    }
    {
        Row row;
        row.text1Shown = true;
        row.text1 = key(texts::TouchTheTargets);
        row.ok = shown(key(texts::Manual), choiceOk);
        row.cancel = shown(key(texts::Cancel));
        row.effects = MinimiseFirst;
        add(23, 23, row);
        row.text1 = key(texts::AmbientLightDetectionFailed);
        add(24, 24, row);
    }
    {
        Row row;
        row.text1Shown = true;
        row.text1 = asIs("");
        row.cancel = shown(key(texts::Cancel), rightButton);
        add(101, 101, row);
    }
    {
        Row row;
        row.text1Shown = true;
        row.text1 = asIs("Read Error [Gain Table Operation Features] ");
        row.ok = shown(key(texts::OK), rightButton);
        row.effects = PhotoModeOffFirst;
        add(102, 102, row);
    }
    {
        Row row;
        row.text1Shown = true;
        row.text1 = asIs("Please re-plug Light Curtain Touch USB Driver. ");
        add(103, 103, row);
    }
    {
        // A gain table without gains was kept from the device; its only button closes.
        Row row;
        row.text1Shown = true;
        row.text1 = key("Gain table not uploaded: its table file is missing, unreadable or empty. The device keeps its table.");
        row.cancel = shown(key(texts::OK), rightButton);
        row.cancel.image = "btn-ok-n";
        add(106, 106, row);
    }
    {
        // A write the device did not take whole; its only button closes.
        Row row;
        row.text1Shown = true;
        row.text1 = key("Not written: the device did not answer while it was written to. It keeps its last settings; please try again.");
        row.cancel = shown(key(texts::OK), rightButton);
        row.cancel.image = "btn-ok-n";
        add(107, 107, row);
    }
    {
        // A write whose replies could not be read: whether the device took it is not known.
        Row row;
        row.text1Shown = true;
        row.text1 = key(texts::WriteOutcomeUnknown);
        row.cancel = shown(key(texts::OK), rightButton);
        row.cancel.image = "btn-ok-n";
        add(108, 108, row);
    }
    {
        Row row;
        row.text1Shown = true;
        row.text1 = key(texts::DisplayModeChanged);
        row.ok = shown(key(texts::OK), wideOk);
        row.effects = MinimiseAfter;
        add(105, 105, row);
    }
    {
        Row row;
        row.text1Shown = true;
        row.text1 = key(texts::Processing);
        row.effects = CountProcessing;
        add(201, 201, row);
    }
    {
        Row row;
        row.text1Shown = true;
        row.text1 = key(texts::ResolutionChanged);
        row.effects = CountResolution;
        add(202, 202, row);
    }
    {
        Row row;
        row.text1Shown = true;
        row.text1 = asIs("Capture Device is not set..");
        row.effects = CancelCamera | CountProcessing;
        add(301, 301, row);
    }
    {
        Row row;
        row.hardwareVariant = 1;
        row.text1Shown = true;
        // The top edge stays at 133 (68 + 65 in the reset layout, 28 + 105 here); the text gains
        // 40 downwards, over the place of the buttons, which this row does not show.
        row.text1Frame = makeRect(88, 28, 350, 105);
        // Text 1 is left without a key because LinkErrorText supplies it when the popup is shown.
        row.effects = LinkErrorText | CountProcessing | StopMonitor;
        add(302, 330, row);
    }
    return r;
}

} // namespace

const std::vector<Row>& rows()
{
    // Initialised once even if several threads call first, and never changed, so references to its
    // rows stay valid while the program runs.
    static const std::vector<Row> table = makeRows();
    return table;
}

// Takes the first row whose range and variant both fit. Code 310 finds the 302 to 330 row on
// variant 1 but the empty row on variant 3, and code 12 lies in no range at all. The ranges do not
// overlap, so the rows' order has no effect; a variant's own row for a code already covered would
// have to come before the general one.
const Row& rowFor(int code, int hardwareVariant)
{
    static const Row anyOther{};
    const auto& table = rows();
    const auto it = std::find_if(table.begin(), table.end(), [&](const Row& row) {
        return code >= row.first && code <= row.last &&
               (row.hardwareVariant < 0 || row.hardwareVariant == hardwareVariant);
    });
    return it == table.end() ? anyOther : *it;
}

} // namespace tessivane::popup
