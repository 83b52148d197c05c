// Files opened for reading are regular files: anything else is refused at once, by what it
// is, without waiting for a FIFO's writer.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "base/FileHelpers.h"
#include "base/RegularFile.h"
#include "base/ScopedTempFolder.h"
#include "tests/support/FifoWatchdog.h"

namespace vt {
namespace {

namespace fs = std::filesystem;

// Runs each kind of path through OpenRegularFile and compares the whole refusal text, then tries
// the copy and the sync on the FIFO.
TEST(RegularFileTest, OnlyARegularFileOpensAndTheRestIsNamedByWhatItIs) {
    ScopedTempFolder dir("vt-regular");
    const fs::path file = dir.path() / "take.wav";
    // Four bytes, which the size and read checks below count on.
    std::ofstream(file) << "RIFF";
    const fs::path fifo = dir.path() / "pipe.wav";
    ASSERT_TRUE(test::MakeFifo(fifo));
    const fs::path socket = dir.path() / "socket.wav";
    ASSERT_TRUE(test::MakeSocketFile(socket));
    fs::create_directory(dir.path() / "folder.wav");
    fs::create_symlink(file, dir.path() / "link.wav");
    struct Row {
        fs::path path;
        // Added to the open: with O_NOFOLLOW the link itself is judged, without it the file it
        // leads to.
        int extraFlags;
        std::string refusal;  // the whole message; empty when it opens
        // What IsThereButNotRegular answers for the path alone, whatever the flags: false for the
        // link, which leads to a regular file, and false for the missing path.
        bool thereButNotRegular;
    } rows[] = {
        {file, 0, "", false},
        {dir.path() / "link.wav", 0, "", false},
        {fifo, 0, fifo.string() + " is a FIFO, not a regular file", true},
        {fifo, O_NOFOLLOW, fifo.string() + " is a FIFO, not a regular file", true},
        {socket, 0, socket.string() + " is a socket, not a regular file", true},
        {dir.path() / "folder.wav", 0, (dir.path() / "folder.wav").string() + " is a folder, not a regular file", true},
        {"/dev/null", 0, "/dev/null is a character device, not a regular file", true},
        {dir.path() / "link.wav", O_NOFOLLOW, (dir.path() / "link.wav").string() + " is a symbolic link, not a regular file",
         false},
        {dir.path() / "gone.wav", 0, "cannot open " + (dir.path() / "gone.wav").string() + ": No such file or directory",
         false},
    };
    // Started before the first open and stopped after the last, so a wait on the FIFO anywhere in
    // between, the copy and the sync included, is reported by Stop.
    test::FifoWatchdog watchdog({fifo});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path.string() + (row.extraFlags != 0 ? " without following links" : ""));
        // New for each row, so a descriptor from an earlier row cannot pass for this one's.
        UniqueFd fd;
        struct stat st {};
        const Status opened = OpenRegularFile(row.path, fd, row.extraFlags, &st);
        EXPECT_EQ(IsThereButNotRegular(row.path), row.thereButNotRegular);
        if (!row.refusal.empty()) {
            EXPECT_EQ(opened.kind(), ErrorKind::OpenFailed);
            EXPECT_EQ(opened.message(), row.refusal);
            EXPECT_FALSE(fd.valid());
            // A refused row has no descriptor to read from.
            continue;
        }
        ASSERT_TRUE(opened) << opened.message();
        // An ordinary descriptor: blocking reads of the whole file.
        EXPECT_EQ(::fcntl(fd.get(), F_GETFL) & O_NONBLOCK, 0);
        EXPECT_EQ(st.st_size, 4);
        // Larger than the file and zeroed: asking for 8 bytes must return 4 at the end of the
        // file, and the zeros left over terminate the string compared next.
        char text[8] = {};
        EXPECT_EQ(ReadFully(fd.get(), text, sizeof text), 4);
        EXPECT_EQ(std::string(text), "RIFF");
    }
    // The copy and the sync refuse a FIFO as well, and the copy leaves no target.
    const Status copied = CopyFileAtomically(fifo, dir.path() / "copy.wav");
    EXPECT_EQ(copied.message(), fifo.string() + " is a FIFO, not a regular file");
    EXPECT_FALSE(fs::exists(dir.path() / "copy.wav"));
    EXPECT_FALSE(SyncFileData(fifo));
    EXPECT_FALSE(watchdog.Stop()) << "an open waited for the FIFO's writer";
}

}  // namespace
}  // namespace vt
