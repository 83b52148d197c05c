// A file-system call recorder, loaded with LD_PRELOAD into a program the power-cut test runs.
//
// Recording (VT_FSLOG=log file, VT_FSLOG_ROOT=folder): every call that changes a file or a
// folder under the root is logged, one line each, after it succeeded, with the data written
// appended to "<log>.data"; the lines name files by inode and folders by path:
//   O ino created path        open (created: 1 when it made the name)
//   T ino folder              an unnamed file (O_TMPFILE) in folder
//   W ino offset length at    write: `length` bytes at `offset`, found at `at` in the data
//   Z ino length              ftruncate
//   S ino                     fsync / fdatasync of a file
//   D folder                  fsync of a folder
//   R from to                 rename (also renameat2)
//   L ino to                  link of an open file (/proc/self/fd/N, AT_EMPTY_PATH)
//   N from to                 link of a name
//   U path                    unlink
//   M path                    mkdir
//   K name                    a mark the program set (access("<root>/#mark:name"))
// copy_file_range is refused (ENOSYS), so the program copies through write.
//
// Restoring (VT_FSMAP=map file): fstat shows each file listed in the map, "inode original",
// under its original inode, so marks recorded in a journal match the files rebuilt from the
// log. Nothing is logged then.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

// Bounds the table below; calls on descriptors from 4096 up still work but are not recorded.
#define MAX_FDS 4096

// What is known of one open descriptor, found by its number. `on` marks an entry in use, and
// `path` is the absolute name it was opened by, which later serves to resolve names relative to a
// folder and to log a folder's fsync.
struct Tracked {
    int on;
    int folder;
    ino_t ino;
    char path[PATH_MAX];
};

static struct Tracked fds[MAX_FDS];
// Held across a real call and its log line, so that the lines of several threads stand in the
// order the changes happened. It is not recursive: code that holds it must not call a wrapper here
// that locks.
static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
static int logFd = -1;
static int dataFd = -1;
// Where the next written bytes will land in the data file; W lines refer to it.
static off_t dataAt = 0;
static char root[PATH_MAX];
static size_t rootLength = 0;
static int inited = 0;

// `now` is the inode a rebuilt file has, `original` the one it had while recording.
struct MapEntry {
    ino_t now;
    ino_t original;
};
static struct MapEntry* map = NULL;
static size_t mapCount = 0;

// Declares a pointer to the next definition of the function after this library, normally the C
// library's, and looks it up on first use. Calling the plain name instead would lead back into the
// wrapper.
#define REAL(name) static __typeof__(name)* real_##name; if (!real_##name) real_##name = (__typeof__(name)*)dlsym(RTLD_NEXT, #name)

// The real write, set by Init. The log and data files are written through it so that recording
// does not record itself.
static ssize_t (*raw_write)(int, const void*, size_t);

