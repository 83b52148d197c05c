// What the journal calls durable survives a power cut at any moment of a real session.
//
// A real editing session (power_cut_session), ended as by a crash, then restored and edited
// on by a second start, runs under a recorder of its file-system calls (FsRecorder.c). The
// log is replayed here on a model of the working and export folders, and after every call the states a power cut could leave are built: data not yet flushed
// dropped, applied, or torn after its first sector or 4 KiB block; the journal's writes kept
// while other data is dropped; names made since their folder's last flush undone or kept.
// Each state is written into a folder of its own and restored as a restart would. Checked:
// every version, clipboard and export that the state's journal calls durable -- and that the
// journal flushed by that moment called durable (this session discards no version, so a
// promise stays one) -- comes back whole; nothing the journal never named is left; while
// everything the session held was flushed, all of it comes back.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/ScopedTempFolder.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"

namespace vt {
namespace {

namespace fs = std::filesystem;

// A file as the log tells it: what the disk holds for sure, and the writes since.
struct ModelFile {
    std::uint64_t inode = 0;
    std::string durable;
    struct Change {
        std::int64_t offset;
        std::string data;   // a write
        std::int64_t size;  // a truncation when data is empty and size >= 0
    };
    std::vector<Change> pending;
    std::string current;

    static void Apply(std::string& content, const Change& c) {
        if (c.data.empty()) {
            content.resize(static_cast<std::size_t>(c.size), '\0');
            return;
        }
        const auto end = static_cast<std::size_t>(c.offset) + c.data.size();
        if (content.size() < end) content.resize(end, '\0');
        content.replace(static_cast<std::size_t>(c.offset), c.data.size(), c.data);
    }
    void Change_(Change c) {
        Apply(current, c);
        pending.push_back(std::move(c));
    }
    void Flush() {
        durable = current;
        pending.clear();
    }
    // After a power cut: nothing pending kept, all of it, or each write cut after its first
    // `tear`-byte block.
    std::string After(int mode, std::int64_t tear) const {
        if (mode == 0) return durable;
        if (mode == 1) return current;
        std::string content = durable;
        for (Change c : pending) {
            if (!c.data.empty()) {
                const std::int64_t keep = (c.offset / tear + 1) * tear - c.offset;
                if (keep < static_cast<std::int64_t>(c.data.size())) c.data.resize(static_cast<std::size_t>(keep));
            }
            Apply(content, c);
        }
        return content;
    }
};

using Entries = std::map<std::string, int>;  // name -> file
struct ModelFolder {
    Entries current;
    Entries durable;
};

// How a power cut treats what was not flushed.
enum class DataCut { Dropped, Kept, TornSector, TornBlock, JournalOnly };
constexpr DataCut kDataCuts[] = {DataCut::Dropped, DataCut::Kept, DataCut::TornSector, DataCut::TornBlock,
                                 DataCut::JournalOnly};

struct Claims {
    std::map<int, std::pair<std::int64_t, std::uint64_t>> durableVersions;  // n -> bytes, inode
    bool clipboardDurable = false;
    std::pair<std::int64_t, std::uint64_t> clipboard;
    int exported = -1;
};

struct Outcome {
    bool journal = false;
    Claims claims;
    bool restored = false;
    int count = 0, index = 0, exported = -1;
    bool clipboard = false;
    std::set<std::string> files;
};

class PowerCutTest : public ::testing::Test {
protected:
    void SetUp() override {
        source_ = temp_.path() / "tone.wav";
        ASSERT_TRUE(test::MakeTone(source_, 8000, 1, 0.5));
        root_ = temp_.path() / "session";
        for (const char* sub : {"", "/work", "/out"}) fs::create_directories(root_.string() + sub);
        fs::permissions(root_ / "work", fs::perms::owner_all, fs::perm_options::replace);
        fs::create_directories(temp_.path() / "states");
    }

    void Replay(const std::string& log, const std::string& data) {
        folders_[(root_ / "work").string()];
        folders_[(root_ / "out").string()];
        std::istringstream lines(log);
        for (std::string line; std::getline(lines, line);) {
            std::istringstream in(line);
            std::string op;
            in >> op;
            if (op == "K") {
                std::string mark;
                in >> mark;
                // From the call before the mark on, everything was flushed, until the next step.
                const int before = static_cast<int>(points_.size()) - 1;
                if (!flushedSpans_.empty() && flushedSpans_.back().second < 0) flushedSpans_.back().second = before;
                if (mark == "durable") flushedSpans_.push_back({before, -1});
                continue;
            }
            Step(op, in, data);
            points_.push_back(BuildStates());
        }
    }

