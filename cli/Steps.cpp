/*
 * Carries out the steps of a run and holds the table that ties their names to functions. FindStep
 * gives the caller a row of that table, whose function then runs with the shared context and the
 * step's arguments. The steps pass state to each other through that context: the selection, kept
 * in seconds, and the export format that `format` sets and `export` reads. Edits go through
 * EditStep, which hands the current selection to the engine and lets Apply store the one that
 * comes back. The argument counts in the table are enforced while the run is planned, so a step
 * can read its required arguments without counting them.
 */
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iterator>
#include <optional>
#include <ostream>
#include <sstream>
#include <system_error>

#include "base/FileHelpers.h"
#include "cli/CliContext.h"
#include "cli/PlayStep.h"
#include "cli/TerminalProgress.h"
#include "engine/ClipboardEdits.h"
#include "engine/Effects.h"
#include "engine/ExactTime.h"
#include "engine/InsertFileJob.h"

namespace vt::cli {

namespace {

Status Info(CliContext& ctx, const StepArgs&) {
    const AudioManage& s = ctx.session;
    // Seconds print with the stream's precision, six significant digits by default, so 3723.4567
    // shows as 3723.46. The selection is therefore also given in frames.
    ctx.out << "file=" << s.info().sourcePath.string() << '\n'
            << "rate=" << s.info().sampleRate << '\n'
            << "channels=" << s.info().channels << '\n'
            << "frames=" << s.GetCurrentFrames() << '\n'
            << "seconds=" << s.GetCurrentDuration() << '\n'
            << "version=" << s.historyIndex() << '\n'
            << "versions=" << s.versionCount() << '\n'
            << "selection_start=" << ctx.selectionStart << '\n'
            << "selection_end=" << ctx.selectionEnd << '\n'
            << "selection_frames=" << s.info().SecondsToFrames(ctx.selectionStart) << ' '
            << s.info().SecondsToFrames(ctx.selectionEnd) << '\n';
    return Status::Ok();
}

Status WritePcm(CliContext& ctx, const StepArgs& args) {
    // The table demands exactly one argument, so args.at(0) cannot throw here.
    return CopyFileAtomically(ctx.session.GetCurrentVersionPath(), args.at(0));
}

// Exports the current version as the editor does, into DIR or beside the source.
Status Export(CliContext& ctx, const StepArgs& args) {
    AudioManage& session = ctx.session;
    std::filesystem::path folder = args.empty() ? session.info().folder : std::filesystem::path(args[0]);
    // An empty path would make stat fail with ENOENT, so the current directory stands in for it.
    if (folder.empty()) folder = ".";
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) {
        // errno is read right after stat, before another call can overwrite it.
        const char* why = errno == ENOENT ? "it does not exist" : std::strerror(errno);
        return Status::Fail(ErrorKind::WriteFailed, folder.string() + " is not a folder: " + why);
    }
    if (!S_ISDIR(st.st_mode)) return Status::Fail(ErrorKind::WriteFailed, folder.string() + " is not a folder");
    const ExportRequest request = session.BuildExportRequest(folder, NameUpToFirstDot(session.info().fileName),
                                                             std::time(nullptr), ctx.exportFormat);

