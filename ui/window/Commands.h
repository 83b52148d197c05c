#pragma once
// The main window's commands, each declared once: its id, its button in the layout, when it is
// refused, its handler, its keys, when its button is shown off, its label and its tip. The
// window runs every button press, key and call by id through this table, and takes from it
// the buttons' labels, their tips with the key ("剪切 (Ctrl+X)") and the key that assistive
// technology leaves out of the name.

#include <QKeyCombination>
#include <QString>

#include <array>
#include <span>
#include <string_view>

namespace vt::ui {

class CMainDlg;

// The session's states in which a command does nothing.
enum CommandGuard : unsigned {
    kWhileExporting = 1u << 0,
    kWhilePlaying = 1u << 1,
    kWhileImporting = 1u << 2,
    kWithoutFile = 1u << 3,
    kWhileInserting = 1u << 4,
    kWhileEditing = 1u << 5,
};
// An export, playback, an insertion or an edit holds the session.
inline constexpr unsigned kWhileBusy = kWhileExporting | kWhilePlaying | kWhileInserting | kWhileEditing;

// Why the window shows a command's button off: the insertion of a file runs, playback runs,
// no file is open. The editor page's two button groups are off with the first two as well.
enum CommandHold : unsigned {
    kHeldByInsertion = 1u << 0,
    kHeldByPlayback = 1u << 1,
    kHeldWithoutFile = 1u << 2,
};

struct Command {
    // What tests and the window call it by ("export", "cursor_left").
    const char* id;
    // The layout's object name of its button; null for a command with keys only.
    const char* widget = nullptr;
    // CommandGuard bits: the command does nothing in any of these states.
    unsigned refusedWhile = 0;
    void (CMainDlg::*handler)() = nullptr;
    // Its keys, the first named in the tip; unset ones stay Qt::Key_unknown.
    std::array<QKeyCombination, 2> keys{};
    // True for keys that repeat while held (the arrows); the others act once per press.
    bool autoRepeat = false;
    // True for keys that only act on the editor page (the drop page has no audio to act on).
    bool editorPageOnly = true;
    // The command whose button's enabled state the keys follow; null: its own button. A key
    // does nothing while that button is off.
    const char* enabledWith = nullptr;
    // CommandHold bits: the button is off while any of them holds.
    unsigned heldBy = 0;
    // Texts constants: the button's label, and its tip (the label when null).
    const char* label = nullptr;
    const char* tip = nullptr;
    // A command without a button of its own named on a further line of this one's tip.
    const char* alsoNames = nullptr;
};

// Every command, in the order the window installs them.
std::span<const Command> Commands();
// The command with `id`, or null.
const Command* FindCommand(std::string_view id);
// The command whose button `command`'s keys follow (itself when it has a button).
const Command& EnabledWith(const Command& command);

// The first key of `command` as the user reads it, or empty.
QString KeyText(const Command& command);
// `tip` followed by the first key of `command`, e.g. "剪切 (Ctrl+X)"; `tip` alone when it has
// no key.
QString WithKey(const QString& tip, const Command& command);
// The tip `command`'s button shows: its tip or label with its key, and the line of the
// command it also names.
QString TipOf(const Command& command);

}  // namespace vt::ui
