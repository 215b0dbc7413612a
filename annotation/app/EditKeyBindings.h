#pragma once
// The keys of the standard edit commands over the overlay: one table of chords and the
// command each stands for. The delegate hands the table's chords to the platform's key grab
// and runs the command of the chord pressed; a new command joins by a row here and a case in
// the delegate's runEditKeyCommand. While a text edit runs the grab is off: these keys are
// the text view's then.
#include "platform/desktop/GlobalShortcuts.h"

#include <optional>
#include <span>
#include <vector>

namespace quillray {

enum class EditKeyCommand {
    Undo,
    Redo,
    Delete, // the selection
    Copy,
    Cut,
    Paste,
    Duplicate,
};

struct EditKeyBinding {
    platform::KeyChord chord;
    EditKeyCommand command;
};

// Ctrl+Z undo; Ctrl+Shift+Z and Ctrl+Y redo; Delete and Backspace delete the selection;
// Ctrl+C copy, Ctrl+X cut, Ctrl+V paste and Ctrl+D duplicate.
std::span<const EditKeyBinding> editKeyBindings();
// Every chord of the table, in its order.
std::vector<platform::KeyChord> editKeyChords();
// The command of a chord; nullopt for a chord the table does not hold.
std::optional<EditKeyCommand> editKeyCommandFor(const platform::KeyChord& chord);

} // namespace quillray
