// vellumtone-cli: imports one file into a private working folder and runs editing steps on it
// with the same engine as the editor.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iomanip>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "base/ErrorText.h"
#include "base/LockedWorkFolder.h"
#include "cli/CliContext.h"
#include "cli/StopSignals.h"
#include "cli/TerminalProgress.h"
#include "codec/FfmpegMessages.h"
#include "codec/FileTypes.h"
#include "base/BuildConfig.h"


namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitUnsupported = 3;

struct PlannedStep {
    const vt::cli::StepSpec* spec;
    vt::cli::StepArgs args;
};

void PrintHelp(std::ostream& out) {
    out << "Usage: vellumtone-cli INPUT [STEP ...]\n"
           "       vellumtone-cli --timings INPUT [STEP ...]   (each step's wall time on stderr)\n"
           "       vellumtone-cli --help | --version\n\n"
           "Imports INPUT (any accepted audio or video file) and runs the steps in order on the\n"
           "current version and the current selection (start = end = 0 after the import).\n\n"
           "Steps:\n";
    for (const auto& step : vt::cli::AllSteps()) {
        std::string head = std::string(step.name) + (*step.usage ? std::string(" ") + step.usage : "");
        // A help of several lines goes on under the first one's column.
        std::string help = step.help;
        for (std::size_t at = help.find('\n'); at != std::string::npos; at = help.find('\n', at + 1)) {
            help.insert(at + 1, std::string(24, ' '));
        }
        out << "  " << head << std::string(head.size() < 22 ? 22 - head.size() : 1, ' ') << help << '\n';
    }
    out << "\nExit codes: 0 success, 1 a step or the import failed, 2 usage error, 3 unsupported file type.\n";
}

int Usage(const std::string& message) {
    std::cerr << "vellumtone-cli: " << message << "\nTry 'vellumtone-cli --help'.\n";
    return kExitUsage;
}

// Splits the steps and their arguments; an argument that names a step ends an optional list.
bool PlanSteps(const std::vector<std::string>& words, std::vector<PlannedStep>& plan, std::string& error) {
    for (std::size_t i = 0; i < words.size();) {
        const auto* spec = vt::cli::FindStep(words[i]);
        if (!spec) {
            error = "unknown step '" + words[i] + "'";
            return false;
        }
        PlannedStep step{spec, {}};
        ++i;
        while (static_cast<int>(step.args.size()) < spec->maxArgs && i < words.size()) {
            const bool required = static_cast<int>(step.args.size()) < spec->minArgs;
            if (!required && vt::cli::FindStep(words[i])) break;
            step.args.push_back(words[i++]);
        }
        if (static_cast<int>(step.args.size()) < spec->minArgs) {
            error = std::string("step '") + spec->name + "' needs " + spec->usage;
            return false;
        }
        if (spec->check) {
            if (const vt::Status checked = spec->check(step.args); !checked) {
                error = std::string(spec->name) + ": " + checked.message();
                return false;
            }
        }
        plan.push_back(std::move(step));
    }
    return true;
}

// Prints the wall time of one step on stderr when it ends (for the benchmarks).
class StepTimer {
public:
    StepTimer(bool enabled, std::string name) : enabled_(enabled), name_(std::move(name)) {}
    StepTimer(const StepTimer&) = delete;
    StepTimer& operator=(const StepTimer&) = delete;
    ~StepTimer() {
        if (!enabled_) return;
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start_;
        std::cerr << "vellumtone-cli: " << name_ << " took " << std::fixed << std::setprecision(4) << took.count()
                  << " s\n";
    }

private:
    bool enabled_;
    std::string name_;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace

int main(int argc, char** argv) {
    // Before any other thread: they all leave the stop signals to the one that waits for them.
    vt::cli::StartStopSignals();
    std::vector<std::string> args(argv + 1, argv + argc);
    // FFmpeg's own chatter about damaged input would drown our messages.
    vt::SetFfmpegMessages(vt::FfmpegMessages::FatalOnly);
    const bool timings = !args.empty() && args[0] == "--timings";
    if (timings) args.erase(args.begin());
    if (args.empty()) return Usage("no input file given");
    if (args[0] == "--help" || args[0] == "-h") {
        PrintHelp(std::cout);
        return kExitOk;
    }
    if (args[0] == "--version") {
        std::cout << "vellumtone-cli " << vt::build_config::kVersion << '\n';
        return kExitOk;
    }

    const std::string input = args[0];
    std::vector<PlannedStep> plan;
    std::string error;
    if (!PlanSteps({args.begin() + 1, args.end()}, plan, error)) return Usage(error);

    if (!vt::IsSupportedFileType(input)) {
        std::cerr << "vellumtone-cli: " << input << ": unsupported file type\n";
        return kExitUnsupported;
    }

    // Declared before the session, so it is removed after the session closed its files.
    vt::LockedWorkFolder workFolder;
    if (const vt::Status made = workFolder.Make("vellumtone-cli"); !made) {
        std::cerr << "vellumtone-cli: " << made.message() << '\n';
        return kExitFailed;
    }
    // Through the held folder, so no rename of a folder above it can send the files elsewhere.
    vt::AudioManage session(workFolder.folder().anchored());
    // A stop signal ends the run here with the conventional status, after the cleanup.
    const auto stopped = [] { return vt::cli::StopSignal() != 0; };
    const auto stoppedStatus = [] { return 128 + vt::cli::StopSignal(); };
    const bool terminal = ::isatty(STDERR_FILENO) == 1;
    // PortAudio starts beside the import, so the play step does not wait for its probe of the devices.
    if (std::any_of(plan.begin(), plan.end(), [](const PlannedStep& step) { return std::string_view(step.spec->name) == "play"; })) {
        session.playback().WarmUp();
    }

    {
        StepTimer timer(timings, "import");
        vt::cli::TerminalProgress progress("Importing");
        vt::AudioInfo info;
        const vt::Status imported =
            session.ImportFile(input, info, vt::JobControl{vt::cli::StopToken(), terminal ? &progress : nullptr});
        progress.Finish();
        if (stopped()) return stoppedStatus();
        if (!imported) {
            std::cerr << "vellumtone-cli: " << imported.message() << '\n';
            return imported.kind() == vt::ErrorKind::Unsupported ? kExitUnsupported : kExitFailed;
        }
        session.AdoptImport(info);
    }

    vt::cli::CliContext ctx{session, std::cout, std::cerr, terminal};
    ctx.stop = vt::cli::StopToken();
    for (const auto& step : plan) {
        StepTimer timer(timings, step.spec->name);
        const vt::Status status = step.spec->run(ctx, step.args);
        if (stopped()) return stoppedStatus();
        if (!status) {
            std::cerr << "vellumtone-cli: " << step.spec->name << ": " << status.message() << '\n';
            return status.kind() == vt::ErrorKind::InvalidArgument ? kExitUsage : kExitFailed;
        }
    }
    std::cout.flush();
    return std::cout ? kExitOk : kExitFailed;
}
