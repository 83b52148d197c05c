/*
 * Holds the fixed table that ties key combinations to command names, and turns a command's key
 * into text for tips. KeyBindings hands out the whole table, while WithKey asks KeyTextOf for a
 * command's key and joins it to a tip. Both text functions depend on the order of the rows,
 * because the first row of a command is the one they name.
 */
#include "ui/window/KeyBindings.h"

#include <cstring>

#include "ui/look/Texts.h"

namespace vt::ui {

namespace {

// A row gives the key, the command, the control it follows, whether it is limited to the editor
// page, and whether it repeats. Command and control differ where a key has no button of its own:
// Escape runs stop_play but follows btn_play. Of two keys for one command, the one to be named in
// tips comes first: btn_redo shows Ctrl+Shift+Z, not Ctrl+Y. Each modifier combination needs its
// own row, as the arrows show.
const KeyBinding kKeyBindings[] = {
    {Qt::Key_Space, "btn_play", "btn_play", true},
    {Qt::Key_Escape, "stop_play", "btn_play", true},
    {Qt::CTRL | Qt::Key_Z, "btn_undo", "btn_undo", true},
    {Qt::CTRL | Qt::SHIFT | Qt::Key_Z, "btn_redo", "btn_redo", true},
    {Qt::CTRL | Qt::Key_Y, "btn_redo", "btn_redo", true},
    {Qt::CTRL | Qt::Key_X, "btn_cut", "btn_cut", true},
    {Qt::CTRL | Qt::Key_C, "btn_copy", "btn_copy", true},
    {Qt::CTRL | Qt::Key_V, "btn_paste", "btn_paste", true},
    // Delete belongs with cut: it removes what a cut would, without the clipboard.
    {Qt::Key_Delete, "delete", "btn_cut", true},
    {Qt::CTRL | Qt::Key_A, "all_select", "all_select", true},
    {Qt::Key_Home, "cursor_start", "all_select", true},
    {Qt::Key_End, "cursor_end", "all_select", true},
    {Qt::CTRL | Qt::Key_Equal, "btn_track_big", "btn_track_big", true},
    {Qt::CTRL | Qt::Key_Minus, "btn_track_small", "btn_track_small", true},
    {Qt::CTRL | Qt::Key_O, "btn_addFile", "btn_addFile", false},
    {Qt::CTRL | Qt::Key_E, "btn_save", "btn_save", true},
    // The whole audio, and the selection, fill the view; named in the zoom buttons' tips.
    {Qt::CTRL | Qt::Key_0, "zoom_fit", "btn_track_small", true},
    {Qt::CTRL | Qt::Key_F, "zoom_selection", "btn_track_big", true},
    // The arrows move the cursor by one pixel's time (Ctrl: one second); with Shift they
    // extend the selection.
    {Qt::Key_Left, "cursor_left", "all_select", true, true},
    {Qt::Key_Right, "cursor_right", "all_select", true, true},
    {Qt::CTRL | Qt::Key_Left, "cursor_left_second", "all_select", true, true},
    {Qt::CTRL | Qt::Key_Right, "cursor_right_second", "all_select", true, true},
    {Qt::SHIFT | Qt::Key_Left, "extend_left", "all_select", true, true},
    {Qt::SHIFT | Qt::Key_Right, "extend_right", "all_select", true, true},
    {Qt::CTRL | Qt::SHIFT | Qt::Key_Left, "extend_left_second", "all_select", true, true},
    {Qt::CTRL | Qt::SHIFT | Qt::Key_Right, "extend_right_second", "all_select", true, true},
    // The commands that had only a button.
    {Qt::CTRL | Qt::Key_I, "btn_insert_audio", "btn_insert_audio", true},
    {Qt::CTRL | Qt::SHIFT | Qt::Key_I, "btn_fadein", "btn_fadein", true},
    {Qt::CTRL | Qt::SHIFT | Qt::Key_O, "btn_fadeout", "btn_fadeout", true},
    {Qt::CTRL | Qt::SHIFT | Qt::Key_D, "btn_truncsilent", "btn_truncsilent", true},
    {Qt::CTRL | Qt::Key_R, "btn_init", "btn_init", true},
    {Qt::CTRL | Qt::Key_W, "btn_clear", "btn_clear", true},
    {Qt::Key_L, "btn_loop", "btn_loop", true},
};

}  // namespace

// The span points into the static table, so it stays valid for the whole run and callers need no
// copy.
std::span<const KeyBinding> KeyBindings() { return kKeyBindings; }

// A linear search that stops at the first match. Names are compared by content, so any pointer to
// equal text will do, but command must not be null.
QString KeyTextOf(const char* command) {
    for (const KeyBinding& binding : kKeyBindings) {
        // NativeText gives the platform's own spelling of the key, so the result is for display,
        // not for comparing or storing.
        if (std::strcmp(binding.command, command) == 0) return QKeySequence(binding.key).toString(QKeySequence::NativeText);
    }
    return {};
}

QString WithKey(const QString& tip, const char* command) {
    const QString key = KeyTextOf(command);
    // Both values go into one arg call, so a percent sign and digit inside the tip are left as
    // they are instead of being taken for the key's place.
    return key.isEmpty() ? tip : text::T(text::kTipWithKey).arg(tip, key);
}

}  // namespace vt::ui
