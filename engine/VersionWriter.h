#pragma once
// Carries out an edit list: streams it into a new file under a temporary name, and only when
// every read, write and the close succeeded renames it into place. Ranges copied unchanged go
// through the kernel (copy_file_range); transformed ranges through the 2 MiB work buffer.

#include "app/Status.h"
#include "engine/EditSegments.h"

namespace vt {

class AudioManage;

// Writes `segments` as the version after the current one, with its peak summary, and makes
// it current. With `clipboard`, the clipboard file is replaced by that list too (a cut); it
// is renamed into place only once the version is complete. On failure nothing changes: no
// partial file, no version number used, the history where it was.
Status WriteVersion(AudioManage& session, const EditList& segments, const EditList* clipboard = nullptr);

// Replaces the clipboard file with `segments` (a copy). Creates no version.
Status WriteClipboard(AudioManage& session, const EditList& segments);

}  // namespace vt
