#pragma once
// The steps every edit command shares: the guard, the selection as a span, and the way back
// from sample offsets to seconds.

#include <exception>
#include <optional>

#include "engine/AudioManage.h"
#include "engine/EditResult.h"

namespace vt {

// The refusal of a command, or nothing when it may run: busy (export or playback), no file,
// or a current version that cannot be opened.
std::optional<EditResult> RefuseEdit(const AudioManage& session, Selection selection);

// Seconds at a sample offset of the working audio.
double OffsetToSeconds(const AudioManage& session, std::int64_t offset);

// The selection that starts where `span` starts and lasts `samples` samples.
Selection SelectionOver(const AudioManage& session, const SampleSpan& span, std::int64_t samples);

// The result of an edit an exception stopped (memory ran out, no thread could start): the
// files it was writing went with the stack, so nothing changed and the selection stays.
EditResult EditStopped(const std::exception& cause, Selection selection);

}  // namespace vt
