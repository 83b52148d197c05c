/*
 * Runs the built vellumtone-cli as a separate process and checks its exit code, its output and the
 * files it leaves. The fixture makes a short stereo tone in a temporary folder; a test hands Cli()
 * a shell string of input and steps, then reads stdout through KeyValues() or the captured stderr
 * through Stderr(). That stderr file is shared state which the next run overwrites, so it must be
 * read before another Cli() call. Much of the coverage is tables of arguments with the expected
 * exit code and message, and several tests end by checking that TMPDIR is empty again.
 */
#include <gtest/gtest.h>

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/FifoWatchdog.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TypedTimeTable.h"

namespace vt {
namespace {

class CliTest : public ::testing::Test {
protected:
    void SetUp() override {
        tone_ = dir_.path() / "tone one.wav";
        ASSERT_TRUE(test::MakeTone(tone_, 22050, 2, 1.5));
    }

    // Runs vellumtone-cli with TMPDIR pointing into the test's folder (or `tmp`); returns the
    // exit code.
    int Cli(const std::string& args, std::string* out = nullptr, std::filesystem::path tmp = {}) {
        // Only the default folder is created here. A caller that passes its own `tmp` must supply
        // an existing one, as the tmpfs rows do.
        if (tmp.empty()) {
            tmp = tmp_;
            std::filesystem::create_directories(tmp_);
        }
        // The command goes through a shell and `args` is pasted in as it stands, so file names
        // inside it must already be quoted with Q(). The tone's own name has a space in it, so a
        // forgotten Q() splits it into two arguments.
        const std::string command = "TMPDIR=" + test::ShellQuote(tmp.string()) + " " +
                                    test::ShellQuote((test::BinFolder() / "vellumtone-cli").string()) + " " + args +
                                    " 2>" + test::ShellQuote((dir_.path() / "stderr.txt").string());
        return test::RunCommand(command, out);
    }
    // Holds the messages of the latest Cli() run only, because the `2>` redirection truncates the
    // file each time.
    std::string Stderr() { return test::ReadText(dir_.path() / "stderr.txt"); }
    std::string Q(const std::filesystem::path& p) { return test::ShellQuote(p.string()); }

