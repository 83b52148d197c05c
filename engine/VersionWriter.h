#pragma once
// Carries out an edit list: streams it into a new file under a temporary name, and only when
// every read, write and the close succeeded renames it into place. Ranges copied unchanged go
// through the kernel (copy_file_range); transformed ranges through the 2 MiB work buffer. Both
// go in bounded chunks, and the edit's stop request is looked at after each chunk and once more
// when every file is written, before anything is renamed into place.

#include "base/Status.h"
#include "engine/EditProgress.h"
#include "engine/EditSegments.h"

namespace vt {

class AudioManage;

// Writes `segments` as the version after the current one, with its peak summary, and makes
// it current. With `clipboard`, the clipboard file is replaced by that list too (a cut); both
// are written whole before either is renamed into place, and the old clipboard comes back if
// the version cannot follow. When the disk is full and there are redo versions, which the
// edit discards anyway, they are discarded and the write is tried once more. On failure
// nothing else changes: no partial file, no version number used, the history where it was,
// the clipboard as it was. A stop requested through `progress` ends it the same way, with
// Cancelled; its progress goes there too.
Status WriteVersion(AudioManage& session, EditProgress& progress, const EditList& segments,
                    const EditList* clipboard = nullptr);

// Replaces the clipboard file with `segments` (a copy). Creates no version.
Status WriteClipboard(AudioManage& session, EditProgress& progress, const EditList& segments);

}  // namespace vt
