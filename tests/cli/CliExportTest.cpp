/*
 * Runs the built command-line program through the shell on a generated tone and judges it from
 * outside, by exit code, stdout, stderr and the files it leaves. The steps in one command line
 * take effect from left to right on the same working audio, so an export shows the edits and the
 * format set before it. Each export prints the path it wrote as a line on stdout, which the tests
 * read back to find and probe the file; messages and progress are looked for on stderr.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <vector>
#include <string>

#include "tests/support/TestSupport.h"

namespace vt {
namespace {

namespace fs = std::filesystem;
using test::ShellQuote;

// GoogleTest builds a new fixture for each test, so each has its own folder and source. The source
// lies alone in `src`, which lets a test count the entries there to see whether an export was
// written beside it.
class CliExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The extra dot is deliberate: exports are named from the part before the first dot, so
        // this source gives names that begin with "My_".
        source_ = folder_.path() / "src" / "My.Song.wav";
        fs::create_directories(source_.parent_path());
        ASSERT_TRUE(test::MakeTone(source_, 44100, 2, 1.0));
    }

    // Runs the CLI on the source with `steps`; stdout goes to `out`, stderr to `err`.
    int Run(const std::string& steps, std::string& out, std::string& err) {
        // The file is kept outside `src` so that it does not disturb the entry count there. The
        // shell's 2> empties it on each run, so `err` holds the messages of the latest run only.
        const fs::path errFile = folder_.path() / "stderr.txt";
        // `steps` goes in unquoted so that the shell splits it into arguments. Callers must quote
        // any path they put into it.
        const int code = test::RunCommand(ShellQuote((test::BinFolder() / "vellumtone-cli").string()) + " " +
                                              ShellQuote(source_.string()) + " " + steps + " 2>" +
                                              ShellQuote(errFile.string()),
                                          &out);
        err = test::ReadText(errFile);
        return code;
    }

    ScopedTempFolder folder_{"vt-cli-export"};
    fs::path source_;
};

// The one written path, checked for its folder and name.
void ExpectExportIn(const std::string& out, const fs::path& folder) {
    // This has to stop the function, because back() on an empty string is undefined.
    ASSERT_FALSE(out.empty());
    ASSERT_EQ(out.back(), '\n');
    const fs::path written = out.substr(0, out.size() - 1);
    // equivalent asks whether both paths lead to the same folder on disk, so a different spelling
    // of the path does not matter.
    EXPECT_TRUE(fs::equivalent(written.parent_path(), folder)) << written;
    // The whole name must match, with six parts of date and time joined by hyphens, as in
    // My_2024-05-06-08-18-58.mp3.
    EXPECT_TRUE(std::regex_match(written.filename().string(),
                                 std::regex(R"(My_\d{4}-\d\d-\d\d-\d\d-\d\d-\d\d\.mp3)")))
        << written;
    const auto facts = test::Probe(written);
    EXPECT_EQ(facts.codec, "mp3");
    EXPECT_EQ(facts.channels, 2);
}

TEST_F(CliExportTest, ExportsBesideTheSourceOrIntoDir) {
    std::string out, err;
    ASSERT_EQ(Run("export", out, err), 0) << err;
    ExpectExportIn(out, source_.parent_path());
    // Run sends stderr to a file, so no bar may appear in it.
    EXPECT_EQ(err.find("Exporting"), std::string::npos) << "progress drawn although stderr is no terminal";

    const fs::path dir = folder_.path() / "chosen";
    fs::create_directory(dir);
    out.clear();
    ASSERT_EQ(Run("export " + ShellQuote(dir.string()) + " info", out, err), 0) << err;
    // `info` adds its own lines after the path, so only the first line is passed on, with its
    // newline. Without any newline, npos + 1 wraps to 0 and the empty string fails the first check
    // in ExpectExportIn.
    ExpectExportIn(out.substr(0, out.find('\n') + 1), dir);
}

TEST_F(CliExportTest, BadFolderFailsWithMessageAndWritesNothing) {
    std::string out, err;
    const fs::path missing = folder_.path() / "missing";
    // Exit code 1 marks a step that failed while running; a usage error gives 2, as the format
    // tests show.
    EXPECT_EQ(Run("export " + ShellQuote(missing.string()), out, err), 1);
    EXPECT_TRUE(out.empty());
    EXPECT_NE(err.find("export"), std::string::npos) << err;
    EXPECT_NE(err.find(missing.string()), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(missing));
    // The one entry is the source itself, so the failed export did not fall back to the source's
    // folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(source_.parent_path()), fs::directory_iterator()), 1);
}

// Two exports in one run (the same second, most likely) print two paths, both written; an
// export of empty audio fails with a message and writes nothing.
TEST_F(CliExportTest, EveryExportGetsItsOwnFileAndEmptyAudioIsRefused) {
    const fs::path dir = folder_.path() / "two";
    fs::create_directory(dir);
    std::string out, err;
    // The first export holds the full second and the second what is left after the delete, 1.0 -
    // 0.5 = 0.5 s. The lengths checked below therefore show that each path belongs to its own
    // state of the audio.
    ASSERT_EQ(Run("export " + ShellQuote(dir.string()) + " select 0 0.5 delete export " + ShellQuote(dir.string()), out,
                  err),
              0)
        << err;
    std::istringstream lines(out);
    std::vector<fs::path> printed;
    for (std::string line; std::getline(lines, line);) printed.push_back(line);
    ASSERT_EQ(printed.size(), 2u) << out;
    EXPECT_NE(printed[0], printed[1]);
    // Two files on disk show that the second export did not overwrite the first.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
    // The margin allows for the padding MP3 adds, as it stores audio in whole frames.
    EXPECT_NEAR(test::Probe(printed[0]).seconds, 1.0, 0.1);
    EXPECT_NEAR(test::Probe(printed[1]).seconds, 0.5, 0.1);

    const fs::path empty = folder_.path() / "empty";
    fs::create_directory(empty);
    out.clear();
    // The selection covers the whole one-second tone, so nothing is left after the delete.
    EXPECT_NE(Run("select 0 1 delete export " + ShellQuote(empty.string()), out, err), 0);
    EXPECT_NE(err.find("no audio to export"), std::string::npos) << err;
    EXPECT_TRUE(fs::is_empty(empty));
}

TEST_F(CliExportTest, DrawsProgressWhenStderrIsATerminal) {
    // script(1) runs the command on a pseudo-terminal and copies what it printed.
    const std::string command = ShellQuote((test::BinFolder() / "vellumtone-cli").string()) + " " +
                                ShellQuote(source_.string()) + " all fade-in export";
    std::string text;
    // The paths are quoted for the inner shell, and the whole command once more as a single
    // argument for the outer one. The option -e makes script return the command's exit code;
    // without it, a failed export could still give 0 here.
    ASSERT_EQ(test::RunCommand("script -qefc " + ShellQuote(command) + " /dev/null </dev/null", &text), 0) << text;
    EXPECT_NE(text.find("Exporting ["), std::string::npos) << text;
    EXPECT_NE(text.find("100%"), std::string::npos) << text;
    // An edit draws its own bar, ended before the next step's.
    EXPECT_NE(text.find("Fading in [########################################] 100%"), std::string::npos) << text;
}

// `format NAME [QUALITY]` is checked before the import: a name or quality it cannot take is a
// usage error naming it, and nothing runs.
TEST_F(CliExportTest, FormatStepArguments) {
    const fs::path out = folder_.path() / "out.raw";
    // The rows cover two kinds of bad quality: text that is no usable number, such as "fast" or
    // 128.5, and a number outside the format's range, such as 600 where Opus stops at 512.
    struct Row {
        std::string steps;
        int code;
        const char* message;  // in stderr; empty for none
    } rows[] = {
        {"format flac", 0, ""},
        {"format MP3 128 format opus format vorbis 8 format m4a 192 format source 160 format wav", 0, ""},
        {"format ogg", 2, "format: unknown format 'ogg' (mp3, wav, flac, opus, vorbis, m4a or source)"},
        {"format mp3 fast", 2, "format: 'fast' is not a bit rate in kbit/s for mp3 (a whole number above 0)"},
        {"format opus 0", 2, "'0' is not a bit rate in kbit/s for opus"},
        {"format m4a 128.5", 2, "'128.5' is not a bit rate in kbit/s for m4a"},
        {"format vorbis -1", 2, "'-1' is not a Vorbis quality for vorbis"},
        {"format source 99999999999", 2, "is not a bit rate in kbit/s or a Vorbis quality for source"},
        {"format opus 600", 2, "Opus takes 6 to 512 kbit/s"},
        {"format vorbis 11", 2, "format: "},
        {"format wav 320", 2, "format: wav is lossless and takes no quality"},
        {"format flac 5", 2, "flac is lossless and takes no quality"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.steps);
        std::string stdoutText, err;
        // Each row ends with a `pcm` step whose file serves as a marker: it exists only if the
        // steps were really run.
        EXPECT_EQ(Run(row.steps + " pcm " + ShellQuote(out.string()), stdoutText, err), row.code) << err;
        if (*row.message) {
            EXPECT_NE(err.find(row.message), std::string::npos) << err;
        }
        EXPECT_EQ(fs::exists(out), row.code == 0) << "the steps ran after a usage error, or not at all";
        // Without this, the file of a good row would make a later refused row look as if it had
        // run. Removing a missing file is no error.
        fs::remove(out);
    }
    // Checked before the input is read: a missing input is not what the message names.
    std::string stdoutText;
    // 2>&1 joins stderr to the captured output, where the message is looked for.
    const std::string command = ShellQuote((test::BinFolder() / "vellumtone-cli").string()) + " " +
                                ShellQuote((folder_.path() / "missing.wav").string()) + " format ogg 2>&1";
    EXPECT_EQ(test::RunCommand(command, &stdoutText), 2);
    EXPECT_NE(stdoutText.find("unknown format 'ogg'"), std::string::npos) << stdoutText;
}

// The issue's own run: the audio after a delete leaves as FLAC, exactly the working audio; a
// later `format` changes the exports after it (MP3 at the bit rate asked for).
TEST_F(CliExportTest, FormatStepSetsTheExportsThatFollowIt) {
    // Replaces the one-second tone from SetUp, so that a second can be cut from the middle with
    // audio left on both sides.
    ASSERT_TRUE(test::MakeTone(source_, 44100, 2, 3.0));
    const fs::path dir = folder_.path() / "out";
    fs::create_directory(dir);
    const fs::path raw = folder_.path() / "working.raw";
    std::string out, err;
    // `pcm` stands between the two exports, so the raw file holds the same audio that went into
    // the FLAC just before it.
    ASSERT_EQ(Run("select 1 2 delete format flac export " + ShellQuote(dir.string()) + " pcm " +
                      ShellQuote(raw.string()) + " format mp3 128 export " + ShellQuote(dir.string()),
                  out, err),
              0)
        << err;
    std::istringstream lines(out);
    std::vector<fs::path> printed;
    for (std::string line; std::getline(lines, line);) printed.push_back(line);
    ASSERT_EQ(printed.size(), 2u) << out;
    EXPECT_TRUE(std::regex_match(printed[0].filename().string(),
                                 std::regex(R"(My_\d{4}-\d\d-\d\d-\d\d-\d\d-\d\d\.flac)")))
        << printed[0];
    EXPECT_EQ(test::Probe(printed[0]).codec, "flac");
    const std::vector<std::int16_t> working = test::ReadPcm(raw);
    // Three seconds less the deleted one leave 2 s * 44100 frames * 2 channels = 176400 samples.
    ASSERT_EQ(working.size(), 2u * 44100 * 2);
    // FLAC is lossless, so the samples must be equal with no tolerance, which would not hold for
    // the MP3 below.
    EXPECT_TRUE(test::FfmpegDecode(printed[0]) == working) << "the FLAC is not exactly the working audio";

    EXPECT_EQ(printed[1].extension(), ".mp3");
    const auto mp3 = test::Probe(printed[1]);
    EXPECT_EQ(mp3.codec, "mp3");
    // The step takes kbit/s and the probe reports bit/s, so 128 becomes 128000.
    EXPECT_EQ(mp3.bitRate, 128000);
}

// What the editor writes, it opens again: an export in each format imports in the CLI.
TEST_F(CliExportTest, AnExportInEachFormatOpensAgain) {
    const fs::path dir = folder_.path() / "out";
    fs::create_directory(dir);
    for (const char* format : {"mp3", "wav", "flac", "opus", "vorbis", "m4a"}) {
        SCOPED_TRACE(format);
        std::string out, err;
        ASSERT_EQ(Run(std::string("format ") + format + " export " + ShellQuote(dir.string()), out, err), 0) << err;
        ASSERT_FALSE(out.empty());
        const fs::path written = out.substr(0, out.find('\n'));
        std::string info;
        // Reads the export back in a second run of the program, with stderr joined in so that a
        // failed import explains itself in the message.
        ASSERT_EQ(test::RunCommand(ShellQuote((test::BinFolder() / "vellumtone-cli").string()) + " " +
                                       ShellQuote(written.string()) + " info 2>&1",
                                   &info),
                  0)
            << written << ": " << info;
        EXPECT_NE(info.find("channels=2\n"), std::string::npos) << info;
        const auto at = info.find("seconds=");
        // Must stop the test when the key is missing, because npos + 8 would wrap to 7 and a
        // number would be read from the wrong place.
        ASSERT_NE(at, std::string::npos) << info;
        // The key "seconds=" is 8 characters long, and stod stops at the first character after the
        // number. The margin leaves room for codecs that pad the audio.
        EXPECT_NEAR(std::stod(info.substr(at + 8)), 1.0, 0.05) << info;
    }
}

}  // namespace
}  // namespace vt
