#pragma once
// The cancel section of session_bench: how long a long job of the engine takes to end once a
// stop is requested, for an import, an edit (a fade over the whole file) and an export.

#include <filesystem>
#include <string>
#include <vector>

namespace vt::bench {

struct CancelFigure {
    std::string job;
    bool endedBeforeStop = false;  // the job was over before the stop was requested
    double stopToEndMs = 0;        // from the stop request to the job's return
    double runMs = 0;              // from the job's start to its return
    std::string outcome;           // the status it returned
    std::string left;              // what the job left behind ("nothing", or what)
    double load1 = 0;              // the 1-minute load average when the job ended
};

// Runs each job on `source` (audio of any length the engine imports) on a thread of its own
// and requests its stop `stopAfterSeconds` after its start. `root` holds the working and
// output folders (emptied again at the end).
std::vector<CancelFigure> MeasureCancel(const std::filesystem::path& source, const std::filesystem::path& root,
                                        double stopAfterSeconds);

}  // namespace vt::bench