    // Without a terminal the job gets a null handler, nothing is drawn, and Finish then prints
    // nothing.
    TerminalProgress progress("Exporting");
    std::filesystem::path written;
    const Status status =
        session.ExportToFile(request, JobControl{ctx.stop, ctx.progressOnTerminal ? &progress : nullptr}, &written);
    // Ends the bar's line before the path, or the error that main prints, is written.
    progress.Finish();
    if (!status) return status;
    ctx.out << written.string() << '\n';
    return Status::Ok();
}

// "mp3, wav, flac, opus, vorbis, m4a or source".
std::string FormatNames() {
    std::string names;
    for (const ExportFormatKind kind : kAllExportFormats) {
        // The separator goes in front of a name, so the first gets none and the last gets " or ".
        // The last is recognised by its value, which holds as long as no kind is listed twice.
        if (!names.empty()) names += kind == kAllExportFormats[std::size(kAllExportFormats) - 1] ? " or " : ", ";
        names += ExportFormatName(kind);
    }
    return names;
}

// NAME [QUALITY] of a `format` step: a known name, and a quality only for a format that
// takes one, as a whole number above 0 within what its encoder takes (the source's kind is
// known only after the import, and checked by the export).
Status ParseFormat(const StepArgs& args, ExportFormat& format) {
    // Runs twice for one step: through CheckFormat while the run is planned, then through Format
    // when its turn comes. The message for an unknown name lists the accepted ones.
    const std::optional<ExportFormatKind> kind = ExportFormatNamed(args.at(0));
    if (!kind) return Status::Fail(ErrorKind::InvalidArgument, "unknown format '" + args[0] + "' (" + FormatNames() + ")");
    // Quality 0 stands for "none typed", which is why a typed 0 has to be refused below. The kind
    // is stored before the quality is checked, so after a failure the caller's format has already
    // changed.
    format = {*kind, 0};
    if (args.size() < 2) return Status::Ok();
    const std::string name(ExportFormatName(*kind));
    if (!TakesQuality(*kind)) return Status::Fail(ErrorKind::InvalidArgument, name + " is lossless and takes no quality");
    const std::string& text = args[1];
    const char* const end = text.data() + text.size();
    int quality = 0;
    // from_chars skips no blanks and takes no leading plus sign. "192k" stops at the k, short of
    // the end, and "99999999999" reports out of range. "-5" parses, and is refused by the test for
    // a number above 0.
    const auto [stop, error] = std::from_chars(text.data(), end, quality);
    if (text.empty() || error != std::errc() || stop != end || quality <= 0) {
        // Only the wording depends on the kind: with `source` it is not yet known which of the two
        // scales applies.
        const char* what = *kind == ExportFormatKind::Vorbis   ? "a Vorbis quality"
                           : *kind == ExportFormatKind::Source ? "a bit rate in kbit/s or a Vorbis quality"
                                                               : "a bit rate in kbit/s";
        return Status::Fail(ErrorKind::InvalidArgument,
                            "'" + text + "' is not " + what + " for " + name + " (a whole number above 0)");
    }
    format.quality = quality;
    // The range the encoder takes is known before the import for every kind but the source's.
    return CheckQuality(format);
}

// Parses into a local that is thrown away, as there is no context yet while the run is planned.
// Sharing ParseFormat keeps this check and the step itself from disagreeing.
Status CheckFormat(const StepArgs& args) {
    ExportFormat format;
    return ParseFormat(args, format);
}

Status Format(CliContext& ctx, const StepArgs& args) { return ParseFormat(args, ctx.exportFormat); }

// A step that changes nothing says so on one line; it is no failure.
void SayNothingDone(CliContext& ctx, const char* step, const char* why) {
    // Goes to the error stream, so that standard output carries only results such as the exported
    // path.
    ctx.err << "vellumtone-cli: " << step << ": nothing was done: " << why << '\n';
}

Status Undo(CliContext& ctx, const StepArgs&) {
    // Version 0 has nothing before it. The step still returns Ok, so the steps after it run.
    if (ctx.session.historyIndex() == 0) SayNothingDone(ctx, "undo", "this is the first version");
    else ctx.session.Undo();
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

// Decimal seconds as typed ("12.345"), kept exact until they become a frame.
std::optional<ExactTime> ParseTime(const std::string& text) { return ExactTime::ParseDecimal(text); }

// main turns InvalidArgument into the usage exit code, even when the mistake is found only after
// the import.
Status NotSeconds(const std::string& text) {
    return Status::Fail(ErrorKind::InvalidArgument, "'" + text + "' is not a number of seconds");
}

// A time within the current version, or `end`: its nearest frame (the window's rule), not
// negative and not past the last frame; as the seconds of that frame.
Status ParseTimeInAudio(const CliContext& ctx, const std::string& text, double& seconds) {
    const AudioInfo& info = ctx.session.info();
    const std::int64_t frames = ctx.session.GetCurrentFrames();
    // `end` keeps this value and so lands exactly on the frame count, with no conversion from
    // seconds.
    std::int64_t frame = frames;
    if (text != "end") {
        const std::optional<ExactTime> time = ParseTime(text);
        if (!time) return NotSeconds(text);
        // The sign is tested on the text because a tiny negative time could round to frame 0 and
        // pass unnoticed.
        if (text.front() == '-') return Status::Fail(ErrorKind::InvalidArgument, "'" + text + "': a time cannot be negative");
        frame = info.FrameAt(*time);
    }
    // The frame count itself is allowed, as it marks the end. With 441000 frames at 44100 Hz,
    // "10.00001" is 441000.441, rounds to 441000 and is accepted; "10.0001" is 441004.41, rounds
    // to 441004 and is refused.
    if (frame > frames) {
        std::ostringstream message;
        message << "'" << text << "' is past the end of the audio (" << ctx.session.GetCurrentDuration() << " s)";
        return Status::Fail(ErrorKind::InvalidArgument, message.str());
    }
    seconds = info.FramesToSeconds(frame);
    return Status::Ok();
}

Selection CurrentSelection(const CliContext& ctx) { return {ctx.selectionStart, ctx.selectionEnd}; }

// Applies the selection an edit prescribes; its status is the step's.
Status Apply(CliContext& ctx, const EditResult& result) {
    // After a failed edit the result's selection is ignored and the old one stays.
    if (result.status) {
        ctx.selectionStart = result.selection.start;
        ctx.selectionEnd = result.selection.end;
    }
    return result.status;
}

Status Select(CliContext& ctx, const StepArgs& args) {
    // Both times go into locals first, so a bad END does not leave a new START behind in the
    // context.
    double start = 0, end = 0;
    if (Status s = ParseTimeInAudio(ctx, args.at(0), start); !s) return s;
    if (Status s = ParseTimeInAudio(ctx, args.at(1), end); !s) return s;
    // Compares times already taken to frames. Equal ones pass and give a cursor.
    if (end < start) return Status::Fail(ErrorKind::InvalidArgument, "the selection ends before it starts");
    ctx.selectionStart = start;
    ctx.selectionEnd = end;
    return Status::Ok();
}

Status Cursor(CliContext& ctx, const StepArgs& args) {
    double at = 0;
    if (Status s = ParseTimeInAudio(ctx, args.at(0), at); !s) return s;
    // A cursor is a selection whose start and end are equal.
    ctx.selectionStart = ctx.selectionEnd = at;
    return Status::Ok();
}

Status All(CliContext& ctx, const StepArgs&) {
    const Selection all = OnSelectAll(ctx.session);
    ctx.selectionStart = all.start;
    ctx.selectionEnd = all.end;
    return Status::Ok();
}

// Runs one edit, its progress drawn as "<label> [###   ]" on a terminal, and applies its result.
template <typename Edit>
Status EditStep(CliContext& ctx, const char* label, Edit&& edit) {
    EditResult result;
    {
        // The block ends the progress line before the status goes back to main, which may print an
        // error. The edit holds a pointer to this object, so it must be done with it when it
        // returns.
        TerminalProgress progress(label);
        result = edit(ctx.session, CurrentSelection(ctx),
                      EditJob{nullptr, JobControl{ctx.stop, ctx.progressOnTerminal ? &progress : nullptr}});
    }
    return Apply(ctx, result);
}

// Copy also goes through Apply, so the selection OnCopy returns becomes the current one.
Status Copy(CliContext& ctx, const StepArgs&) {
    return EditStep(ctx, "Copying", [](AudioManage& s, Selection sel, const EditJob& job) { return OnCopy(s, sel, job); });
}
Status Cut(CliContext& ctx, const StepArgs&) {
    return EditStep(ctx, "Cutting", [](AudioManage& s, Selection sel, const EditJob& job) { return OnCut(s, sel, job); });
}
Status Delete(CliContext& ctx, const StepArgs&) {
    return EditStep(ctx, "Deleting",
                    [](AudioManage& s, Selection sel, const EditJob& job) { return OnDelete(s, sel, job); });
}
Status Paste(CliContext& ctx, const StepArgs&) {
    // The file's bytes halved are its 16-bit samples; fewer of them than channels is less than one
    // frame. In stereo, 2 bytes make 1 sample and count as empty, while 4 bytes make one frame and
    // are pasted.
    if (GetFileSize64(ctx.session.ClipboardPath()) / 2 < ctx.session.info().channels) {
        SayNothingDone(ctx, "paste", "the clipboard is empty");
        return Status::Ok();
    }
    return EditStep(ctx, "Pasting", [](AudioManage& s, Selection sel, const EditJob& job) { return OnPaste(s, sel, job); });
}
Status FadeIn(CliContext& ctx, const StepArgs&) {
    return EditStep(ctx, "Fading in",
                    [](AudioManage& s, Selection sel, const EditJob& job) { return OnFadeIn(s, sel, job); });
}
Status FadeOut(CliContext& ctx, const StepArgs&) {
    return EditStep(ctx, "Fading out",
                    [](AudioManage& s, Selection sel, const EditJob& job) { return OnFadeOut(s, sel, job); });
}

Status Silence(CliContext& ctx, const StepArgs& args) {
    const std::optional<ExactTime> time = ParseTime(args.at(0));
    if (!time) return NotSeconds(args.at(0));
    // The engine takes it to whole frames by the rule every typed time follows.
    const double seconds = time->seconds();
    // Written as a negation, so that zero, negative values and NaN are all refused.
    if (!(seconds > 0)) {
        return Status::Fail(ErrorKind::InvalidArgument, "'" + args.at(0) + "': the silence must be longer than 0 s");
    }
    return EditStep(ctx, "Inserting silence", [seconds](AudioManage& s, Selection sel, const EditJob& job) {
        return InsertSilence(s, sel, seconds, job);
    });
}

Status RemoveSilent(CliContext& ctx, const StepArgs&) {
    return EditStep(ctx, "Removing silence",
                    [](AudioManage& s, Selection sel, const EditJob& job) { return RemoveSilence(s, sel, job); });
}

Status Insert(CliContext& ctx, const StepArgs& args) {
    Status prepared;
    {
        // The block ends the decoding line before the second bar starts on its own.
        TerminalProgress progress("Decoding");
        prepared = PrepareInsertFile(ctx.session, args.at(0), JobControl{ctx.stop, ctx.progressOnTerminal ? &progress : nullptr});
    }
    // InsertPreparedFile gets no path: it relies on what PrepareInsertFile left in the session, so
    // it must not run after a failed preparation.
    if (!prepared) return prepared;
    return EditStep(ctx, "Inserting",
                    [](AudioManage& s, Selection sel, const EditJob& job) { return InsertPreparedFile(s, sel, job); });
}

}  // namespace

const std::vector<StepSpec>& AllSteps() {
    // Built once, on the first call, and never changed, so the pointers FindStep gives out stay
    // valid for the whole run. A row without a last function has its arguments checked only when
    // it runs. main looks for "play" by name to warm up the device, so a rename has to be made
    // there too.
    static const std::vector<StepSpec> steps = {
        {"info", 0, 0, "", "print rate, channels, frames, seconds, version, versions and the selection", &Info},
        {"pcm", 1, 1, "PATH", "write the current version as raw signed 16-bit little-endian PCM", &WritePcm},
        {"export", 0, 1, "[DIR]", "export the current version into DIR (default: the source's folder); prints its path.\n"
                                          "MP3 at 320 kbit/s unless a 'format' step came before", &Export},
        {"format", 1, 2, "NAME [QUALITY]", "the exports after it write NAME: mp3, wav, flac, opus, vorbis, m4a,\n"
         "or source (the source's own format where it can be written, else mp3);\n"
         "QUALITY: the bit rate in kbit/s (default mp3 320, opus 160, m4a 256),\n"
         "or the Vorbis quality (default 6); wav and flac take none", &Format, &CheckFormat},
        {"undo", 0, 0, "", "go back one version", &Undo},
        {"redo", 0, 0, "", "go forward one version", &Redo},
        {"source", 0, 0, "", "return to the imported source (version 0)", &Source},
        {"play", 0, 0, "", "play the selection (or from the cursor to the end) on the default output device", &Play},
        {"select", 2, 2, "START END", "select from START to END seconds within the audio (either may be 'end')", &Select},
        {"cursor", 1, 1, "T", "place the cursor at T seconds (T may be 'end')", &Cursor},
        {"all", 0, 0, "", "select the whole current version", &All},
        {"copy", 0, 0, "", "copy the selection to the clipboard", &Copy},
        {"cut", 0, 0, "", "cut the selection to the clipboard; the cursor goes to the cut point", &Cut},
        {"delete", 0, 0, "", "remove the selection, leaving the clipboard as it is; the cursor goes to the cut point", &Delete},
        {"paste", 0, 0, "", "replace the selection with the clipboard and select what was pasted", &Paste},
        {"silence", 1, 1, "SECONDS", "replace the selection with SECONDS of silence and select it", &Silence},
        {"insert", 1, 1, "FILE", "replace the selection with the audio of FILE and select it", &Insert},
        {"fade-in", 0, 0, "", "fade the selection in", &FadeIn},
        {"fade-out", 0, 0, "", "fade the selection out", &FadeOut},
        {"remove-silence", 0, 0, "", "remove the silent stretches of the selection", &RemoveSilent},
    };
    return steps;
}

// The match is exact, including case, and an unknown name gives null. The planner also uses it to
// end optional arguments: in `export play`, "play" is taken as the next step and not as DIR, so a
// new step name can change how existing command lines are read.
const StepSpec* FindStep(const std::string& name) {
    for (const auto& step : AllSteps()) {
        if (name == step.name) return &step;
    }
    return nullptr;
}

}  // namespace vt::cli
