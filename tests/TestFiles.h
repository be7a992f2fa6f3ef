// SPDX-License-Identifier: MIT
// Small helpers for tests that work on real files.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <cstddef>
#include <functional>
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
// The bytes as they stand when there are at most 200 of them; otherwise their
// first 200 and how many there are, so that a failed comparison with a large
// page prints a few lines, not the page.
std::string Abridged(const std::string& bytes);
// Creates or truncates path and writes bytes to it; false on failure.
bool WriteBytes(const std::string& path, const std::string& bytes);
// True when something of that name stands there, a dangling link included.
bool FileExists(const std::string& path);
// The names in folder, sorted.
std::vector<std::string> Names(const std::string& folder);
// The names in folder that are temporary files of a page or stylesheet.
std::vector<std::string> Temporaries(const std::string& folder);
// True when the page being written in folder, under a temporary name or at page
// itself, has grown past bytes.
bool PageGrownPast(const std::string& folder, const std::string& page, long long bytes);
// Runs body as a user without the rights of root, so that the rights of files
// count: as root, in a child process of user and group 65534 that owns folder
// and all in it; otherwise in this process. What body returned, or -1 when the
// child could not run it.
int AsOrdinaryUser(const std::string& folder, const std::function<int()>& body);
// While it lives, as root, this process and all its threads act as user and
// group 65534, made owner of folder and all in it, so that the rights of files
// count: for tests whose threads rule out a child process. As any other user it
// does nothing.
class OrdinaryUserScope {
public:
    explicit OrdinaryUserScope(const std::string& folder);
    ~OrdinaryUserScope();
    OrdinaryUserScope(const OrdinaryUserScope&) = delete;
    OrdinaryUserScope& operator=(const OrdinaryUserScope&) = delete;

    // "" when the rights of files count from here on; otherwise why they do not.
    const std::string& Why() const { return why_; }

private:
    // What the process was: its ids, real, effective and saved, its
    // supplementary groups, and whether it may leave a core file.
    uid_t users_[3] = {};
    gid_t groupIds_[3] = {};
    std::vector<gid_t> groups_;
    int dumpable_ = -1;  // -1 until read
    // The steps taken, each undone in turn.
    bool groupsCleared_ = false;
    bool groupChanged_ = false;
    bool userChanged_ = false;
    std::string why_;
};
// A source of many lines, size bytes or a little more.
std::string LargeSource(size_t size);

// A write lease this process holds on a file, as a file server holds one on a
// file it shares: an open of the file by anyone waits until it is given up, or
// until the system takes it away. While it is held, the system's request to
// give it up is only noted. One at a time.
class HeldLease {
public:
    explicit HeldLease(const std::string& path);
    // Gives the lease up, if it is still held.
    ~HeldLease();
    HeldLease(const HeldLease&) = delete;
    HeldLease& operator=(const HeldLease&) = delete;

    // "" when the lease is held; otherwise why it is not.
    const std::string& Why() const { return why_; }
    // Waits up to seconds for the system to ask for the lease; true once it has.
    bool WaitUntilAsked(double seconds);
    // Gives the lease up now: the waiting open goes on.
    void GiveUp();

private:
    int fd_ = -1;
    bool handled_ = false;  // the signal's handler is the lease's
    struct sigaction before_ = {};
    std::string why_;
};
