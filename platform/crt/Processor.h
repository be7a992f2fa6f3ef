// SPDX-License-Identifier: MIT
// What the processor the program runs on can do, for the ways of doing one job
// that suit one processor better than another.
#pragma once

namespace processor {

// True on an x86 processor that has AVX2. Asked of the processor once.
bool HasAvx2();

}  // namespace processor
