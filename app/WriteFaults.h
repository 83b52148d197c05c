#pragma once
// Test seam for failing disks: a test arms it to make the Nth file write from now, or the
// closing of a file being written, fail as a full disk would. Every writer of the program
// asks it (WriteFully, CopyRange, TempWriteFile's close), so one switch reaches every path
// that writes a file. Unarmed it costs one atomic load per write and changes nothing.

namespace vt::write_faults {

// The `n`th write from now (1: the next one) fails with ENOSPC, once.
void FailNthWrite(long n);
// Every close of a file being written reports EIO until disarmed.
void FailCloses();
void Disarm();
// How many failures were injected since arming: zero tells a test its fault hit nothing.
long FailuresInjected();

// For the writers: true when this write (or close) must fail; errno is then set.
bool WriteShouldFail();
bool CloseShouldFail();

}  // namespace vt::write_faults
