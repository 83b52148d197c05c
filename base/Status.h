#pragma once
// The result of an operation that can fail: a cause the fronts can map to their own texts,
// and an English message naming what failed. The engine never throws.

#include <exception>
#include <new>
#include <string>
#include <utility>

namespace vt {

enum class ErrorKind {
    None,
    Unsupported,      // extension not in the table of accepted types
    OpenFailed,       // input missing or unreadable
    NotDecodable,     // FFmpeg cannot read the container or its codec
    NoAudio,          // no audio stream, or it yields no samples
    TooManyChannels,  // more channels than the editor handles
    UnsupportedRate,  // a sample rate outside the working range
    WriteFailed,      // disk full, file removed, rename refused ...
    Cancelled,        // the run flag was cleared
    Busy,             // another job or playback holds the engine
    DeviceFailed,     // the audio device refused
    InvalidArgument,
    NetworkFailed,
    EncodeFailed,     // the encoder or the container refused the audio
    ReadFailed,       // a file that was open could not be read, or ended early
    OutOfMemory,      // an allocation failed
    SourceChanged,    // the file's size or modification time changed while it was read
};

// Ignoring a result loses a failure silently: a call that means to must say why.
class [[nodiscard]] Status {
public:
    Status() = default;
    static Status Ok() { return {}; }
    static Status Fail(ErrorKind kind, std::string message) { return Status(kind, std::move(message)); }

    bool ok() const { return kind_ == ErrorKind::None; }
    explicit operator bool() const { return ok(); }
    ErrorKind kind() const { return kind_; }
    const std::string& message() const { return message_; }

private:
    Status(ErrorKind kind, std::string message) : kind_(kind), message_(std::move(message)) {}
    ErrorKind kind_ = ErrorKind::None;
    std::string message_;
};

// The failure of `what` when an exception stopped it (memory ran out, no thread could be
// started). The engine catches at its entry points and worker threads and reports this:
// OutOfMemory when memory ran out, else `kind`.
inline Status FailedByException(ErrorKind kind, const std::string& what, const std::exception& cause) {
    if (dynamic_cast<const std::bad_alloc*>(&cause) != nullptr) {
        return Status::Fail(ErrorKind::OutOfMemory, what + ": out of memory");
    }
    return Status::Fail(kind, what + ": " + cause.what());
}

}  // namespace vt
