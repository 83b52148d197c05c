#pragma once
// What the steps of one vellumtone-cli run share.

#include <iosfwd>
#include <string>
#include <vector>

#include "base/Status.h"
#include "engine/AudioManage.h"

namespace vt::cli {

struct CliContext {
    AudioManage& session;
    std::ostream& out;
    std::ostream& err;
    bool progressOnTerminal = false;  // stderr is a terminal: draw progress
    double selectionStart = 0.0;      // seconds
    double selectionEnd = 0.0;
};

using StepArgs = std::vector<std::string>;

struct StepSpec {
    const char* name;
    int minArgs;
    int maxArgs;
    const char* usage;  // arguments as shown in the help
    const char* help;
    Status (*run)(CliContext&, const StepArgs&);
};

// Every step, in the order the help lists them.
const std::vector<StepSpec>& AllSteps();
const StepSpec* FindStep(const std::string& name);

}  // namespace vt::cli
