#include <ostream>

#include "app/FileHelpers.h"
#include "cli/CliContext.h"

namespace vt::cli {

namespace {

Status Info(CliContext& ctx, const StepArgs&) {
    const AudioManage& s = ctx.session;
    const int channels = s.info().channels > 0 ? s.info().channels : 1;
    ctx.out << "file=" << s.info().sourcePath.string() << '\n'
            << "rate=" << s.info().sampleRate << '\n'
            << "channels=" << s.info().channels << '\n'
            << "frames=" << s.GetCurrentSamples() / channels << '\n'
            << "seconds=" << s.GetCurrentDuration() << '\n'
            << "version=" << s.historyIndex() << '\n'
            << "versions=" << s.versionCount() << '\n'
            << "selection_start=" << ctx.selectionStart << '\n'
            << "selection_end=" << ctx.selectionEnd << '\n';
    return Status::Ok();
}

Status WritePcm(CliContext& ctx, const StepArgs& args) {
    return CopyFileAtomically(ctx.session.GetCurrentVersionPath(), args.at(0));
}

Status Undo(CliContext& ctx, const StepArgs&) {
    ctx.session.Undo();
    return Status::Ok();
}

Status Redo(CliContext& ctx, const StepArgs&) {
    ctx.session.Redo();
    return Status::Ok();
}

Status Source(CliContext& ctx, const StepArgs&) {
    ctx.session.ReturnToSource();
    return Status::Ok();
}

}  // namespace

const std::vector<StepSpec>& AllSteps() {
    static const std::vector<StepSpec> steps = {
        {"info", 0, 0, "", "print rate, channels, frames, seconds, version, versions and the selection", &Info},
        {"pcm", 1, 1, "PATH", "write the current version as raw signed 16-bit little-endian PCM", &WritePcm},
        {"undo", 0, 0, "", "go back one version", &Undo},
        {"redo", 0, 0, "", "go forward one version", &Redo},
        {"source", 0, 0, "", "return to the imported source (version 0)", &Source},
    };
    return steps;
}

const StepSpec* FindStep(const std::string& name) {
    for (const auto& step : AllSteps()) {
        if (name == step.name) return &step;
    }
    return nullptr;
}

}  // namespace vt::cli
