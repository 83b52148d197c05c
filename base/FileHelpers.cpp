#include "base/FileHelpers.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "base/ErrorText.h"
#include "base/RegularFile.h"
#include "base/TempWriteFile.h"
#include "base/UniqueFd.h"
#include "base/WriteFaults.h"

namespace vt {

std::int64_t GetFileSize64(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return static_cast<std::int64_t>(st.st_size);
}

std::string GetFolderOfPath(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string GetBaseName(const std::string& path) {
    const auto slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const auto dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return name;
}

std::string VisibleName(const std::string& name) {
    const auto start = name.find_first_not_of('.');
    return start == std::string::npos ? std::string("Vellumtone") : name.substr(start);
}

std::string NameUpToFirstDot(const std::string& fileName) {
    std::string name = VisibleName(fileName);
    name.resize(std::min(name.size(), name.find('.')));
    return name;
}

std::int64_t ReadFully(int fd, void* data, std::size_t size) {
    auto* bytes = static_cast<char*>(data);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, bytes + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<std::int64_t>(done);
}

namespace {

// Each write goes to the kernel in small pieces: a large write makes it fill large page-cache
// folios, and on virtual machines that hand free memory back to their host the first touch of
// those costs many times the copy (635 MB written in 2 MiB calls took 2 to 7 s here, in
// 64 KiB calls 0.4 to 3 s, in 16 KiB calls 0.45 s every time). A negative offset writes at
// the file's position.
bool WriteInSmallCalls(int fd, const void* data, std::size_t size, std::int64_t offset) {
    constexpr std::size_t kMostPerWrite = 16'384;
    if (write_faults::WriteShouldFail()) return false;
    const auto* bytes = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < size) {
        const std::size_t take = std::min(size - done, kMostPerWrite);
        const ssize_t n = offset < 0 ? ::write(fd, bytes + done, take)
                                     : ::pwrite(fd, bytes + done, take, static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

bool WriteFully(int fd, const void* data, std::size_t size) { return WriteInSmallCalls(fd, data, size, -1); }

bool WriteFullyAt(int fd, const void* data, std::size_t size, std::int64_t offset) {
    if (offset < 0) {
        errno = EINVAL;
        return false;
    }
    return WriteInSmallCalls(fd, data, size, offset);
}

bool CopyRange(int inFd, std::int64_t offset, std::int64_t bytes, int outFd) {
    if (write_faults::WriteShouldFail()) return false;
    loff_t in = offset;
    bool kernelCopy = true;
    while (bytes > 0 && kernelCopy) {
        const ssize_t n = ::copy_file_range(inFd, &in, outFd, nullptr, static_cast<std::size_t>(bytes), 0);
        if (n > 0) {
            bytes -= n;
            continue;
        }
        if (n == 0) return false;  // the input ended early
        if (errno == EINTR) continue;
        // Not supported between these files: fall back to reading and writing. Other
        // errors (no space, file too large, I/O) are real failures.
        if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP && errno != EBADF) {
            return false;
        }
        kernelCopy = false;
    }
    if (bytes == 0) return true;
    std::vector<char> buffer(static_cast<std::size_t>(std::min<std::int64_t>(bytes, 2'097'152)));
    while (bytes > 0) {
        const auto want = static_cast<std::size_t>(std::min<std::int64_t>(bytes, static_cast<std::int64_t>(buffer.size())));
        const ssize_t n = ::pread(inFd, buffer.data(), want, in);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        if (!WriteFully(outFd, buffer.data(), static_cast<std::size_t>(n))) return false;
        in += n;
        bytes -= n;
    }
    return true;
}

bool SyncFileData(const std::filesystem::path& path) {
    UniqueFd fd;
    return OpenRegularFile(path, fd).ok() && ::fdatasync(fd.get()) == 0;
}

bool SyncFileDataInChunks(const std::filesystem::path& path, std::int64_t chunkBytes,
                          const std::function<bool()>& keepGoing) {
    UniqueFd fd;
    struct stat st {};
    if (!OpenRegularFile(path, fd, 0, &st)) return false;
    constexpr unsigned kWriteAndWait =
        SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER;
    for (std::int64_t offset = 0; offset < st.st_size; offset += chunkBytes) {
        if (!keepGoing()) return false;
        if (::sync_file_range(fd.get(), offset, chunkBytes, kWriteAndWait) != 0) break;  // fdatasync does it all
    }
    // What is left: the file's size and its blocks' places, and any chunk not written above.
    return ::fdatasync(fd.get()) == 0;
}

bool SyncFolder(const std::filesystem::path& folder) {
    const UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return fd.valid() && ::fsync(fd.get()) == 0;
}

Status CopyFileAtomically(const std::filesystem::path& source, const std::filesystem::path& target) {
    UniqueFd in;
    struct stat st {};
    if (Status s = OpenRegularFile(source, in, 0, &st); !s) return s;
    const auto size = static_cast<std::int64_t>(st.st_size);
    TempWriteFile out;
    if (Status s = out.Open(target); !s) return s;
    if (!CopyRange(in.get(), 0, size, out.fd())) out.MarkFailed();
    return out.Commit();
}

}  // namespace vt
