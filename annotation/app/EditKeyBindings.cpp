/*
 * Turns key chords into edit commands by a linear search of one constant table, which also
 * supplies the chord list for the key grab, so the grabbed and the understood keys cannot differ.
 */
#include "annotation/app/EditKeyBindings.h"

namespace quillray {

namespace {

constexpr Qt::KeyboardModifiers ctrl{Qt::ControlModifier};
constexpr Qt::KeyboardModifiers ctrlShift{Qt::ControlModifier | Qt::ShiftModifier};

// One command may have several rows, as Redo and Delete do, but a chord needs one row only: the
// search stops at the first match.
constexpr EditKeyBinding bindings[] = {
    {{Qt::Key_Z, ctrl}, EditKeyCommand::Undo},
    {{Qt::Key_Z, ctrlShift}, EditKeyCommand::Redo},
    {{Qt::Key_Y, ctrl}, EditKeyCommand::Redo},
    {{Qt::Key_Delete, {}}, EditKeyCommand::Delete},
    {{Qt::Key_Backspace, {}}, EditKeyCommand::Delete},
    {{Qt::Key_C, ctrl}, EditKeyCommand::Copy},
    {{Qt::Key_X, ctrl}, EditKeyCommand::Cut},
    {{Qt::Key_V, ctrl}, EditKeyCommand::Paste},
    {{Qt::Key_D, ctrl}, EditKeyCommand::Duplicate},
};

} // namespace

std::span<const EditKeyBinding> editKeyBindings()
{
    return bindings;
}

std::vector<platform::KeyChord> editKeyChords()
{
    std::vector<platform::KeyChord> chords;
    for (const EditKeyBinding& binding : bindings)
        chords.push_back(binding.chord);
    return chords;
}

std::optional<EditKeyCommand> editKeyCommandFor(const platform::KeyChord& chord)
{
    for (const EditKeyBinding& binding : bindings)
        if (binding.chord == chord)
            return binding.command;
    return std::nullopt;
}

} // namespace quillray