    ScopedTempFolder dir_{"vt-cli"};
    // Initialised from dir_, so it has to stay declared after it: members are built in declaration
    // order.
    std::filesystem::path tmp_ = dir_.path() / "tmp";
    std::filesystem::path tone_;
};

// Splits at the first '=', so a value may itself contain one. Lines without '=' are dropped, and a
// key printed twice keeps its last value, which matters when `info` runs more than once. Looking
// up an absent key with [] gives an empty string, so a string comparison fails cleanly while
// std::stod would throw.
std::map<std::string, std::string> KeyValues(const std::string& text) {
    std::map<std::string, std::string> values;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const auto eq = line.find('=');
        if (eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return values;
}

TEST_F(CliTest, InfoDescribesTheImportedFile) {
    std::string out;
    ASSERT_EQ(Cli(Q(tone_) + " info", &out), 0) << Stderr();
    auto values = KeyValues(out);
    EXPECT_EQ(values["rate"], "22050");
    EXPECT_EQ(values["channels"], "2");
    // 1.5 s at 22050 Hz is 33075 frames; a frame covers both channels, so the count is not
    // doubled.
    EXPECT_EQ(values["frames"], "33075");
    EXPECT_EQ(values["seconds"], "1.5");
    EXPECT_EQ(values["version"], "0");
    EXPECT_EQ(values["versions"], "1");
    // A fresh import has an empty selection at the start: equal start and end mean a cursor.
    EXPECT_EQ(values["selection_start"], "0");
    EXPECT_EQ(values["selection_end"], "0");
    EXPECT_TRUE(std::filesystem::is_empty(tmp_)) << "the private working folder must be removed at exit";
}

TEST_F(CliTest, PcmWritesTheCurrentVersion) {
    const auto out = dir_.path() / "out.raw";
    // With a single version there is nothing to undo or redo; these steps must still exit with 0
    // and let the following ones run, leaving the imported samples unchanged.
    ASSERT_EQ(Cli(Q(tone_) + " undo redo source pcm " + Q(out)), 0) << Stderr();
    EXPECT_TRUE(test::ReadPcm(out) == test::FfmpegDecode(tone_));
}

TEST_F(CliTest, ExitCodesAndMessages) {
    // The unnamed streams are destroyed at the end of their statements, which flushes and closes
    // the files before the CLI opens them.
    std::ofstream(dir_.path() / "notes.txt") << "text";
    std::ofstream(dir_.path() / "broken.mp3") << "not audio at all";
    ASSERT_TRUE(test::WriteWav(dir_.path() / "crafted.wav", 441'000'000u, 1, 4410));
    struct Row {
        // Code 2 stands for wrong usage, 3 for an input of an unsupported type, and 1 for a file
        // that cannot be read or written. The same notes.txt gives 3 as the input but 1 as the
        // file to insert.
        std::string args;
        int code;
        const char* message;  // expected in stderr
    } rows[] = {
        {"", 2, "no input file"},
        {Q(tone_) + " dance", 2, "unknown step 'dance'"},
        {Q(tone_) + " pcm", 2, "needs PATH"},
        {Q(dir_.path() / "missing.wav") + " wobble", 2, "unknown step"},  // usage is checked first
        {Q(dir_.path() / "notes.txt") + " info", 3, "unsupported file type"},
        {Q(dir_.path() / "missing.wav") + " info", 1, "missing.wav"},
        {Q(dir_.path() / "broken.mp3") + " info", 1, "broken.mp3"},
        {Q(dir_.path() / "crafted.wav") + " info", 1, "a sample rate of 441000000 Hz; rates from 4 to 768000 Hz"},
        {Q(tone_) + " pcm " + Q(dir_.path() / "no-such-folder" / "x.raw"), 1, "no-such-folder"},
        {Q(tone_) + " select 1 0.5 cut", 2, "ends before it starts"},
        {Q(tone_) + " silence soon", 2, "'soon' is not a number"},
        {Q(tone_) + " insert " + Q(dir_.path() / "notes.txt"), 1, "not a supported file type"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(Cli(row.args), row.code) << row.args;
        // A fragment is enough here, so the wording around it can change without breaking the row.
        EXPECT_NE(Stderr().find(row.message), std::string::npos) << row.args << ": " << Stderr();
    }
    EXPECT_TRUE(std::filesystem::is_empty(tmp_));
}

// What is no regular file is refused at once by what it is, as the input and as a file to
// insert, with the exit code of any input that cannot be read: nothing waits for a FIFO's
// writer (a child that hangs is killed at the deadline and fails the row).
TEST_F(CliTest, AFifoSocketOrFolderIsRefusedAtOnce) {
    const std::filesystem::path fifo = dir_.path() / "pipe.mp3";
    const std::filesystem::path socket = dir_.path() / "socket.wav";
    const std::filesystem::path folder = dir_.path() / "folder.flac";
    ASSERT_TRUE(test::MakeFifo(fifo));
    ASSERT_TRUE(test::MakeSocketFile(socket));
    std::filesystem::create_directory(folder);
    // Cli() would create this folder, but this test starts the program directly, and the final
    // is_empty() throws on a missing folder.
    std::filesystem::create_directories(tmp_);
    struct Row {
        std::vector<std::string> args;
        std::string message;
    } rows[] = {
        {{fifo.string(), "info"}, fifo.string() + " is a FIFO, not a regular file"},
        {{socket.string(), "info"}, socket.string() + " is a socket, not a regular file"},
        {{folder.string(), "info"}, folder.string() + " is a folder, not a regular file"},
        {{tone_.string(), "insert", fifo.string()}, fifo.string() + " is a FIFO, not a regular file"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.args.front() + " " + row.args.at(1));
        // The arguments go to the child as a vector with no shell between, so the paths are
        // deliberately left without Q(); quotes would become part of the file names.
        std::vector<std::string> argv{(test::BinFolder() / "vellumtone-cli").string()};
        argv.insert(argv.end(), row.args.begin(), row.args.end());
        const test::ChildResult result = test::RunChild(argv, {"TMPDIR=" + tmp_.string()}, 60);
        // An ASSERT, so the first hang ends the test instead of spending the deadline again on the
        // remaining rows.
        ASSERT_FALSE(result.timedOut) << "it waited on the FIFO";
        EXPECT_TRUE(result.exited);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_NE(result.output.find(row.message), std::string::npos) << result.output;
    }
    EXPECT_TRUE(std::filesystem::is_empty(tmp_));
}

// Bad arguments and bad places to write: each a message naming the problem and a defined
// exit code, nothing written, no crash (a signal gives an exit code above 128).
TEST_F(CliTest, BadInputTable) {
    // Starts like a WAV file and then breaks off, so it passes as a supported type by its name and
    // has to be refused when it is read.
    std::ofstream(dir_.path() / "broken.wav") << "RIFF and nothing more";
    std::ofstream(dir_.path() / "plain file") << "not a folder";
    // Its rate once sized the insert's conversion buffers: the CLI aborted with bad_alloc.
    ASSERT_TRUE(test::WriteWav(dir_.path() / "crafted.wav", 2'116'800'000u, 8, 4410));
    // Already shell-quoted, for pasting into a command. The existence check below builds the plain
    // path again, since the quoted text is not a file name.
    const std::string out = Q(dir_.path() / "out.raw");
    struct Row {
        std::string args;
        int code;
        const char* message;
    } rows[] = {
        {"info --bogus", 2, "unknown step '--bogus'"},
        {"''", 2, "unknown step ''"},
        {"select 1 x", 2, "'x' is not a number"},
        {"cursor 1,5", 2, "'1,5' is not a number"},
        {"silence nan", 2, "'nan' is not a number"},
        {"silence inf", 2, "'inf' is not a number"},
        {"select -1 0.5", 2, "cannot be negative"},
        {"cursor -0.01", 2, "cannot be negative"},
        {"silence -2", 2, "longer than 0 s"},
        {"silence 0", 2, "longer than 0 s"},
        {"silence 1e300", 2, "at most 24 hours"},
        {"silence 86401", 2, "at most 24 hours"},
        {"select 1e300 end", 2, "past the end of the audio (1.5 s)"},
        {"select 0 2", 2, "'2' is past the end of the audio (1.5 s)"},
        {"cursor 1.6", 2, "past the end"},
        {"select end 0", 2, "ends before it starts"},
        {"insert " + Q(dir_.path() / "missing.wav"), 1, "missing.wav"},
        {"insert " + Q(dir_.path() / "broken.wav"), 1, "broken.wav"},
        {"insert " + Q(dir_.path()), 1, "not a supported file type"},
        {"insert " + Q(dir_.path() / "crafted.wav"), 1, "a sample rate of 2116800000 Hz; rates from 4 to 768000 Hz"},
        {"export " + Q(dir_.path() / "missing"), 1, "missing is not a folder"},
        {"export " + Q(dir_.path() / "plain file"), 1, "plain file is not a folder"},
        {"export " + Q(dir_.path() / "plain file" / "below"), 1, "below is not a folder"},
        // Writing into /proc is refused even to root, as a read-only folder would be.
        {"export /proc/self", 1, "cannot create a file in /proc/self"},
        {"pcm /proc/self/out.raw", 1, "/proc/self"},
        {"pcm " + Q(dir_.path() / "plain file" / "x.raw"), 1, "plain file"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.args);
        // A `pcm` step follows the bad one in each row. If the failed step did not stop the run,
        // or if steps ran before the later ones were looked at, out.raw could appear and the check
        // below would catch it.
        EXPECT_EQ(Cli(Q(tone_) + " " + row.args + " pcm " + out), row.code) << Stderr();
        EXPECT_NE(Stderr().find(row.message), std::string::npos) << Stderr();
        EXPECT_FALSE(std::filesystem::exists(dir_.path() / "out.raw")) << "steps after the failed one ran";
    }
    // Kept out of the table because the loop appends `pcm PATH`: those words would fill the place
    // of the absent END, and the message would be a different one.
    EXPECT_EQ(Cli(Q(tone_) + " select 1"), 2);
    EXPECT_NE(Stderr().find("step 'select' needs START END"), std::string::npos) << Stderr();
    EXPECT_TRUE(std::filesystem::is_empty(tmp_));
    // Counts the entries directly in the folder, so a stray file fails the test whatever its name,
    // including a `missing` folder created by the export row. A new fixture file in this test must
    // raise the 6.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()), {}), 6)
        << "the tone, its stderr, tmp, broken.wav, crafted.wav and the plain file; nothing else was written";
}

// A tmpfs of its own over a private folder (needs root, as in CI): small, or read-only.
class OwnTmpfs {
public:
    explicit OwnTmpfs(const char* options, unsigned long flags = 0) {
        // errno is turned into text right after the failed mount, before another call can change
        // it. A failure is only recorded, so the test can skip its rows when it lacks the
        // privilege.
        if (::mount("tmpfs", folder_.path().c_str(), "tmpfs", flags, options) == 0) mounted_ = true;
        else why_ = std::strerror(errno);
    }
    ~OwnTmpfs() {
        // Runs before folder_ is destroyed, so the mount is gone by the time the folder is cleaned
        // up. MNT_DETACH takes it out of the tree even if something still holds it open.
        if (mounted_) ::umount2(folder_.path().c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    const std::string& why() const { return why_; }
    const std::filesystem::path& path() const { return folder_.path(); }

private:
    ScopedTempFolder folder_{"vt-cli-tmpfs"};
    bool mounted_ = false;
    std::string why_;
};

// Each message names its cause; a step that changes nothing says so on one line and is no
// failure.
TEST_F(CliTest, MessagesNameTheirCause) {
    std::ofstream(dir_.path() / "fake.mp3") << "this is text, not audio\n";
    // 33075 frames of 2 channels and 2 bytes make the 132,300 bytes, about twice the 65,536
    // available. The working folder can therefore be created and the failure comes while the
    // samples are written.
    const OwnTmpfs full("size=64k");  // the decoded tone needs 132,300 bytes
    // One megabyte would hold the decoded tone, so the read-only flag is the only thing that can
    // fail the run.
    const OwnTmpfs readOnly("size=1m", MS_RDONLY);
    struct Row {
        const char* what;
        std::string args;
        std::filesystem::path tmp;  // TMPDIR; empty: the test's own
        int code;
        std::string message;
        // Defaults to false so that only the two tmpfs rows have to set it.
        bool needsRoot = false;
    } rows[] = {
        {"not audio", Q(dir_.path() / "fake.mp3") + " info", {}, 1,
         (dir_.path() / "fake.mp3").string() + " is not audio that FFmpeg can read ("},
        {"a missing input", Q(dir_.path() / "missing.mp3") + " info", {}, 1,
         "cannot open " + (dir_.path() / "missing.mp3").string() + ": " + std::strerror(ENOENT)},
        {"a missing output folder", Q(tone_) + " export " + Q(dir_.path() / "out2"), {}, 1,
         (dir_.path() / "out2").string() + " is not a folder: it does not exist"},
        {"paste with an empty clipboard", Q(tone_) + " paste", {}, 0,
         "vellumtone-cli: paste: nothing was done: the clipboard is empty\n"},
        {"undo at the first version", Q(tone_) + " undo", {}, 0,
         "vellumtone-cli: undo: nothing was done: this is the first version\n"},
        {"a full disk", Q(tone_) + " info", full.path(), 1,
         std::string("cannot write the decoded audio: ") + std::strerror(ENOSPC), true},
        {"a read-only working folder", Q(tone_) + " info", readOnly.path(), 1,
         "vellumtone-cli: cannot create a working folder in " + readOnly.path().string() + ": " + std::strerror(EROFS),
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Without the mounts both paths are ordinary writable folders, where the import would
        // succeed and the rows would fail for the wrong reason. One failed mount skips both rows.
        if (row.needsRoot && !(full.mounted() && readOnly.mounted())) {
            std::cout << "skipped (cannot mount a tmpfs, needs root): " << row.what << '\n';
            continue;
        }
        EXPECT_EQ(Cli(row.args, nullptr, row.tmp), row.code) << Stderr();
        EXPECT_NE(Stderr().find(row.message), std::string::npos) << Stderr();
        if (row.code == 0) {
            // The whole text is compared, final newline included, so an extra warning fails the
            // row. Failing rows only need to contain their message.
            EXPECT_EQ(Stderr(), row.message) << "one line, and only it";
        }
    }
    // Looked at while the tmpfs is still mounted. The run that hit ENOSPC must have removed its
    // partial data and its working folder.
    if (full.mounted()) {
        EXPECT_TRUE(std::filesystem::is_empty(full.path())) << "nothing is left on the full disk";
    }
}

TEST_F(CliTest, PathsWithSpacesAndNonAsciiCharacters) {
    // The apostrophe also tests the quoting: pasted in raw, it would open a quoted string in the
    // shell command.
    const auto folder = dir_.path() / "dossier d'été 音频";
    std::filesystem::create_directory(folder);
    const auto input = folder / "chanson à moi 歌.flac";
    const auto insert = folder / "插入 文件.wav";
    ASSERT_TRUE(test::MakeTone(input, 22050, 2, 1.0));
    ASSERT_TRUE(test::MakeTone(insert, 22050, 2, 0.5));
    std::string out;
    ASSERT_EQ(Cli(Q(input) + " cursor end insert " + Q(insert) + " export " + Q(folder) + " pcm " +
                  Q(folder / "sortie ü.raw"), &out),
              0)
        << Stderr();
    // 1.0 s plus the inserted 0.5 s is 33075 frames at 22050 Hz, and ReadPcm counts single
    // samples, hence the factor 2.
    EXPECT_EQ(test::ReadPcm(folder / "sortie ü.raw").size(), 33075u * 2);
    ASSERT_FALSE(out.empty());
    // The export prints the path of its file as the first line of stdout. The cut is at the
    // newline because the path contains spaces.
    const std::filesystem::path exported = out.substr(0, out.find('\n'));
    EXPECT_EQ(exported.parent_path(), folder);
    // rfind with position 0 is a prefix test: the name must begin with the input's name without
    // its extension and an underscore, while the rest is left open.
    EXPECT_EQ(exported.filename().string().rfind("chanson à moi 歌_", 0), 0u) << exported;
    EXPECT_EQ(test::Probe(exported).codec, "mp3");
}

TEST_F(CliTest, EditStepsLeaveTheSelectionTheEditPrescribes) {
    // Differs from the tone in both rate and channel count, so the insert row also shows that 0.5
    // s of it stays 0.5 s after conversion.
    const auto mono = dir_.path() / "mono.wav";
    ASSERT_TRUE(test::MakeTone(mono, 44100, 1, 0.5));
    struct Row {
        std::string steps;
        double seconds, start, end;
        // Counts the edits that changed the audio: select, cursor and copy add nothing. In the
        // second row 1.5 - 0.5 + 0.25 gives 1.25 s, and delete and paste make version 2.
        // remove-silence finds nothing to remove in a steady tone, so the version stays 0.
        int version;
    } rows[] = {
        {"select 0.5 1 cut", 1.0, 0.5, 0.5, 1},
        // The paste brings back what was copied, not what the delete removed.
        {"select 0 0.25 copy select 0.5 1 delete cursor 0 paste", 1.25, 0.0, 0.25, 2},
        {"select 0.5 1 copy cursor 0 paste", 2.0, 0.0, 0.5, 1},
        {"cursor end silence 0.25", 1.75, 1.5, 1.75, 1},
        {"cursor 0.5 insert " + Q(mono), 2.0, 0.5, 1.0, 1},
        {"all fade-in fade-out", 1.5, 0.0, 1.5, 2},
        {"select 0 end remove-silence", 1.5, 0.0, 1.5, 0},
    };
    for (const auto& row : rows) {
        std::string out;
        // Has to be an ASSERT: after a failed run the values would be empty strings, and std::stod
        // throws on them.
        ASSERT_EQ(Cli(Q(tone_) + " " + row.steps + " info", &out), 0) << row.steps << ": " << Stderr();
        auto values = KeyValues(out);
        // One frame at 22050 Hz lasts about 0.000045 s, so the tolerance allows for the rounding
        // of printed seconds but not for an error of three frames.
        EXPECT_NEAR(std::stod(values["seconds"]), row.seconds, 1e-4) << row.steps;
        EXPECT_NEAR(std::stod(values["selection_start"]), row.start, 1e-4) << row.steps;
        EXPECT_NEAR(std::stod(values["selection_end"]), row.end, 1e-4) << row.steps;
        EXPECT_EQ(values["version"], std::to_string(row.version)) << row.steps;
    }
}

// The typed times the window's time fields are tested with (tests/ui/window/SelectionInputTest.cpp)
// land on the same frames here, and the same ones are refused.
TEST_F(CliTest, TypedTimesLandOnTheSameFramesAsInTheWindow) {
    // One tone file for each pair of rate and channels, made on first use and shared by the rows
    // with that format.
    std::map<std::pair<int, int>, std::filesystem::path> files;
    for (const test::TypedTimeRow& row : test::kTypedTimeRows) {
        SCOPED_TRACE(std::string(row.text) + " at " + std::to_string(row.format.rate) + " Hz, " +
                     std::to_string(row.format.channels) + " channels");
        // [] inserts an empty path for a new format, which the check below takes as not made yet.
        // Being a reference, it stores the new name in the map.
        std::filesystem::path& file = files[{row.format.rate, row.format.channels}];
        if (file.empty()) {
            file = dir_.path() / (std::to_string(row.format.rate) + "-" + std::to_string(row.format.channels) + ".wav");
            ASSERT_TRUE(test::MakeTone(file, row.format.rate, row.format.channels, test::kTypedTimeFileSeconds));
        }
        std::string out;
        const int code = Cli(Q(file) + " cursor " + row.text + " info", &out);
        // A negative frame marks a text that must be refused; the message then has to quote the
        // text as typed.
        if (row.frame < 0) {
            EXPECT_NE(code, 0) << out;
            EXPECT_NE(Stderr().find(row.text), std::string::npos) << Stderr();
            continue;
        }
        ASSERT_EQ(code, 0) << Stderr();
        const std::string frame = std::to_string(row.frame);
        // A cursor is a selection whose start and end are the same frame, so the number appears
        // twice.
        EXPECT_EQ(KeyValues(out)["selection_frames"], frame + " " + frame);
    }
    // The selection from two typed times, and what an edit removes of it.
    std::string out;
    // Relies on the table above having a 44100 Hz stereo row, whose file is reused. 12.345 s is
    // frame 544414.5 and 13.579 s is frame 598833.9; rounded to the nearest they are 544415 and
    // 598834.
    ASSERT_EQ(Cli(Q(files[{44100, 2}]) + " select 12.345 13.579 info delete info", &out), 0) << Stderr();
    EXPECT_NE(out.find("selection_frames=544415 598834\n"), std::string::npos) << out;
    // The delete removes 54419 frames, which leaves 827581 of 882000. Only the second `info` can
    // print that; the search runs over the output of both.
    EXPECT_NE(out.find("frames=" + std::to_string(882000 - (598834 - 544415)) + "\n"), std::string::npos) << out;
}

TEST_F(CliTest, HelpAndVersion) {
    std::string out;
    EXPECT_EQ(Cli("--help", &out), 0);
    EXPECT_NE(out.find("Usage: vellumtone-cli INPUT [STEP ...]"), std::string::npos);
    EXPECT_NE(out.find("pcm PATH"), std::string::npos);
    out.clear();
    EXPECT_EQ(Cli("--timings " + Q(tone_) + " all", &out), 0);
    // The import is timed under its own name and a step under the word that was typed, here `all`.
    EXPECT_NE(Stderr().find("vellumtone-cli: import took "), std::string::npos) << Stderr();
    EXPECT_NE(Stderr().find("vellumtone-cli: all took "), std::string::npos) << Stderr();
    out.clear();
    EXPECT_EQ(Cli("--version", &out), 0);
    // Only the program's name is fixed, so a new version number does not break the test.
    EXPECT_EQ(out.rfind("vellumtone-cli ", 0), 0u);
}

}  // namespace
}  // namespace vt