static void Init(void) {
    if (inited) return;
    // Set before the work, so that a wrapper entered from within Init returns from its own Init
    // call at once instead of recursing.
    inited = 1;
    raw_write = (ssize_t(*)(int, const void*, size_t))dlsym(RTLD_NEXT, "write");
    int (*raw_open)(const char*, int, ...) = (int (*)(const char*, int, ...))dlsym(RTLD_NEXT, "open");
    const char* logPath = getenv("VT_FSLOG");
    const char* rootPath = getenv("VT_FSLOG_ROOT");
    if (logPath && rootPath) {
        char dataPath[PATH_MAX];
        snprintf(dataPath, sizeof dataPath, "%s.data", logPath);
        // Appending lets a later process with the same settings continue the log rather than
        // overwrite it.
        logFd = raw_open(logPath, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        dataFd = raw_open(dataPath, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        snprintf(root, sizeof root, "%s", rootPath);
        rootLength = strlen(root);
        struct stat st;
        int (*raw_fstat)(int, struct stat*) = (int (*)(int, struct stat*))dlsym(RTLD_NEXT, "fstat");
        // Starts at the present size of the data file: when an earlier run left 500 bytes, the
        // first write of this one is logged as found at 500.
        dataAt = dataFd >= 0 && raw_fstat(dataFd, &st) == 0 ? st.st_size : 0;
    }
    const char* mapPath = getenv("VT_FSMAP");
    if (mapPath) {
        FILE* f = fopen(mapPath, "r");
        unsigned long long now, original;
        size_t capacity = 0;
        while (f && fscanf(f, "%llu %llu", &now, &original) == 2) {
            if (mapCount == capacity) {
                capacity = capacity ? capacity * 2 : 256;
                map = realloc(map, capacity * sizeof *map);
            }
            map[mapCount].now = (ino_t)now;
            map[mapCount].original = (ino_t)original;
            ++mapCount;
        }
        if (f) fclose(f);
    }
}

static int Recording(void) {
    Init();
    return logFd >= 0;
}

static int UnderRoot(const char* path) {
    // The character after the prefix must end the path or a folder name: with root "/a/b",
    // "/a/b/c" is inside and "/a/bc" is not. The comparison is textual, so the root must be given
    // without a trailing slash.
    return path && strncmp(path, root, rootLength) == 0 && (path[rootLength] == '/' || path[rootLength] == 0);
}

static void Line(const char* format, ...) {
    // Has room for the two paths of a rename. The line goes out in a single write to a file opened
    // for appending, which keeps it in one piece.
    char text[PATH_MAX * 2 + 128];
    va_list args;
    va_start(args, format);
    int n = vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (n > 0) raw_write(logFd, text, (size_t)n);
}

// The absolute path `name` names relative to `dirfd`; empty when it cannot be told (or is
// too long to be one of ours).
static void Resolve(int dirfd, const char* name, char* out) {
    out[0] = 0;
    if (!name) return;
    char cwd[PATH_MAX];
    const char* folder = NULL;
    // An absolute name gets an empty folder and is copied unchanged; otherwise the folder and a
    // slash go in front, so "x" in "/r" becomes "/r/x". "." and ".." are not resolved.
    if (name[0] == '/') folder = "";
    else if (dirfd == AT_FDCWD) folder = getcwd(cwd, sizeof cwd);
    else if (dirfd >= 0 && dirfd < MAX_FDS && fds[dirfd].on) folder = fds[dirfd].path;
    if (!folder) return;
    const size_t a = strlen(folder), b = strlen(name);
    // Counts the slash and leaves room for the terminating zero; a longer path stays empty, which
    // UnderRoot then rejects.
    if (a + 1 + b >= PATH_MAX) return;
    memcpy(out, folder, a);
    size_t at = a;
    if (a > 0) out[at++] = '/';
    memcpy(out + at, name, b + 1);
}

static ino_t InodeOf(int fd) {
    // Asks the real fstat, so the log holds the inode the file system gave.
    REAL(fstat);
    struct stat st;
    return real_fstat(fd, &st) == 0 ? st.st_ino : 0;
}

static void Opened(int fd, const char* path, int flags, int existed) {
    if (fd < 0 || fd >= MAX_FDS || !UnderRoot(path)) return;
    REAL(fstat);
    struct stat st;
    if (real_fstat(fd, &st) != 0) return;
    fds[fd].on = 1;
    // O_TMPFILE is several bits and includes O_DIRECTORY, so the whole mask has to be compared.
    // Testing for any of its bits would take a plain folder open for an unnamed file.
    fds[fd].folder = S_ISDIR(st.st_mode) && (flags & O_TMPFILE) != O_TMPFILE;
    fds[fd].ino = st.st_ino;
    snprintf(fds[fd].path, PATH_MAX, "%s", path);
    if ((flags & O_TMPFILE) == O_TMPFILE) Line("T %llu %s\n", (unsigned long long)st.st_ino, path);
    else if (!fds[fd].folder) Line("O %llu %d %s\n", (unsigned long long)st.st_ino, !existed, path);
    // Opening with O_TRUNC empties an existing file without any ftruncate call, so a cut to length
    // 0 is logged here. A file just created is empty anyway.
    if (!fds[fd].folder && (flags & O_TRUNC) && existed) Line("Z %llu 0\n", (unsigned long long)st.st_ino);
}

static int OpenAt(int dirfd, const char* name, int flags, mode_t mode) {
    REAL(openat);
    if (!Recording()) return real_openat(dirfd, name, flags, mode);
    pthread_mutex_lock(&lock);
    char path[PATH_MAX];
    Resolve(dirfd, name, path);
    struct stat st;
    REAL(stat);
    // Has to be asked before the open, because afterwards the name exists either way. It decides
    // the `created` field: a name that was missing is logged with 1.
    const int existed = path[0] && real_stat(path, &st) == 0;
    const int fd = real_openat(dirfd, name, flags, mode);
    // Logging makes calls of its own that may change errno; the program must see the value its
    // open left.
    const int saved = errno;
    if (fd >= 0 && path[0]) Opened(fd, path, flags, existed);
    pthread_mutex_unlock(&lock);
    errno = saved;
    return fd;
}

static mode_t ModeOf(int flags, va_list args) {
    // Callers pass a mode only when a file may be created; without these flags there is no
    // argument to read.
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? (mode_t)va_arg(args, int) : 0;
}

int open(const char* name, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = ModeOf(flags, args);
    va_end(args);
    return OpenAt(AT_FDCWD, name, flags, mode);
}
// Programs built for 64-bit file offsets call the 64 names, so both spellings lead to the same
// recording code.
int open64(const char* name, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = ModeOf(flags, args);
    va_end(args);
    return OpenAt(AT_FDCWD, name, flags, mode);
}
int openat(int dirfd, const char* name, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = ModeOf(flags, args);
    va_end(args);
    return OpenAt(dirfd, name, flags, mode);
}
int openat64(int dirfd, const char* name, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = ModeOf(flags, args);
    va_end(args);
    return OpenAt(dirfd, name, flags, mode);
}

static void Duplicated(int from, int to) {
    // Copies the entry even when it is unused, which clears anything left from an earlier use of
    // the new number. Writes through the duplicate are then logged under the same inode.
    if (to >= 0 && to < MAX_FDS && from >= 0 && from < MAX_FDS) fds[to] = fds[from];
}

int dup(int fd) {
    REAL(dup);
    pthread_mutex_lock(&lock);
    const int out = real_dup(fd);
    if (out >= 0) Duplicated(fd, out);
    pthread_mutex_unlock(&lock);
    return out;
}

static int Fcntl(int fd, int command, void* arg) {
    REAL(fcntl);
    // Of the fcntl commands, only these two return a new descriptor that needs an entry; the
    // others go straight through.
    if (command != F_DUPFD && command != F_DUPFD_CLOEXEC) return real_fcntl(fd, command, arg);
    pthread_mutex_lock(&lock);
    const int out = real_fcntl(fd, command, arg);
    if (out >= 0) Duplicated(fd, out);
    pthread_mutex_unlock(&lock);
    return out;
}
int fcntl(int fd, int command, ...) {
    va_list args;
    va_start(args, command);
    void* arg = va_arg(args, void*);
    va_end(args);
    return Fcntl(fd, command, arg);
}
int fcntl64(int fd, int command, ...) {
    va_list args;
    va_start(args, command);
    void* arg = va_arg(args, void*);
    va_end(args);
    return Fcntl(fd, command, arg);
}

int close(int fd) {
    REAL(close);
    pthread_mutex_lock(&lock);
    // Cleared before the real close and under the lock. Once the number is free another thread's
    // open may receive it, and clearing afterwards would wipe that new entry.
    if (fd >= 0 && fd < MAX_FDS) fds[fd].on = 0;
    const int out = real_close(fd);
    pthread_mutex_unlock(&lock);
    return out;
}

static int TrackedFile(int fd) { return Recording() && fd >= 0 && fd < MAX_FDS && fds[fd].on && !fds[fd].folder; }

static void Wrote(int fd, const void* data, ssize_t n, off_t offset) {
    // `n` is what the real write returned, so a failed or empty write leaves no line and a short
    // one is logged with the length it reached.
    if (n <= 0) return;
    const char* bytes = data;
    for (ssize_t done = 0; done < n;) {
        const ssize_t w = raw_write(dataFd, bytes + done, (size_t)(n - done));
        if (w <= 0) break;
        done += w;
    }
    // The bytes are stored before the line that refers to them. With dataAt at 500, 10 bytes
    // written to inode 7 at offset 20 give "W 7 20 10 500", and the next write is found at 510.
    Line("W %llu %lld %lld %lld\n", (unsigned long long)fds[fd].ino, (long long)offset, (long long)n, (long long)dataAt);
    dataAt += n;
}

ssize_t write(int fd, const void* data, size_t size) {
    // Needed even when nothing is recorded, since raw_write is unset until Init has run.
    Init();
    if (!TrackedFile(fd)) return raw_write(fd, data, size);
    pthread_mutex_lock(&lock);
    // Taken before the write, which moves the position past the new bytes.
    const off_t offset = lseek(fd, 0, SEEK_CUR);
    const ssize_t n = raw_write(fd, data, size);
    const int saved = errno;
    Wrote(fd, data, n, offset);
    pthread_mutex_unlock(&lock);
    errno = saved;
    return n;
}

static ssize_t PositionedWrite(int fd, const void* data, size_t size, off_t offset) {
    REAL(pwrite);
    // A positioned write leaves the file position alone, so the offset is the one passed in and no
    // lseek is needed.
    if (!TrackedFile(fd)) return real_pwrite(fd, data, size, offset);
    pthread_mutex_lock(&lock);
    const ssize_t n = real_pwrite(fd, data, size, offset);
    const int saved = errno;
    Wrote(fd, data, n, offset);
    pthread_mutex_unlock(&lock);
    errno = saved;
    return n;
}
ssize_t pwrite(int fd, const void* data, size_t size, off_t offset) { return PositionedWrite(fd, data, size, offset); }
ssize_t pwrite64(int fd, const void* data, size_t size, off_t offset) { return PositionedWrite(fd, data, size, offset); }

ssize_t copy_file_range(int in, loff_t* inAt, int out, loff_t* outAt, size_t size, unsigned flags) {
    (void)in, (void)inAt, (void)out, (void)outAt, (void)size, (void)flags;
    // The error of a kernel that lacks the call. Bytes copied inside the kernel would not pass
    // through Wrote, and their content would be absent from the data file.
    errno = ENOSYS;
    return -1;
}

static int Truncate(int fd, off_t length) {
    REAL(ftruncate);
    if (!TrackedFile(fd)) return real_ftruncate(fd, length);
    pthread_mutex_lock(&lock);
    const int out = real_ftruncate(fd, length);
    if (out == 0) Line("Z %llu %lld\n", (unsigned long long)fds[fd].ino, (long long)length);
    pthread_mutex_unlock(&lock);
    return out;
}
int ftruncate(int fd, off_t length) { return Truncate(fd, length); }
int ftruncate64(int fd, off_t length) { return Truncate(fd, length); }

// Logged as the size it leaves (Z): the space it reserves holds zeros, as a cut may leave it.
static int Allocate(int fd, int mode, off_t offset, off_t length) {
    REAL(fallocate);
    if (!TrackedFile(fd)) return real_fallocate(fd, mode, offset, length);
    pthread_mutex_lock(&lock);
    const int out = real_fallocate(fd, mode, offset, length);
    const int saved = errno;
    REAL(fstat);
    struct stat st;
    // Asks for the resulting size instead of computing offset plus length: with
    // FALLOC_FL_KEEP_SIZE a file of 100 bytes still has 100 after reserving 4096.
    if (out == 0 && real_fstat(fd, &st) == 0) Line("Z %llu %lld\n", (unsigned long long)fds[fd].ino, (long long)st.st_size);
    pthread_mutex_unlock(&lock);
    errno = saved;
    return out;
}
int fallocate(int fd, int mode, off_t offset, off_t length) { return Allocate(fd, mode, offset, length); }
int fallocate64(int fd, int mode, off_t offset, off_t length) { return Allocate(fd, mode, offset, length); }

// The flush is logged as it starts: what was written before it is what it takes.
static void Flushing(int fd) {
    if (!Recording() || fd < 0 || fd >= MAX_FDS || !fds[fd].on) return;
    pthread_mutex_lock(&lock);
    if (fds[fd].folder) Line("D %s\n", fds[fd].path);
    else Line("S %llu\n", (unsigned long long)fds[fd].ino);
    // Released before the real flush begins, so other threads can go on writing meanwhile; their
    // writes are logged after this line and do not count as flushed.
    pthread_mutex_unlock(&lock);
}
int fsync(int fd) {
    REAL(fsync);
    Flushing(fd);
    return real_fsync(fd);
}
int fdatasync(int fd) {
    REAL(fdatasync);
    Flushing(fd);
    return real_fdatasync(fd);
}
int sync_file_range(int fd, off64_t offset, off64_t bytes, unsigned int flags) {
    // Writes data out but promises nothing of it: not a flush.
    REAL(sync_file_range);
    return real_sync_file_range(fd, offset, bytes, flags);
}

static int Renamed(int result, const char* from, const char* to) {
    // One end under the root is enough, so moves into and out of the recorded tree are logged too.
    // A path that could not be resolved is empty and counts as outside.
    if (result == 0 && (UnderRoot(from) || UnderRoot(to))) Line("R %s %s\n", from, to);
    return result;
}
int rename(const char* from, const char* to) {
    REAL(rename);
    if (!Recording()) return real_rename(from, to);
    pthread_mutex_lock(&lock);
    char a[PATH_MAX], b[PATH_MAX];
    Resolve(AT_FDCWD, from, a);
    Resolve(AT_FDCWD, to, b);
    const int out = Renamed(real_rename(from, to), a, b);
    const int saved = errno;
    pthread_mutex_unlock(&lock);
    errno = saved;
    return out;
}
int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned int flags) {
    REAL(renameat2);
    if (!Recording()) return real_renameat2(fromDir, from, toDir, to, flags);
    pthread_mutex_lock(&lock);
    // Each name is resolved against its own folder descriptor, since the two may differ.
    char a[PATH_MAX], b[PATH_MAX];
    Resolve(fromDir, from, a);
    Resolve(toDir, to, b);
    const int out = Renamed(real_renameat2(fromDir, from, toDir, to, flags), a, b);
    const int saved = errno;
    pthread_mutex_unlock(&lock);
    errno = saved;
    return out;
}
// With flags 0 renameat2 does the same as renameat, so one wrapper records both.
int renameat(int fromDir, const char* from, int toDir, const char* to) { return renameat2(fromDir, from, toDir, to, 0); }

int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) {
    REAL(linkat);
    if (!Recording()) return real_linkat(fromDir, from, toDir, to, flags);
    pthread_mutex_lock(&lock);
    char a[PATH_MAX], b[PATH_MAX];
    Resolve(toDir, to, b);
    int sourceFd = -1;
    // With AT_EMPTY_PATH and an empty name, fromDir is the file itself rather than a folder. In
    // the /proc form the number follows the 14-character prefix: "/proc/self/fd/9" means
    // descriptor 9.
    if ((flags & AT_EMPTY_PATH) && from[0] == 0) sourceFd = fromDir;
    else if (strncmp(from, "/proc/self/fd/", 14) == 0) sourceFd = atoi(from + 14);
    else Resolve(fromDir, from, a);
    const int out = real_linkat(fromDir, from, toDir, to, flags);
    const int saved = errno;
    if (out == 0 && UnderRoot(b)) {
        // A file opened with O_TMPFILE has no earlier name to log, so its inode ties this line to
        // its T and W lines.
        if (sourceFd >= 0) Line("L %llu %s\n", (unsigned long long)InodeOf(sourceFd), b);
        else Line("N %s %s\n", a, b);
    }
    pthread_mutex_unlock(&lock);
    errno = saved;
    return out;
}
int link(const char* from, const char* to) { return linkat(AT_FDCWD, from, AT_FDCWD, to, 0); }

