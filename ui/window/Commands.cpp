/*
 * Holds the table of the window's commands and answers questions about its rows. A row ties an id
 * to a handler of the window and, where it has them, to a button, keys, texts and the conditions
 * that refuse or hold it. Rows refer to each other by id: `enabledWith` names the row whose state
 * a command shares, `alsoNames` one whose tip is added to its own. FindCommand resolves both kinds
 * of reference, for EnabledWith and for TipOf. The tip is put together from the row's text and its
 * first key, so a key changed in the table changes in the tip as well.
 */
#include "ui/window/Commands.h"

#include <QKeySequence>

#include "ui/look/Texts.h"
#include "ui/window/MainDlg.h"

namespace vt::ui {

// A friend of the window: the handlers are its private members.
std::span<const Command> Commands() {
    using W = CMainDlg;
    // Built on the first call and kept until the program ends. The initialisers must follow the
    // order in which Command declares its members, and a member left out keeps its default. Ids in
    // `enabledWith` and `alsoNames` are plain strings that the compiler does not check: after a
    // rename, a stale one makes EnabledWith fall back to the row itself and TipOf leave out the
    // second line. The first of several keys is the one shown in tips. The arguments of OnStepKey
    // are the direction, whether the step is a second, and whether the selection is extended:
    // cursor_left_second is <-1, true, false>.
    static const Command kCommands[] = {
        // The caption.
        {.id = "close", .widget = "btn_close", .handler = &W::OnCloseCommand, .tip = text::kTipClose},
        {.id = "minimize", .widget = "btn_min", .handler = &W::OnMinimize, .tip = text::kTipMinimize},
        {.id = "maximize", .widget = "btn_max", .refusedWhile = kWhileBusy, .handler = &W::OnMaximize,
         .tip = text::kTipMaximize},
        {.id = "restore", .widget = "btn_restore", .refusedWhile = kWhilePlaying, .handler = &W::OnRestore,
         .tip = text::kTipRestore},
        {.id = "menu", .widget = "btn_menu", .handler = &W::OnMenu, .tip = text::kTipMenu},
        // The toolbar. Opening a file closes the open one, which neither an export nor playback
        // allows.
        {.id = "open_file", .widget = "btn_addFile", .refusedWhile = kWhileBusy | kWhileImporting,
         .handler = &W::OnOpenFile, .keys = {Qt::CTRL | Qt::Key_O}, .editorPageOnly = false, .heldBy = kHeldByInsertion,
         .label = text::kLabelAddFile},
        {.id = "clear", .widget = "btn_clear", .refusedWhile = kWhileBusy, .handler = &W::OnClearCommand,
         .keys = {Qt::CTRL | Qt::Key_W}, .heldBy = kHeldByInsertion | kHeldByPlayback | kHeldWithoutFile,
         .label = text::kLabelClear, .tip = text::kTipClear},
        {.id = "choose_output_folder", .widget = "btn_addmulu", .handler = &W::OnChooseOutputFolder,
         .tip = text::kTipChooseOutputFolder},
        // A second export while one runs is refused.
        {.id = "export", .widget = "btn_save", .refusedWhile = kWhileBusy | kWithoutFile, .handler = &W::OnExport,
         .keys = {Qt::CTRL | Qt::Key_E}, .heldBy = kHeldByInsertion | kHeldByPlayback | kHeldWithoutFile,
         .label = text::kLabelExport},
        // The drop page.
        {.id = "open_file_on_drop_page", .widget = "btn_addFile1", .refusedWhile = kWhileBusy | kWhileImporting,
         .handler = &W::OnOpenFile, .tip = text::kTipOpenFileOnDropPage},
        // The editor page's history and view. Returning to the source works during playback
        // and an export; not while a job's thread drives the history.
        {.id = "return_to_source", .widget = "btn_init",
         .refusedWhile = kWhileImporting | kWhileInserting | kWhileEditing, .handler = &W::OnReturnToSource,
         .keys = {Qt::CTRL | Qt::Key_R}, .label = text::kLabelReturnToSource, .tip = text::kTipReturnToSource},
        {.id = "undo", .widget = "btn_undo", .refusedWhile = kWhileBusy, .handler = &W::OnUndo,
         .keys = {Qt::CTRL | Qt::Key_Z}, .label = text::kLabelUndo},
        {.id = "redo", .widget = "btn_redo", .refusedWhile = kWhileBusy, .handler = &W::OnRedo,
         .keys = {Qt::CTRL | Qt::SHIFT | Qt::Key_Z, Qt::CTRL | Qt::Key_Y}, .label = text::kLabelRedo},
        // The zoom buttons' tips name the two zooms without a button of their own.
        {.id = "zoom_in", .widget = "btn_track_big", .refusedWhile = kWhileExporting, .handler = &W::OnZoomIn,
         .keys = {Qt::CTRL | Qt::Key_Equal}, .label = text::kLabelZoomIn, .alsoNames = "zoom_selection"},
        {.id = "zoom_out", .widget = "btn_track_small", .refusedWhile = kWhileExporting, .handler = &W::OnZoomOut,
         .keys = {Qt::CTRL | Qt::Key_Minus}, .label = text::kLabelZoomOut, .alsoNames = "zoom_fit"},
        {.id = "zoom_fit", .refusedWhile = kWhileExporting, .handler = &W::OnZoomToFit,
         .keys = {Qt::CTRL | Qt::Key_0}, .enabledWith = "zoom_out", .tip = text::kTipZoomToFit},
        {.id = "zoom_selection", .refusedWhile = kWhileExporting, .handler = &W::OnZoomToSelection,
         .keys = {Qt::CTRL | Qt::Key_F}, .enabledWith = "zoom_in", .tip = text::kTipZoomToSelection},
        // Playback. Escape stops it where play would be taken.
        {.id = "play", .widget = "btn_play",
         .refusedWhile = kWhileExporting | kWhileInserting | kWhileEditing | kWithoutFile, .handler = &W::OnPlay,
         .keys = {Qt::Key_Space}, .heldBy = kHeldByInsertion, .tip = text::kTipPlay},
        {.id = "stop", .handler = &W::OnStopKey, .keys = {Qt::Key_Escape}, .enabledWith = "play"},
        // Works at any time: a playback under way follows it from its next seam.
        {.id = "loop", .widget = "btn_loop", .handler = &W::OnLoop, .keys = {Qt::Key_L}, .tip = text::kTipLoop},
        // The editor page's edits and effects.
        {.id = "cut", .widget = "btn_cut", .refusedWhile = kWhileBusy, .handler = &W::OnCut,
         .keys = {Qt::CTRL | Qt::Key_X}, .label = text::kLabelCut},
        {.id = "copy", .widget = "btn_copy", .refusedWhile = kWhileBusy, .handler = &W::OnCopy,
         .keys = {Qt::CTRL | Qt::Key_C}, .label = text::kLabelCopy},
        {.id = "paste", .widget = "btn_paste", .refusedWhile = kWhileBusy, .handler = &W::OnPaste,
         .keys = {Qt::CTRL | Qt::Key_V}, .label = text::kLabelPaste},
        // Delete belongs with cut: it removes what a cut would, without the clipboard.
        {.id = "delete", .refusedWhile = kWhileBusy, .handler = &W::OnDelete, .keys = {Qt::Key_Delete},
         .enabledWith = "cut"},
        {.id = "insert_audio", .widget = "btn_insert_audio", .refusedWhile = kWhileBusy, .handler = &W::OnInsertAudio,
         .keys = {Qt::CTRL | Qt::Key_I}, .label = text::kInsertAudioTitle, .tip = text::kTipInsertAudio},
        {.id = "fade_in", .widget = "btn_fadein", .refusedWhile = kWhileBusy, .handler = &W::OnFadeIn,
         .keys = {Qt::CTRL | Qt::SHIFT | Qt::Key_I}, .label = text::kLabelFadeIn, .tip = text::kTipFadeIn},
        {.id = "fade_out", .widget = "btn_fadeout", .refusedWhile = kWhileBusy, .handler = &W::OnFadeOut,
         .keys = {Qt::CTRL | Qt::SHIFT | Qt::Key_O}, .label = text::kLabelFadeOut, .tip = text::kTipFadeOut},
        {.id = "remove_silence", .widget = "btn_truncsilent", .refusedWhile = kWhileBusy,
         .handler = &W::OnRemoveSilence, .keys = {Qt::CTRL | Qt::SHIFT | Qt::Key_D}, .label = text::kLabelRemoveSilence,
         .tip = text::kTipRemoveSilence},
        // The selection and the cursor.
        {.id = "select_all", .widget = "all_select", .refusedWhile = kWithoutFile, .handler = &W::OnSelectAll,
         .keys = {Qt::CTRL | Qt::Key_A}, .tip = text::kTipSelectAll},
        {.id = "cursor_start", .refusedWhile = kWithoutFile, .handler = &W::OnCursorToStart, .keys = {Qt::Key_Home},
         .enabledWith = "select_all"},
        {.id = "cursor_end", .refusedWhile = kWithoutFile, .handler = &W::OnCursorToEnd, .keys = {Qt::Key_End},
         .enabledWith = "select_all"},
        // The arrows move the cursor by one pixel's time (Ctrl: one second); with Shift they
        // extend the selection.
        {.id = "cursor_left", .refusedWhile = kWithoutFile, .handler = &W::OnStepKey<-1, false, false>,
         .keys = {Qt::Key_Left}, .autoRepeat = true, .enabledWith = "select_all"},
        {.id = "cursor_right", .refusedWhile = kWithoutFile, .handler = &W::OnStepKey<1, false, false>,
         .keys = {Qt::Key_Right}, .autoRepeat = true, .enabledWith = "select_all"},
        {.id = "cursor_left_second", .refusedWhile = kWithoutFile, .handler = &W::OnStepKey<-1, true, false>,
         .keys = {Qt::CTRL | Qt::Key_Left}, .autoRepeat = true, .enabledWith = "select_all"},
        {.id = "cursor_right_second", .refusedWhile = kWithoutFile, .handler = &W::OnStepKey<1, true, false>,
         .keys = {Qt::CTRL | Qt::Key_Right}, .autoRepeat = true, .enabledWith = "select_all"},
        {.id = "extend_left", .refusedWhile = kWithoutFile, .handler = &W::OnStepKey<-1, false, true>,
         .keys = {Qt::SHIFT | Qt::Key_Left}, .autoRepeat = true, .enabledWith = "select_all"},
        {.id = "extend_right", .refusedWhile = kWithoutFile, .handler = &W::OnStepKey<1, false, true>,
         .keys = {Qt::SHIFT | Qt::Key_Right}, .autoRepeat = true, .enabledWith = "select_all"},
        {.id = "extend_left_second", .refusedWhile = kWithoutFile, .handler = &W::OnStepKey<-1, true, true>,
         .keys = {Qt::CTRL | Qt::SHIFT | Qt::Key_Left}, .autoRepeat = true, .enabledWith = "select_all"},
        {.id = "extend_right_second", .refusedWhile = kWithoutFile, .handler = &W::OnStepKey<1, true, true>,
         .keys = {Qt::CTRL | Qt::SHIFT | Qt::Key_Right}, .autoRepeat = true, .enabledWith = "select_all"},
        // The bottom bar.
        {.id = "web", .widget = "btn_web", .handler = &W::OnWeb, .label = text::kLabelWeb, .tip = text::kTipWeb},
        {.id = "qq", .widget = "btn_qq", .handler = &W::OnQQ, .label = text::kLabelQq, .tip = text::kTipQq},
        {.id = "wechat", .widget = "btn_wechat", .handler = &W::OnWechat, .label = text::kLabelWechat,
         .tip = text::kTipWechat},
    };
    // The span only points at the array, which outlives the call because it is static.
    return kCommands;
}

// Searches the table from the top, so if two rows had the same id the later one would never be
// found. The pointer leads into the static table and stays valid; it is null for an unknown id,
// which callers have to check.
const Command* FindCommand(std::string_view id) {
    for (const Command& command : Commands()) {
        if (id == command.id) return &command;
    }
    return nullptr;
}

// Gives the row whose conditions decide whether `command` is enabled: "delete" answers with "cut",
// "cursor_left" with "select_all", and "cut", which follows no other, with itself. Only one step
// is taken, so a row named in `enabledWith` should not follow another in turn; none in the table
// does. When nothing is followed the result is the argument itself, so it must not be a temporary
// that the caller outlives.
const Command& EnabledWith(const Command& command) {
    // The test comes before the lookup because a string_view must not be made from a null pointer.
    const Command* followed = command.enabledWith ? FindCommand(command.enabledWith) : nullptr;
    return followed ? *followed : command;
}

// The first key combination as the user's platform writes it, for display only. Further ones are
// not mentioned: redo shows Ctrl+Shift+Z, not Ctrl+Y.
QString KeyText(const Command& command) {
    const QKeyCombination first = command.keys[0];
    // A default QKeyCombination holds Key_unknown, which is how a row without keys, such as
    // "close", looks here. The empty string tells WithKey to leave the tip as it is.
    if (first.key() == Qt::Key_unknown) return {};
    return QKeySequence(first).toString(QKeySequence::NativeText);
}

// Adds the key of `command` to a tip that is already a finished text; without a key the tip comes
// back unchanged.
QString WithKey(const QString& tip, const Command& command) {
    const QString key = KeyText(command);
    // Both values go in with a single arg call, so a percent sign followed by a digit inside the
    // tip is not taken for a place marker. The tip fills the lower-numbered marker and the key the
    // higher one, so the text needs both.
    return key.isEmpty() ? tip : text::T(text::kTipWithKey).arg(tip, key);
}

// Builds a tip of one or two lines. "zoom_in" has no tip, so its label is used, followed by its
// key; its `alsoNames` then adds a second line with the tip and key of "zoom_selection", which has
// no button to show them on.
QString TipOf(const Command& command) {
    // The tip wins where a row has both, as "clear" does.
    const char* tip = command.tip ? command.tip : command.label;
    // A row with neither text gives an empty string, not a bare key: "delete" and the arrow
    // commands have keys but nothing to show.
    QString shown = tip ? WithKey(text::T(tip), command) : QString();
    if (const Command* also = command.alsoNames ? FindCommand(command.alsoNames) : nullptr) {
        // Here the label is not tried in place of a missing tip, so a row named in `alsoNames`
        // needs a tip of its own; "zoom_fit" and "zoom_selection" have one. An `alsoNames` of that
        // row would not be followed.
        shown += QLatin1Char('\n') + WithKey(text::T(also->tip), *also);
    }
    return shown;
}

}  // namespace vt::ui
