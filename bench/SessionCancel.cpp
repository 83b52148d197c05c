/*
 * Times how quickly an import, a fade and an export give up once asked to stop, and lists the
 * files they leave behind. The three run in that order on one session, because the fade and the
 * export need the imported file open. Each goes through the same helper, which runs the job on a
 * worker thread while the caller sleeps and then requests the stop. Folder listings taken before
 * and after a job yield its leftovers. Failures come back as text in the figures.
 */
#include "bench/SessionCancel.h"

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <set>
#include <stop_token>
#include <system_error>
#include <thread>

#include "bench/LoadAverage.h"
#include "engine/AudioManage.h"
#include "engine/Effects.h"

namespace vt::bench {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration span) { return std::chrono::duration<double, std::milli>(span).count(); }

// MeasureCancel tells a completed import by the leading "ok", so no other outcome may begin with
// it.
std::string Describe(const Status& status) {
    if (status.ok()) return "ok (ran to its end)";
    if (status.kind() == ErrorKind::Cancelled) return "cancelled";
    return "failed: " + status.message();
}

// Looks at the top level only and at names only: a file rewritten in place does not show. A folder
// that cannot be read gives an empty set, and an error midway keeps the names found so far.
std::set<std::string> NamesIn(const fs::path& folder) {
    std::set<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        names.insert(it->path().filename().string());
    }
    return names;
}

// The names `after` holds that `before` did not: what a stopped job left behind.
std::string Added(const std::set<std::string>& before, const std::set<std::string>& after) {
    // With a before and a, b, c after, the result is "b, c", in sorted order. Names that vanished
    // are not reported.
    std::string added;
    for (const std::string& name : after) {
        if (before.count(name) != 0) continue;
        if (!added.empty()) added += ", ";
        added += name;
    }
    return added.empty() ? "nothing" : added;
}

// Runs `job` (taking a stop token, returning its Status) on a thread of its own, requests its
// stop `stopAfter` seconds after its start and times the rest of its run.
template <class Job>
CancelFigure TimeStop(const std::string& name, double stopAfter, Job job) {
    CancelFigure figure;
    figure.job = name;
    std::stop_source stop;
    // Status and end time need no lock: the worker writes them and this thread reads them only
    // after the join. The flag is atomic because it is read while the worker may still run.
    Status status;
    Clock::time_point end;
    std::atomic<bool> ended{false};
    const Clock::time_point start = Clock::now();
    std::thread worker([&] {
        status = job(stop.get_token());
        // Taken on the worker, so that waking the joining thread is not counted.
        end = Clock::now();
        ended.store(true);
    });
    // Measured from the start, so creating the thread counts towards the delay. The full delay is
    // waited out even if the job ends sooner.
    std::this_thread::sleep_until(start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(stopAfter)));
    figure.endedBeforeStop = ended.load();
    const Clock::time_point requested = Clock::now();
    stop.request_stop();
    worker.join();
    // With the stop requested at 500 ms and the job back at 512 ms, this is 12 and the run 512. A
    // job already over would give a negative span, so it gets 0.
    figure.stopToEndMs = figure.endedBeforeStop ? 0.0 : Milliseconds(end - requested);
    figure.runMs = Milliseconds(end - start);
    figure.outcome = Describe(status);
    figure.load1 = ReadLoadAverage().one;
    return figure;
}

bool MakePrivateFolder(const fs::path& folder) {
    std::error_code error;
    fs::create_directories(folder, error);
    // Set explicitly, so the mode depends neither on the umask nor on whether the folder already
    // existed.
    return !error && ::chmod(folder.c_str(), 0700) == 0;
}

}  // namespace

std::vector<CancelFigure> MeasureCancel(const fs::path& source, const fs::path& root, double stopAfterSeconds) {
    std::vector<CancelFigure> figures;
    const fs::path work = root / "cancel-work";
    const fs::path output = root / "cancel-output";
    if (!MakePrivateFolder(work) || !MakePrivateFolder(output)) {
        figures.push_back({"setup", false, 0, 0, "failed: cannot make " + work.string(), "", 0});
        return figures;
    }
    AudioManage session(work);

    // Listed after the session is constructed, so whatever that puts in the folder is not blamed
    // on the import.
    std::set<std::string> before = NamesIn(work);
    AudioInfo info;
    CancelFigure import = TimeStop("import", stopAfterSeconds, [&](std::stop_token stop) {
        return session.ImportFile(source, info, JobControl{std::move(stop), nullptr});
    });
    import.left = Added(before, NamesIn(work));
    const bool imported = import.outcome.rfind("ok", 0) == 0;
    figures.push_back(import);

    // The edit needs the file open: imported to its end unless the stop above was ignored.
    if (!imported) {
        // Runs without a job control, so nothing can stop it, and fills in the info adopted below.
        const Status whole = session.ImportFile(source, info);
        if (!whole) {
            // Without an open file the export cannot run either, so the list ends with this entry.
            figures.push_back({"fade", false, 0, 0, "not run: the import failed: " + whole.message(), "", 0});
            session.DeleteWorkingFiles();
            return figures;
        }
    }
    session.AdoptImport(info);

    const double seconds = session.GetCurrentDuration();
    const int versions = session.versionCount();
    before = NamesIn(work);
    CancelFigure fade = TimeStop("fade in over the whole file", stopAfterSeconds, [&](std::stop_token stop) {
        return OnFadeIn(session, {0.0, seconds}, EditJob{nullptr, JobControl{std::move(stop), nullptr}}).status;
    });
    fade.left = Added(before, NamesIn(work));
    // A listing cannot show a change in the history, so the version count is compared as well.
    if (session.versionCount() != versions) fade.left += " (a new version in the history)";
    figures.push_back(fade);

    // Built before the listing, so that only names appearing during the export itself count as
    // left over.
    const ExportRequest request = session.BuildExportRequest(output, "stopped", std::time(nullptr));
    before = NamesIn(output);
    CancelFigure exported = TimeStop("export", stopAfterSeconds, [&](std::stop_token stop) {
        return session.ExportToFile(request, JobControl{std::move(stop), nullptr});
    });
    exported.left = Added(before, NamesIn(output));
    figures.push_back(exported);

    session.DeleteWorkingFiles();
    std::error_code error;
    // Errors in the clean-up are dropped; the figures are returned regardless.
    fs::remove_all(output, error);
    fs::remove_all(work, error);
    return figures;
}

}  // namespace vt::bench
