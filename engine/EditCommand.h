#pragma once
// The steps every edit command shares: the guard and the selection an edit leaves.

#include <exception>
#include <optional>

#include "engine/AudioManage.h"
#include "engine/EditResult.h"

namespace vt {

// The refusal of a command, or nothing when it may run: busy (export or playback), no file,
// or a current version that cannot be opened.
std::optional<EditResult> RefuseEdit(const AudioManage& session, Selection selection);

// The selection that starts where `span` starts and lasts `samples` samples.
Selection SelectionOver(const AudioManage& session, const SampleSpan& span, std::int64_t samples);

// The result of an edit an exception stopped (memory ran out, no thread could start): the
// files it was writing went with the stack, so nothing changed and the selection stays.
EditResult EditStopped(const std::exception& cause, Selection selection);

}  // namespace vt
