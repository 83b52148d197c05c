#include <ctime>
#include <filesystem>
#include <ostream>
#include <system_error>

#include "app/FileHelpers.h"
#include "cli/CliContext.h"
#include "cli/PlayStep.h"
#include "cli/TerminalProgress.h"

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

// Exports the current version as the editor does, into DIR or beside the source.
Status Export(CliContext& ctx, const StepArgs& args) {
    AudioManage& session = ctx.session;
    std::filesystem::path folder = args.empty() ? session.info().folder : std::filesystem::path(args[0]);
    if (folder.empty()) folder = ".";
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) {
        return Status::Fail(ErrorKind::WriteFailed, folder.string() + " is not a folder");
    }
    const ExportRequest request =
        session.BuildExportRequest(folder, NameUpToFirstDot(session.info().fileName), std::time(nullptr));

    TerminalProgress progress("Exporting");
    if (ctx.progressOnTerminal) session.codec().progress.store(&progress);
    const Status status = session.ExportToFile(request);
    session.codec().progress.store(nullptr);
    progress.Finish();
    if (!status) return status;
    ctx.out << request.outputPath.string() << '\n';
    return Status::Ok();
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

Status Play(CliContext& ctx, const StepArgs&) { return PlayAndWait(ctx); }

}  // namespace

const std::vector<StepSpec>& AllSteps() {
    static const std::vector<StepSpec> steps = {
        {"info", 0, 0, "", "print rate, channels, frames, seconds, version, versions and the selection", &Info},
        {"pcm", 1, 1, "PATH", "write the current version as raw signed 16-bit little-endian PCM", &WritePcm},
        {"export", 0, 1, "[DIR]", "export the current version as MP3 into DIR (default: the source's folder); prints its path", &Export},
        {"undo", 0, 0, "", "go back one version", &Undo},
        {"redo", 0, 0, "", "go forward one version", &Redo},
        {"source", 0, 0, "", "return to the imported source (version 0)", &Source},
        {"play", 0, 0, "", "play the selection (or from the cursor to the end) on the default output device", &Play},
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