    void Step(const std::string& op, std::istringstream& in, const std::string& data) {
        std::uint64_t inode = 0;
        std::string path, to;
        if (op == "O") {
            int created = 0;
            in >> inode >> created >> path;
            auto [folder, name] = Split(path);
            if (!folder) return;
            if (!folder->current.count(name)) folder->current[name] = NewFile(inode);
        } else if (op == "T") {
            in >> inode;
            NewFile(inode);
        } else if (op == "W" || op == "Z") {
            std::int64_t offset = 0, length = 0, at = 0;
            if (op == "W") in >> inode >> offset >> length >> at;
            else in >> inode >> length;
            if (!byInode_.count(inode)) return;
            ModelFile& file = files_[static_cast<std::size_t>(byInode_[inode])];
            if (op == "W") file.Change_({offset, data.substr(static_cast<std::size_t>(at), static_cast<std::size_t>(length)), -1});
            else file.Change_({0, {}, length});
        } else if (op == "S") {
            in >> inode;
            if (byInode_.count(inode)) files_[static_cast<std::size_t>(byInode_[inode])].Flush();
        } else if (op == "D") {
            in >> path;
            if (folders_.count(path)) folders_[path].durable = folders_[path].current;
        } else if (op == "R" || op == "N") {
            in >> path >> to;
            auto [from, fromName] = Split(path);
            auto [into, toName] = Split(to);
            if (!from || !into || !from->current.count(fromName)) return;
            const int file = from->current[fromName];
            if (op == "R") from->current.erase(fromName);
            into->current[toName] = file;
        } else if (op == "L") {
            in >> inode >> to;
            auto [into, name] = Split(to);
            if (into && byInode_.count(inode)) into->current[name] = byInode_[inode];
        } else if (op == "U") {
            in >> path;
            auto [folder, name] = Split(path);
            if (folder) folder->current.erase(name);
        }
    }

    std::pair<ModelFolder*, std::string> Split(const std::string& path) {
        const fs::path p(path);
        const auto it = folders_.find(p.parent_path().string());
        if (it == folders_.end()) return {nullptr, ""};
        return {&it->second, p.filename().string()};
    }

    int NewFile(std::uint64_t inode) {
        files_.push_back({});
        files_.back().inode = inode;
        byInode_[inode] = static_cast<int>(files_.size()) - 1;
        return byInode_[inode];
    }

    // The states a cut right now could leave: their numbers, the first the one of flushed
    // data and names only.
    std::vector<int> BuildStates() {
        std::vector<int> ids;
        for (const bool namesKept : {false, true}) {
            for (const DataCut cut : kDataCuts) {
                std::string key;
                std::map<std::string, std::map<std::string, std::pair<int, std::string>>> state;
                for (const auto& [folderPath, folder] : folders_) {
                    for (const auto& [name, file] : namesKept ? folder.current : folder.durable) {
                        const ModelFile& f = files_[static_cast<std::size_t>(file)];
                        const bool journal = name == "session.journal";
                        const int mode = cut == DataCut::Dropped ? 0
                                         : cut == DataCut::Kept  ? 1
                                         : cut == DataCut::JournalOnly ? (journal ? 1 : 0)
                                                                      : 2;
                        std::string content = f.After(mode, cut == DataCut::TornSector ? 512 : 4096);
                        key += folderPath + '/' + name + '#' + std::to_string(file) + '=' + content + '\n';
                        state[folderPath][name] = {file, std::move(content)};
                    }
                }
                const auto [it, added] = keys_.emplace(key, static_cast<int>(keys_.size()));
                if (added) Materialize(it->second, state);
                if (std::find(ids.begin(), ids.end(), it->second) == ids.end()) ids.push_back(it->second);
            }
        }
        return ids;
    }

