// SPDX-License-Identifier: MIT
// The work of the buildhtml command: every source its command line names,
// converted on as many cores as it is given.
#pragma once

#include <atomic>

#include "CommandLine.h"

// Converts the sources the command line names, with its options, and writes
// the index page when asked; reports each failure on standard error. Returns
// the exit status: 0 when every page was written, 1 when anything failed.
// Once stop is set, no further source is begun and those under way (one per
// job) end without their pages; the status is then 1.
int ConvertNamedSources(const CommandLine& line, const std::atomic<bool>& stop);
