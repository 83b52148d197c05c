#pragma once
// What the steps of one vellumtone-cli run share.

#include <iosfwd>
#include <stop_token>
#include <string>
#include <vector>

#include "base/Status.h"
#include "codec/ExportFormat.h"
#include "engine/AudioManage.h"

namespace vt::cli {

struct CliContext {
    AudioManage& session;
    std::ostream& out;
    std::ostream& err;
    bool progressOnTerminal = false;  // stderr is a terminal: draw progress
    std::stop_token stop{};           // stopped when the run is to end (a signal): every job honours it
    double selectionStart = 0.0;      // seconds
    double selectionEnd = 0.0;
    ExportFormat exportFormat{};      // of the exports that follow; set by `format`
};

using StepArgs = std::vector<std::string>;

struct StepSpec {
    const char* name;
    int minArgs;
    int maxArgs;
    const char* usage;  // arguments as shown in the help
    const char* help;
    Status (*run)(CliContext&, const StepArgs&);
    // Checks the arguments before the input is imported, where that needs no audio: a failure
    // is a usage error. Null: the step checks them when it runs.
    Status (*check)(const StepArgs&) = nullptr;
};

// Every step, in the order the help lists them.
const std::vector<StepSpec>& AllSteps();
const StepSpec* FindStep(const std::string& name);

}  // namespace vt::cli