int unlinkat(int dirfd, const char* name, int flags) {
    REAL(unlinkat);
    if (!Recording()) return real_unlinkat(dirfd, name, flags);
    pthread_mutex_lock(&lock);
    char path[PATH_MAX];
    Resolve(dirfd, name, path);
    const int out = real_unlinkat(dirfd, name, flags);
    const int saved = errno;
    // Folders removed through AT_REMOVEDIR get a U line as well.
    if (out == 0 && UnderRoot(path)) Line("U %s\n", path);
    pthread_mutex_unlock(&lock);
    errno = saved;
    return out;
}
int unlink(const char* name) { return unlinkat(AT_FDCWD, name, 0); }
int remove(const char* name) {
    const int out = unlinkat(AT_FDCWD, name, 0);
    // Linux answers EISDIR when unlink is used on a folder, and the second try removes it as one.
    // This relies on unlinkat handing back the errno of the real call.
    return out == 0 || errno != EISDIR ? out : unlinkat(AT_FDCWD, name, AT_REMOVEDIR);
}

int mkdir(const char* name, mode_t mode) {
    REAL(mkdir);
    if (!Recording()) return real_mkdir(name, mode);
    pthread_mutex_lock(&lock);
    char path[PATH_MAX];
    Resolve(AT_FDCWD, name, path);
    const int out = real_mkdir(name, mode);
    const int saved = errno;
    if (out == 0 && UnderRoot(path)) Line("M %s\n", path);
    pthread_mutex_unlock(&lock);
    errno = saved;
    return out;
}

