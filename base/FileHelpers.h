#pragma once
// Small file and name helpers shared by the engine, the export and both fronts.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "base/Status.h"

namespace vt {

// Size in bytes, or -1 when the file is missing or cannot be queried.
std::int64_t GetFileSize64(const std::filesystem::path& path);

// The folder part of a path, ending with '/'.
std::string GetFolderOfPath(const std::string& path);

// The last component without its last extension: "/a/b.c.mp3" gives "b.c".
std::string GetBaseName(const std::string& path);

// A name that is not hidden: the dots at its start dropped; a name of dots only (or none)
// gives the program's name.
std::string VisibleName(const std::string& name);

// The name shown for a file and used for its exports: VisibleName of the file name, cut at
// its first '.', so "My.Song.flac" gives "My" and ".x.mp3" "x".
std::string NameUpToFirstDot(const std::string& fileName);

// Reads exactly `size` bytes unless the end comes first; returns the count read or -1 on error.
std::int64_t ReadFully(int fd, void* data, std::size_t size);

// Writes all `size` bytes; false on any failure (disk full, file size limit, I/O error).
bool WriteFully(int fd, const void* data, std::size_t size);
// Writes all `size` bytes at byte `offset` of `fd`, leaving its position alone, so several
// threads can fill their own parts of one file; false on any failure.
bool WriteFullyAt(int fd, const void* data, std::size_t size, std::int64_t offset);

// Copies `bytes` bytes from `inFd` at `offset` to the current position of `outFd`, in the
// kernel where it can (copy_file_range), else through a buffer. False on any failure or
// when the input ends early.
bool CopyRange(int inFd, std::int64_t offset, std::int64_t bytes, int outFd);

// Flushes a file's data (fdatasync), or a folder's entries (fsync), to the disk; false with
// errno set when it cannot be opened or flushed.
bool SyncFileData(const std::filesystem::path& path);
// The same for a large file, written out `chunkBytes` at a time so that no other file's sync
// on the same disk waits behind all of it; stops early (false) when `keepGoing` says so.
bool SyncFileDataInChunks(const std::filesystem::path& path, std::int64_t chunkBytes,
                          const std::function<bool()>& keepGoing);
bool SyncFolder(const std::filesystem::path& folder);

// Copies a whole file to `target`, written under a temporary name and renamed when complete.
Status CopyFileAtomically(const std::filesystem::path& source, const std::filesystem::path& target);

}  // namespace vt