    void Materialize(int id, const std::map<std::string, std::map<std::string, std::pair<int, std::string>>>& state) {
        const fs::path folder = temp_.path() / "states" / std::to_string(id);
        std::map<int, fs::path> made;
        for (const char* sub : {"work", "out"}) fs::create_directories(folder / sub);
        for (const auto& [folderPath, entries] : state) {
            const fs::path into = folder / fs::path(folderPath).filename();
            for (const auto& [name, file] : entries) {
                const fs::path path = into / name;
                if (made.count(file.first)) {
                    fs::create_hard_link(made[file.first], path);
                    continue;
                }
                std::ofstream(path, std::ios::binary) << file.second;
                made[file.first] = path;
                struct stat st {};
                ASSERT_EQ(::stat(path.c_str(), &st), 0);
                map_ << st.st_ino << ' ' << files_[static_cast<std::size_t>(file.first)].inode << '\n';
            }
        }
        list_ << folder.string() << '\n';
    }

    // The whole content a recorded file ended with; "" when no file had that inode and size.
    std::string ContentOf(std::uint64_t inode, std::int64_t bytes) const {
        for (const ModelFile& f : files_) {
            if (f.inode == inode && static_cast<std::int64_t>(f.current.size()) == bytes) return f.current;
        }
        return "<no such file>";
    }

    static std::map<int, Outcome> ParseOutcomes(const std::string& text) {
        std::map<int, Outcome> outcomes;
        std::istringstream lines(text);
        Outcome* o = nullptr;
        for (std::string line; std::getline(lines, line);) {
            std::istringstream in(line);
            std::string key;
            in >> key;
            if (key == "state") {
                std::string path;
                in >> path;
                o = &outcomes[std::stoi(fs::path(path).filename().string())];
            } else if (!o) {
                continue;
            } else if (key == "claim-version") {
                int n = 0, durable = 0;
                std::int64_t bytes = 0;
                std::uint64_t inode = 0;
                in >> n >> durable >> bytes >> inode;
                o->journal = true;
                if (durable) o->claims.durableVersions[n] = {bytes, inode};
            } else if (key == "claim-clipboard") {
                int durable = 0;
                in >> o->claims.clipboard.first >> o->claims.clipboard.second >> durable;
                o->claims.clipboardDurable = durable == 1;
            } else if (key == "claim-exported") {
                in >> o->claims.exported;
            } else if (key == "restored") {
                std::string first;
                in >> first;
                if (first == "none") continue;
                o->restored = true;
                o->count = std::stoi(first);
                int clipboard = 0;
                in >> o->index >> o->exported >> clipboard;
                o->clipboard = clipboard == 1;
            } else if (key == "file") {
                std::string name;
                in >> name;
                o->files.insert(name);
            }
        }
        return outcomes;
    }

    // What `claims` promise, checked in state `id`; "" when kept.
    std::string Broken(int id, const Outcome& o, const Claims& claims) const {
        const fs::path state = temp_.path() / "states" / std::to_string(id);
        std::ostringstream why;
        for (const auto& [n, mark] : claims.durableVersions) {
            if (!o.restored || n >= o.count) {
                why << "version " << n << " was called durable but is not restored; ";
            } else if (test::ReadText(state / "work" / (std::to_string(n) + ".pcm")) != ContentOf(mark.second, mark.first)) {
                why << "version " << n << " is restored with other bytes; ";
            }
        }
        if (claims.clipboardDurable &&
            (!o.clipboard || test::ReadText(state / "work" / "copy.pcm") != ContentOf(claims.clipboard.second, claims.clipboard.first))) {
            why << "the clipboard was called durable but is not restored whole; ";
        }
        if (claims.exported >= 0) {
            const fs::path exported = state / "out" / exportName_;
            if (!fs::exists(exported) || test::ReadText(exported) != exportContent_) {
                why << "the export was recorded but is " << (fs::exists(exported) ? "not whole" : "missing") << "; ";
            }
            // The session knows it as exported whenever that version is restored.
            if (o.restored && o.count > claims.exported && o.exported != claims.exported) {
                why << "the restored session lost its export; ";
            }
        }
        return why.str();
    }

