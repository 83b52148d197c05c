#pragma once
// Stand-ins for the session's edit operations (cut, copy, paste, silence and file insertion,
// fades, silence removal), with the names and signatures the engine gives them, until those
// are in the build: each refuses with a Status that says so, and the window shows its
// failure notice. Once the engine's edits are built, this file and EngineEdits.cpp go and the
// window includes engine/EditResult.h, engine/ClipboardEdits.h, engine/Effects.h and
// engine/InsertFileJob.h instead.

#include <filesystem>
#include <functional>

#include "app/Status.h"
#include "codec/ProgressHandler.h"

namespace vt {

class AudioManage;

struct Selection {
    double start = 0.0;
    double end = 0.0;
    friend bool operator==(const Selection&, const Selection&) = default;
};

struct EditResult {
    Status status;
    Selection selection;
    bool newVersion = false;
};

EditResult OnCopy(AudioManage& session, Selection selection);
EditResult OnCut(AudioManage& session, Selection selection);
EditResult OnPaste(AudioManage& session, Selection selection);
EditResult InsertSilence(AudioManage& session, Selection selection, double seconds);
EditResult InsertPreparedFile(AudioManage& session, Selection selection);
Selection OnSelectAll(const AudioManage& session);
EditResult OnFadeIn(AudioManage& session, Selection selection);
EditResult OnFadeOut(AudioManage& session, Selection selection);
EditResult RemoveSilence(AudioManage& session, Selection selection);

class InsertFileJob {
public:
    using DoneCallback = std::function<void(Status)>;
    void Start(const AudioManage& session, std::filesystem::path file, IProgressHandler* progress, DoneCallback done);
    void Stop() {}
    void Join() {}
};

}  // namespace vt
