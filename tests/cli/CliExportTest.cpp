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

class CliExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        source_ = folder_.path() / "src" / "My.Song.wav";
        fs::create_directories(source_.parent_path());
        ASSERT_TRUE(test::MakeTone(source_, 44100, 2, 1.0));
    }

    // Runs the CLI on the source with `steps`; stdout goes to `out`, stderr to `err`.
    int Run(const std::string& steps, std::string& out, std::string& err) {
        const fs::path errFile = folder_.path() / "stderr.txt";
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
    ASSERT_FALSE(out.empty());
    ASSERT_EQ(out.back(), '\n');
    const fs::path written = out.substr(0, out.size() - 1);
    EXPECT_TRUE(fs::equivalent(written.parent_path(), folder)) << written;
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
    EXPECT_EQ(err.find("Exporting"), std::string::npos) << "progress drawn although stderr is no terminal";

    const fs::path dir = folder_.path() / "chosen";
    fs::create_directory(dir);
    out.clear();
    ASSERT_EQ(Run("export " + ShellQuote(dir.string()) + " info", out, err), 0) << err;
    ExpectExportIn(out.substr(0, out.find('\n') + 1), dir);
}

TEST_F(CliExportTest, BadFolderFailsWithMessageAndWritesNothing) {
    std::string out, err;
    const fs::path missing = folder_.path() / "missing";
    EXPECT_EQ(Run("export " + ShellQuote(missing.string()), out, err), 1);
    EXPECT_TRUE(out.empty());
    EXPECT_NE(err.find("export"), std::string::npos) << err;
    EXPECT_NE(err.find(missing.string()), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(missing));
    EXPECT_EQ(std::distance(fs::directory_iterator(source_.parent_path()), fs::directory_iterator()), 1);
}

// Two exports in one run (the same second, most likely) print two paths, both written; an
// export of empty audio fails with a message and writes nothing.
TEST_F(CliExportTest, EveryExportGetsItsOwnFileAndEmptyAudioIsRefused) {
    const fs::path dir = folder_.path() / "two";
    fs::create_directory(dir);
    std::string out, err;
    ASSERT_EQ(Run("export " + ShellQuote(dir.string()) + " select 0 0.5 delete export " + ShellQuote(dir.string()), out,
                  err),
              0)
        << err;
    std::istringstream lines(out);
    std::vector<fs::path> printed;
    for (std::string line; std::getline(lines, line);) printed.push_back(line);
    ASSERT_EQ(printed.size(), 2u) << out;
    EXPECT_NE(printed[0], printed[1]);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
    EXPECT_NEAR(test::Probe(printed[0]).seconds, 1.0, 0.1);
    EXPECT_NEAR(test::Probe(printed[1]).seconds, 0.5, 0.1);

    const fs::path empty = folder_.path() / "empty";
    fs::create_directory(empty);
    out.clear();
    EXPECT_NE(Run("select 0 1 delete export " + ShellQuote(empty.string()), out, err), 0);
    EXPECT_NE(err.find("no audio to export"), std::string::npos) << err;
    EXPECT_TRUE(fs::is_empty(empty));
}

TEST_F(CliExportTest, DrawsProgressWhenStderrIsATerminal) {
    // script(1) runs the command on a pseudo-terminal and copies what it printed.
    const std::string command = ShellQuote((test::BinFolder() / "vellumtone-cli").string()) + " " +
                                ShellQuote(source_.string()) + " all fade-in export";
    std::string text;
    ASSERT_EQ(test::RunCommand("script -qefc " + ShellQuote(command) + " /dev/null </dev/null", &text), 0) << text;
    EXPECT_NE(text.find("Exporting ["), std::string::npos) << text;
    EXPECT_NE(text.find("100%"), std::string::npos) << text;
    // An edit draws its own bar, ended before the next step's.
    EXPECT_NE(text.find("Fading in [########################################] 100%"), std::string::npos) << text;
}

}  // namespace
}  // namespace vt
