// The program the power-cut test runs under the file-system recorder (FsRecorder.c).
//
//   power_cut_session record ROOT SOURCE
//     A real editing session with a journal in ROOT/work: SOURCE imported, a cut, a paste, a
//     fade, an undo and an export into ROOT/out; then it waits until everything is flushed and
//     sets the mark "durable". Then a restart: a fresh session restores it and edits on (a
//     redo, a fade in), and waits again. Prints "written " and the export's path, and at each
//     "durable" the session's version count, index and exported version.
//   power_cut_session restore LIST
//     For each folder named in LIST (one a line), as a restart after a power cut would: reads
//     what its journal says, then FindRestorableSession and Restore in a fresh session over
//     FOLDER/work, and prints both (see Report) for the test to check.

#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>

#include "engine/AudioManage.h"
#include "engine/ClipboardEdits.h"
#include "engine/Effects.h"
#include "engine/SessionJournal.h"

namespace fs = std::filesystem;
using namespace vt;

namespace {

void Mark(const fs::path& root, const std::string& name) { (void)::access((root / ("#mark:" + name)).c_str(), F_OK); }

int Fail(const std::string& step, const Status& status) {
    std::cerr << step << ": " << status.message() << '\n';
    return 1;
}

// What the window records when a file is open and after each command (its names, output
// choice and the selection shown); with folders this deep the record spans several disk
// sectors, so a cut can tear it.
void RecordWindow(AudioManage& session, Selection selection) {
    const std::string folder = "/home/user/音乐/2026 春季录音/第三场 现场演出/原始素材（未剪辑）/备份副本";
    session.SetWindowState("{\"name\":\"现场演出 第三场 完整版 take\",\"sourceFolder\":\"" + folder +
                               "\",\"toSourceFolder\":false,\"outputFolder\":\"" + folder +
                               "/导出/最终混音版本\",\"format\":\"mp3\",\"quality\":320,\"start\":" +
                               std::to_string(selection.start) + ",\"end\":" + std::to_string(selection.end) + "}",
                           selection);
}

// Everything is flushed: the mark "durable", and what the session holds for the test.
void Durable(const fs::path& root, AudioManage& session) {
    session.WaitForDurability();
    Mark(root, "durable");
    std::cout << "durable " << session.versionCount() << ' ' << session.historyIndex() << ' ' << session.exportedIndex()
              << std::endl;
}

int Record(const fs::path& root, const fs::path& source) {
    const fs::path work = root / "work";
    {
        AudioManage session(work);
        session.KeepJournal();
        AudioInfo info;
        if (Status s = session.ImportFile(source, info); !s) return Fail("import", s);
        session.AdoptImport(info);
        RecordWindow(session, {0.1, 0.2});
        Mark(root, "imported");
        if (Status s = OnCut(session, {0.1, 0.2}).status; !s) return Fail("cut", s);
        RecordWindow(session, {0.3, 0.3});
        Mark(root, "cut");
        if (Status s = OnPaste(session, {0.3, 0.3}).status; !s) return Fail("paste", s);
        RecordWindow(session, {0.05, 0.4});
        Mark(root, "pasted");
        if (Status s = OnFadeOut(session, {0.05, 0.4}).status; !s) return Fail("fade", s);
        RecordWindow(session, {0.0, 0.0});
        Mark(root, "faded");
        if (!session.Undo()) return Fail("undo", Status::Fail(ErrorKind::InvalidArgument, "undo did nothing"));
        RecordWindow(session, {0.0, 0.1});
        Mark(root, "undone");
        fs::path written;
        const ExportRequest request = session.BuildExportRequest(root / "out", "take", std::time(nullptr));
        if (Status s = session.ExportToFile(request, {}, &written); !s) return Fail("export", s);
        // As the window does once an export ended.
        session.UpdateJournal();
        Mark(root, "exported");
        std::cout << "written " << written.string() << std::endl;
        Durable(root, session);
        // The process ends here without closing the session, as in a crash.
    }
    // The next start restores it, which writes the journal anew over the old one, and edits on.
    AudioManage session(work);
    session.KeepJournal();
    const std::optional<JournalRecord> found = FindRestorableSession(work);
    if (!found) return Fail("restore", Status::Fail(ErrorKind::InvalidArgument, "no session to restore"));
    if (Status s = session.Restore(*found); !s) return Fail("restore", s);
    Mark(root, "restored");
    if (!session.Redo()) return Fail("redo", Status::Fail(ErrorKind::InvalidArgument, "redo did nothing"));
    Mark(root, "redone");
    if (Status s = OnFadeIn(session, {0.0, 0.1}).status; !s) return Fail("fade in", s);
    RecordWindow(session, {0.0, 0.1});
    Mark(root, "faded in");
    Durable(root, session);
    return 0;
}

// Lines: "claim none" or "claim-version N DURABLE BYTES INODE"..., "claim-clipboard BYTES
// INODE DURABLE", "claim-exported I"; then "restored none" or "restored COUNT INDEX EXPORTED
// CLIPBOARD", "file NAME" for each working file left; "end".
void Report(const fs::path& state) {
    const fs::path work = state / "work";
    std::cout << "state " << state.string() << '\n';
    if (const auto claims = ReadJournal(work)) {
        for (std::size_t n = 0; n < claims->versions.size(); ++n) {
            const JournalVersion& v = claims->versions[n];
            std::cout << "claim-version " << n << ' ' << v.durable << ' ' << v.file.bytes << ' ' << v.file.inode << '\n';
        }
        std::cout << "claim-clipboard " << claims->clipboard.bytes << ' ' << claims->clipboard.inode << ' '
                  << claims->clipboardDurable << '\n';
        std::cout << "claim-exported " << claims->exportedIndex << '\n';
    } else {
        std::cout << "claim none\n";
    }
    if (const auto found = FindRestorableSession(work)) {
        AudioManage session(work);
        if (Status s = session.Restore(*found); !s) {
            std::cout << "restore-failed " << s.message() << '\n';
        } else {
            std::cout << "restored " << session.versionCount() << ' ' << session.historyIndex() << ' '
                      << session.exportedIndex() << ' ' << (found->clipboard.bytes >= 0) << '\n';
        }
    } else {
        std::cout << "restored none\n";
    }
    for (const auto& entry : fs::directory_iterator(work)) std::cout << "file " << entry.path().filename().string() << '\n';
    std::cout << "end\n";
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "record" && argc == 4) return Record(argv[2], argv[3]);
    if (mode == "restore" && argc == 3) {
        std::ifstream list(argv[2]);
        for (std::string line; std::getline(list, line);) Report(line);
        return 0;
    }
    std::cerr << "usage: power_cut_session record ROOT SOURCE | restore LIST\n";
    return 2;
}
