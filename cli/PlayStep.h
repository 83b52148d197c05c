#pragma once
// The `play` step: plays the selection, or from the cursor to the end, and waits for the end.

#include "cli/CliContext.h"

namespace vt::cli {

Status PlayAndWait(CliContext& ctx);

}  // namespace vt::cli