    ScopedTempFolder temp_{"vt-powercut"};
    fs::path source_, root_;
    std::vector<ModelFile> files_;
    std::map<std::uint64_t, int> byInode_;
    std::map<std::string, ModelFolder> folders_;
    std::map<std::string, int> keys_;
    std::vector<std::vector<int>> points_;
    // [first, last] calls after which everything was flushed; -1: to the end.
    std::vector<std::pair<int, int>> flushedSpans_;
    std::ostringstream map_, list_;
    std::string exportName_, exportContent_;
};

TEST_F(PowerCutTest, WhatTheJournalCallsDurableSurvivesACutAtAnyCall) {
    const fs::path log = temp_.path() / "calls.log";
    const std::string preload = "LD_PRELOAD=" + (test::BinFolder() / "libvt_fs_recorder.so").string();
    const test::ChildResult run =
        test::RunChild({(test::BinFolder() / "power_cut_session").string(), "record", root_.string(), source_.string()},
                       {preload, "VT_FSLOG=" + log.string(), "VT_FSLOG_ROOT=" + root_.string()});
    ASSERT_TRUE(run.exited && run.exitCode == 0) << run.output;
    const std::size_t at = run.output.find("written ");
    ASSERT_NE(at, std::string::npos) << run.output;
    const fs::path written = run.output.substr(at + 8, run.output.find('\n', at) - at - 8);
    exportName_ = written.filename().string();
    exportContent_ = test::ReadText(written);
    ASSERT_FALSE(exportContent_.empty());

    // What the session held each time everything was flushed: before and after the restart.
    struct Held {
        int count, index, exported;
    };
    std::vector<Held> held;
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);) {
        Held h{};
        if (std::sscanf(line.c_str(), "durable %d %d %d", &h.count, &h.index, &h.exported) == 3) held.push_back(h);
    }
    ASSERT_EQ(held.size(), 2u) << run.output;
    EXPECT_EQ(held[0].count, 4);
    EXPECT_EQ(held[0].index, 2);
    EXPECT_EQ(held[0].exported, 2);
    EXPECT_EQ(held[1].count, 5);
    EXPECT_EQ(held[1].index, 4);
    EXPECT_EQ(held[1].exported, 2);

    Replay(test::ReadText(log), test::ReadText(log.string() + ".data"));
    ASSERT_EQ(flushedSpans_.size(), held.size());
    // The model ends as the disk did.
    const ModelFolder& out = folders_[(root_ / "out").string()];
    ASSERT_TRUE(out.current.count(exportName_));
    ASSERT_EQ(files_[static_cast<std::size_t>(out.current.at(exportName_))].current, exportContent_);

    const fs::path mapFile = temp_.path() / "inodes.map";
    const fs::path listFile = temp_.path() / "states.list";
    std::ofstream(mapFile) << map_.str();
    std::ofstream(listFile) << list_.str();
    const test::ChildResult restored =
        test::RunChild({(test::BinFolder() / "power_cut_session").string(), "restore", listFile.string()},
                       {preload, "VT_FSMAP=" + mapFile.string()});
    ASSERT_TRUE(restored.exited && restored.exitCode == 0) << restored.output;
    const std::map<int, Outcome> outcomes = ParseOutcomes(restored.output);
    ASSERT_EQ(outcomes.size(), keys_.size());

    int failures = 0;
    for (std::size_t point = 0; point < points_.size() && failures < 10; ++point) {
        // The journal a cut cannot take: flushed data under flushed names.
        const Outcome& flushed = outcomes.at(points_[point][0]);
        for (const int id : points_[point]) {
            const Outcome& o = outcomes.at(id);
            std::string why = Broken(id, o, o.claims) + Broken(id, o, flushed.claims);
            if (o.restored) {
                for (const std::string& name : o.files) {
                    const std::string stem = fs::path(name).stem().string();
                    const bool version = !stem.empty() && stem.find_first_not_of("0123456789") == std::string::npos &&
                                         std::stoi(stem) < o.count;
                    if (name != "session.journal" && !(name == "copy.pcm" && o.clipboard) && !version) {
                        why += name + " is left though the journal does not name it; ";
                    }
                }
            }
            for (std::size_t span = 0; span < flushedSpans_.size(); ++span) {
                const auto [first, last] = flushedSpans_[span];
                if (static_cast<int>(point) < first || (last >= 0 && static_cast<int>(point) > last)) continue;
                const Held& h = held[span];
                if (!o.restored || o.count != h.count || o.index != h.index || !o.clipboard || o.exported != h.exported) {
                    why += "after everything was flushed the session did not come back whole; ";
                }
            }
            if (!why.empty()) {
                ADD_FAILURE() << "a cut after call " << point << " (state " << id << "): " << why;
                ++failures;
            }
        }
    }
    std::cout << points_.size() << " calls, " << keys_.size() << " states\n";
}

}  // namespace
}  // namespace vt
