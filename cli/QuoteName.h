// SPDX-License-Identifier: MIT
// File names made safe to show on a terminal.
#pragma once

#include <string>

// The name as it stands when every character of it is printable in the current
// locale; otherwise quoted for a shell, as the core utilities quote names:
// printable runs in single quotes and every other byte as $'\ooo' ($'\n',
// $'\t' and $'\r' for those three), e.g. 'evil'$'\033''[2J.cpp'. A quoted name
// holds no control byte, so it cannot move the cursor, clear the screen or
// fake a line of output. An empty name is shown as '', and one that starts or
// ends with a space is quoted whole ('a.c ').
std::string QuoteName(const std::string& name);
