#pragma once
// The editor's keys: each presses a name of the main window's routing table, so a key does
// what its button does and nothing where the button would be refused or is disabled.

#include <QKeySequence>
#include <QString>

#include <span>

namespace vt::ui {

struct KeyBinding {
    QKeyCombination key;
    const char* command;  // a name of the routing table
    // The control whose enabled state the key follows; the key does nothing while it is off.
    const char* followsControl;
    // True for keys that only act on the editor page (the drop page has no audio to act on).
    bool editorPageOnly;
    // True for keys that repeat while held (the arrows); the others act once per press.
    bool autoRepeat = false;
};

std::span<const KeyBinding> KeyBindings();

// `tip` followed by the first key bound to `command`, e.g. "剪切 (Ctrl+X)"; `tip` alone
// when no key is bound to it.
QString WithKey(const QString& tip, const char* command);
// The first key bound to `command` as the user reads it, or empty.
QString KeyTextOf(const char* command);

}  // namespace vt::ui
