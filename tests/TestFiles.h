// SPDX-License-Identifier: MIT
// Small helpers for tests that work on real files.
#pragma once

#include <string>
#include <vector>

// A fresh folder under the system's temporary folder, removed with all it holds
// when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    // path() + "/" + name
    std::string File(const std::string& name) const;

private:
    std::string path_;
};

// The file's bytes; empty when it cannot be read.
std::string ReadBytes(const std::string& path);
// Creates or truncates path and writes bytes to it; false on failure.
bool WriteBytes(const std::string& path, const std::string& bytes);
// True when something of that name stands there, a dangling link included.
bool FileExists(const std::string& path);
// The names in folder, sorted.
std::vector<std::string> Names(const std::string& folder);
