// SPDX-License-Identifier: MIT
// What the program was asked on its command line.
#pragma once

#include <string>
#include <vector>

class CCommandLineInfo {
public:
    // The files given, in their order, byte for byte.
    std::vector<std::string> m_files;
};
