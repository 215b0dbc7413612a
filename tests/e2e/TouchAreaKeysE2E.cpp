// The touch-area window's keys and point marks on a real desktop, with a simulated kit and a
// simulated camera; the program runs as shipped (runTessivane) with the test backends swapped
// in. A script in the program's own event loop, clicking and typing through XTest:
// - opens the touch-area window: the point buttons mark P1 once (lit and pressed), as the
//   editor does;
// - clicks into the viewer's exposure field: a digit typed goes to the field;
// - clicks the button of the third point: the keyboard is the editor's again, the button is
//   the one mark; the digit 1 then moves the mark (buttons and editor) to P1;
// - clicks into the field and presses Enter: the keyboard is the editor's;
// - clicks into the field, then on the window's background: the editor's again, and Escape
//   closes the window.
// With E2E_CAPTURES set to a folder, the point buttons are saved there as PNG files.
// Any failed check ends the program with a status other than 0.
#include "setup/app/TouchAreaWindows.h"
#include "setup/calibration/MaskEditorState.h"
#include "setup/calibration/MenuMaskView.h"

#include "tests/e2e/SimulatedKit.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

// Last: they bring in the X11 headers, whose macros clash with the names above.
#include "tests/e2e/XTestScript.h"
#include "tests/e2e/SetupWindows.h"

#include <X11/keysym.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using e2e::fail;

// The point buttons lit ("onpop") and pressed; a check fails when the two differ.
std::vector<int> marks(tessivane::TouchAreaWindows& window)
{
    std::vector<int> lit, pressed;
    for (int k = 1; k <= 8; ++k) {
        auto* cell = window.findChild<QPushButton*>(QString("P%1").arg(k));
        if (!cell)
            continue;
        if (cell->property("image").toString() == "onpop")
            lit.push_back(k);
        if (cell->isChecked())
            pressed.push_back(k);
    }
    if (lit != pressed)
        fail("the lit and the pressed point buttons differ");
    return lit;
}

void capture(tessivane::TouchAreaWindows& window, const char* name)
{
    const QString folder = qEnvironmentVariable("E2E_CAPTURES");
    QWidget* matrix = window.findChild<QWidget*>("Pnambur");
    if (folder.isEmpty() || !matrix)
        return;
    e2e::grabScreen(e2e::globalRect(*matrix).adjusted(-10, -10, 10, 10)).save(folder + "/" + name + ".png");
}

} // namespace

int main(int argc, char** argv)
{
    e2e::SetupRun setup({.camera = true});
    setup.cameras.add({.name = "Tessivane Camera",
                       .source = [](int w, int h) { return platform::testing::solidFrame(w, h, 128, 128, 128); },
                       .sizes = {}});

    e2e::Script script(20000);
    e2e::XTestMouse mouse;
    e2e::XTestKeyboard keys;
    std::shared_ptr<tessivane::QuillrayVQ3Controller> controller;
    tessivane::TouchAreaWindows* window = nullptr;
    QPointer<QLineEdit> field;
    const auto editor = [] { return static_cast<QWidget*>(tessivane::calib::maskEditorWindows().touchAreaEditorView.data()); };
    const auto editorHasTheKeys = [&] { return editor() && QApplication::focusWidget() == editor(); };
    const auto centreOf = [&](const char* outlet) {
        QWidget* c = window->findChild<QWidget*>(outlet);
        return c ? e2e::globalRect(*c).center() : QPoint();
    };
    // Clicks the point, and again every 2 s while done() is false.
    const auto clickUntil = [&](QElapsedTimer& clicked, const std::function<QPoint()>& at,
                                const std::function<bool()>& done) {
        if (done())
            return true;
        if (!clicked.isValid() || clicked.elapsed() > 2000) {
            mouse.click(at());
            clicked.start();
        }
        return false;
    };
    const auto fieldHasTheKeys = [&] { return field && QApplication::focusWidget() == field; };
    const auto intoTheField = [&](QElapsedTimer& clicked) {
        return clickUntil(clicked, [&] { return centreOf("Photo2Exposure"); }, fieldHasTheKeys);
    };

    script.add("the device is ready", [&] {
        controller = e2e::readyController();
        return controller != nullptr;
    });
    script.add("the touch-area window opens with P1 marked once", [&, opened = false]() mutable {
        if (!opened) {
            opened = true;
            if (controller->ReadtouchAndPen() == 1)
                controller->ManualTouchAreaAdjust();
            else
                controller->touchOpenImage(0, nullptr);
        }
        window = controller->touchAreaWindows();
        if (!window || !window->isVisible() || !editor())
            return false;
        field = window->findChild<QLineEdit*>("Photo2Exposure");
        QWidget* p1 = window->findChild<QWidget*>("P1");
        if (!field || !p1 || !p1->isVisible() || !e2e::drawnOnScreen(e2e::globalRect(*p1)))
            return false;
        if (marks(*window) != std::vector<int>{1}) {
            fail("the buttons do not mark P1 alone at the opening");
            return false;
        }
        capture(*window, "marks-at-opening");
        return tessivane::calib::selectedMaskPoint.load() == 1 && editorHasTheKeys();
    });
    script.add("a click into the exposure field gives it the digits", [&, clicked = QElapsedTimer(), typed = false]() mutable {
        if (!intoTheField(clicked))
            return false;
        if (!typed) {
            field->setText("4");
            keys.press(XK_5);
            typed = true;
        }
        return field->text() == "45" && tessivane::ui::selectedAreaPoint.load() == 1;
    });
    script.add("a click on the third point's button gives the keys back to the editor", [&, clicked = QElapsedTimer()]() mutable {
        return clickUntil(clicked, [&] { return centreOf("P3"); }, [&] {
            return editorHasTheKeys() && tessivane::ui::selectedAreaPoint.load() == 3 && marks(*window) == std::vector<int>{3};
        });
    });
    script.add("the digit 1 then marks P1, in the buttons and in the editor", [&, typed = false]() mutable {
        if (!typed) {
            keys.press(XK_1);
            typed = true;
        }
        if (tessivane::ui::selectedAreaPoint.load() != 1 || tessivane::calib::selectedMaskPoint.load() != 1)
            return false;
        if (marks(*window) != std::vector<int>{1}) {
            fail("the buttons do not follow the digit");
            return false;
        }
        capture(*window, "marks-after-digit");
        return true;
    });
    script.add("a click into the field again", [&, clicked = QElapsedTimer()]() mutable { return intoTheField(clicked); });
    script.add("Enter in the field gives the keys back to the editor", [&, typed = false]() mutable {
        if (!typed) {
            keys.press(XK_Return);
            typed = true;
        }
        return editorHasTheKeys();
    });
    script.add("a click into the field once more", [&, clicked = QElapsedTimer()]() mutable { return intoTheField(clicked); });
    script.add("a click on the window's background gives the keys back to the editor", [&, clicked = QElapsedTimer()]() mutable {
        return clickUntil(clicked, [&] { return window->mapToGlobal(QPoint(20, 20)); }, editorHasTheKeys);
    });
    script.add("Escape then closes the window", [&, pressed = QElapsedTimer()]() mutable {
        return e2e::pressEscapeUntil(keys, pressed, [&] { return !window->isVisible(); });
    });
    script.add("the program ends", [&] {
        controller.reset();
        window = nullptr;
        QCoreApplication::exit(0);
        return true;
    });

    const int status = setup.run(argc, argv, [&] { script.start(); });
    controller.reset();
    return status;
}