int access(const char* name, int mode) {
    REAL(access);
    const char* mark = strstr(name, "/#mark:");
    // A mark never reaches the file system and always succeeds, but only while recording;
    // otherwise the name is checked like any other. access("/r/#mark:saved") logs "K saved",
    // placed after the changes logged so far.
    if (mark && Recording()) {
        pthread_mutex_lock(&lock);
        Line("K %s\n", mark + 7);
        pthread_mutex_unlock(&lock);
        return 0;
    }
    return real_access(name, mode);
}

// --- restoring: files shown under their recorded inodes ----------------------------------------

static void Remap(struct stat* st) {
    // Stops at the first match, so a result is not mapped again: with 10 to 20 and 20 to 30 in the
    // map, inode 10 is shown as 20.
    for (size_t i = 0; i < mapCount; ++i) {
        if (map[i].now == st->st_ino) {
            st->st_ino = map[i].original;
            return;
        }
    }
}

int fstat(int fd, struct stat* st) {
    REAL(fstat);
    Init();
    const int out = real_fstat(fd, st);
    // A failed call leaves nothing to translate, and without a map the result is passed on as it
    // is.
    if (out == 0 && mapCount) Remap(st);
    return out;
}
int fstat64(int fd, struct stat64* st) {
    REAL(fstat64);
    Init();
    const int out = real_fstat64(fd, st);
    // The cast relies on both structures having the same layout, as they do on 64-bit Linux.
    if (out == 0 && mapCount) Remap((struct stat*)st);
    return out;
}
