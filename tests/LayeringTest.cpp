// The layers the top CMakeLists lists, kept: every project include of a source file names a
// layer its own layer may use, the layers below the window include no Qt header, and only
// codec/ (and its tests) include FFmpeg's headers. Reads the source tree itself, so a new file
// is checked without being registered anywhere.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kSourceDir = VT_SOURCE_DIR;

// What each layer may include besides itself.
const std::map<std::string, std::set<std::string>> kMayUse = {
    {"base", {}},
    {"codec", {"base"}},
    {"engine", {"base", "codec"}},
    {"net", {"base"}},
    {"crash", {"base", "net"}},
    {"ui", {"base", "codec", "engine"}},
    {"cli", {"base", "codec", "engine"}},
    {"app", {"base", "codec", "engine", "net", "crash", "ui"}},
};

// The rooms of ui/ and what each may include of the others: the track and the dialogs never
// reach into the main window, which is given to them from above.
const std::map<std::string, std::set<std::string>> kUiRoomMayUse = {
    {"look", {}},
    {"controls", {"look"}},
    {"track", {"look", "controls"}},
    {"dialogs", {"look", "controls", "track"}},
    {"window", {"look", "controls", "track", "dialogs"}},
};

const std::set<std::string> kWithoutQt = {"base", "codec", "engine", "net", "crash"};

struct Include {
    fs::path file;
    int line = 0;
    std::string name;  // as written between the quotes or brackets
    bool quoted = false;
};

bool IsSource(const fs::path& path) {
    const std::string ext = path.extension().string();
    return ext == ".cpp" || ext == ".h" || ext == ".in";
}

std::vector<Include> IncludesUnder(const fs::path& folder) {
    static const std::regex kInclude(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
    std::vector<Include> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file() || !IsSource(entry.path())) continue;
        std::ifstream in(entry.path());
        std::string text;
        for (int number = 1; std::getline(in, text); ++number) {
            std::smatch match;
            if (std::regex_search(text, match, kInclude))
                found.push_back({fs::relative(entry.path(), kSourceDir), number, match[2].str(), match[1].str() == "\""});
        }
    }
    return found;
}

std::string Where(const Include& include) {
    return include.file.string() + ":" + std::to_string(include.line) + " includes " + include.name;
}

// One offence per line, for the failure message.
std::string Listed(const std::vector<std::string>& offences) {
    std::string all;
    for (const auto& offence : offences) all += offence + "\n";
    return all;
}

// The project folder a quoted include names ("engine/AudioManage.h" -> "engine"), or "".
std::string LayerOf(const std::string& name) {
    const auto slash = name.find('/');
    return slash == std::string::npos ? std::string() : name.substr(0, slash);
}

bool IsQtHeader(const std::string& name) {
    return name.rfind("Q", 0) == 0 || name.rfind("Qt", 0) == 0 || name.rfind("qt", 0) == 0;
}

bool IsFfmpegHeader(const std::string& name) {
    return name.rfind("libav", 0) == 0 || name.rfind("libsw", 0) == 0 || name.rfind("libpostproc", 0) == 0;
}

TEST(LayeringTest, EveryLayerIncludesOnlyTheLayersBelowIt) {
    std::vector<std::string> offences;
    for (const auto& [layer, mayUse] : kMayUse) {
        ASSERT_TRUE(fs::is_directory(kSourceDir / layer)) << layer;
        for (const Include& include : IncludesUnder(kSourceDir / layer)) {
            const std::string target = include.quoted ? LayerOf(include.name) : std::string();
            if (target.empty() || target == layer) continue;
            if (!kMayUse.contains(target)) {
                offences.push_back(Where(include) + " (not a layer)");
            } else if (!mayUse.contains(target)) {
                offences.push_back(Where(include) + " (" + layer + " may not use " + target + ")");
            }
        }
    }
    EXPECT_TRUE(offences.empty()) << Listed(offences);
}

// "ui/track/AudioTrack.h" -> "track"; "" for a name outside ui/.
std::string UiRoomOf(const std::string& name) {
    if (name.rfind("ui/", 0) != 0) return {};
    const auto slash = name.find('/', 3);
    return slash == std::string::npos ? std::string() : name.substr(3, slash - 3);
}

TEST(LayeringTest, EveryUiRoomIncludesOnlyTheRoomsItMayUse) {
    std::vector<std::string> offences;
    for (const auto& [room, mayUse] : kUiRoomMayUse) {
        ASSERT_TRUE(fs::is_directory(kSourceDir / "ui" / room)) << room;
        for (const Include& include : IncludesUnder(kSourceDir / "ui" / room)) {
            if (!include.quoted || LayerOf(include.name) != "ui") continue;
            const std::string target = UiRoomOf(include.name);
            if (target == room) continue;
            if (!kUiRoomMayUse.contains(target)) {
                offences.push_back(Where(include) + " (not a room of ui/)");
            } else if (!mayUse.contains(target)) {
                offences.push_back(Where(include) + " (ui/" + room + " may not use ui/" + target + ")");
            }
        }
    }
    EXPECT_TRUE(offences.empty()) << Listed(offences);
}

// The panel (ui/track/TrackView.h) stands above the track, the ruler and the time fields,
// which draw the view model they are given: no other file of the room includes the panel, so
// no include cycle runs through it.
TEST(LayeringTest, OnlyThePanelItselfIncludesThePanelInTheTrackRoom) {
    std::vector<std::string> offences;
    for (const Include& include : IncludesUnder(kSourceDir / "ui" / "track"))
        if (include.name == "ui/track/TrackView.h" && include.file.stem() != "TrackView") offences.push_back(Where(include));
    EXPECT_TRUE(offences.empty()) << Listed(offences);
}

// Every source of the window layer lives in one of its rooms.
TEST(LayeringTest, EveryUiSourceIsInARoom) {
    std::vector<std::string> loose;
    for (const auto& entry : fs::directory_iterator(kSourceDir / "ui")) {
        const std::string name = entry.path().filename().string();
        if (entry.is_directory() ? !kUiRoomMayUse.contains(name) : name != "CMakeLists.txt") loose.push_back("ui/" + name);
    }
    EXPECT_TRUE(loose.empty()) << Listed(loose);
}

TEST(LayeringTest, LayersBelowTheWindowIncludeNoQtHeader) {
    std::vector<std::string> offences;
    for (const auto& layer : kWithoutQt)
        for (const Include& include : IncludesUnder(kSourceDir / layer))
            if (!include.quoted && IsQtHeader(include.name)) offences.push_back(Where(include));
    EXPECT_TRUE(offences.empty()) << Listed(offences);
}

TEST(LayeringTest, OnlyCodecIncludesFfmpegHeaders) {
    std::vector<std::string> offences;
    for (const char* top : {"base", "codec", "engine", "net", "crash", "ui", "cli", "app", "tests", "bench"}) {
        for (const Include& include : IncludesUnder(kSourceDir / top)) {
            const std::string file = include.file.generic_string();
            const bool inCodec = file.rfind("codec/", 0) == 0 || file.rfind("tests/codec/", 0) == 0;
            if (IsFfmpegHeader(include.name) && !inCodec) offences.push_back(Where(include));
        }
    }
    EXPECT_TRUE(offences.empty()) << Listed(offences);
}

}  // namespace
