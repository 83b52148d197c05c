#pragma once
// Test seam for failing disks: a test arms it to make the Nth file write from now, the closing
// of a file being written, or the Nth move of a finished file onto its name fail with an I/O
// error (EIO; not a full disk, which the version writer answers by discarding redo versions).
// Every writer of the program asks it (WriteFully, CopyRange, TempWriteFile's close and its
// move into place), so one switch reaches every path that writes a file. It can also make the
// writers behave as on a file system without unnamed files (O_TMPFILE).
// Unarmed it costs one atomic load per write and changes nothing.

namespace vt::write_faults {

// The `n`th write from now (1: the next one) fails with EIO, once.
void FailNthWrite(long n);
// Every close of a file being written reports EIO until disarmed.
void FailCloses();
// The `n`th rename or link of a finished file onto its name (1: the next one) fails with
// EIO, once. The in-place write of a session journal's record counts as one: it is how that
// record is put in place.
void FailNthRename(long n);
// The `n`th write, or the `n`th move into place, from now kills the process (SIGKILL) instead:
// a crash at that exact point of an operation, for a test's child process.
void KillAtNthWrite(long n);
void KillAtNthRename(long n);
// Writers use named temporary files, as where the file system refuses O_TMPFILE.
void RefuseUnnamedFiles();
void Disarm();
// How many failures were injected since arming: zero tells a test its fault hit nothing.
long FailuresInjected();

// For the writers: true when this write (close, move into place) must fail; errno is then set.
bool WriteShouldFail();
bool CloseShouldFail();
bool RenameShouldFail();
bool UnnamedFilesRefused();

}  // namespace vt::write_faults
