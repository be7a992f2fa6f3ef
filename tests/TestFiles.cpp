// SPDX-License-Identifier: MIT

#include "TestFiles.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/buildhtml-test-XXXXXX";
    // mkdtemp writes the name it chose over the X's in place, so pattern is the real path only
    // after the call.
    if (!mkdtemp(pattern.data())) {
        throw std::runtime_error("cannot make a temporary folder");
    }
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    // A test may have taken rights away; give them back so everything can go.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        // Links are not resolved: some tests make links that take long to.
        if (!it->is_symlink(ec) && it->is_directory(ec)) {
            // This comes before the iterator moves on, as that step opens the folder to go down
            // into it and would fail without the rights.
            chmod(it->path().c_str(), 0700);
        }
    }
    chmod(path_.c_str(), 0700);
    std::filesystem::remove_all(path_, ec);
}

std::string TempDir::File(const std::string& name) const {
    return path_ + "/" + name;
}

namespace {

constexpr uid_t kNobody = 65534;

// Makes user and group kNobody the owner of folder and all in it; false when
// one could not be given.
bool GiveToNobody(const std::string& folder) {
    std::error_code ec;
    // lchown changes a link itself, not what it points to, which may lie outside the folder.
    if (lchown(folder.c_str(), kNobody, kNobody) != 0) return false;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (lchown(it->path().c_str(), kNobody, kNobody) != 0) return false;
    }
    // An error also ends the loop, so ec tells a finished walk from one cut short.
    return !ec;
}

}  // namespace

int AsOrdinaryUser(const std::string& folder, const std::function<int()>& body) {
    if (geteuid() != 0) return body();
    if (!GiveToNobody(folder)) return -1;
    // What body changes in memory stays in the child; only its exit status comes back, so body has
    // to report through its return value.
    pid_t child = fork();
    if (child == 0) {
        // The user goes last: once root is given up, the process may no longer change its groups.
        if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(255);
        // _exit runs no exit handlers and does not write out again the stdio buffers copied from
        // the parent.
        _exit(body());
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    // An exit status keeps only the low 8 bits and 255 stands for failure: a body returning 3
    // gives 3, and one returning -1 gives 255 and so -1.
    return WEXITSTATUS(status) == 255 ? -1 : WEXITSTATUS(status);
}

OrdinaryUserScope::OrdinaryUserScope(const std::string& folder) {
    if (geteuid() != 0) return;
    // Done while still root, as an ordinary user may not give files away.
    if (!GiveToNobody(folder)) {
        why_ = "cannot give " + folder + " to user 65534";
        return;
    }
    // Read before the ids change, since that change resets it.
    dumpable_ = prctl(PR_GET_DUMPABLE);
    // With size 0, getgroups only counts the groups; the second call fills the vector and has to
    // give the same count.
    int count = getgroups(0, nullptr);
    groups_.resize(count > 0 ? static_cast<size_t>(count) : 0);
    if (count < 0 || getgroups(count, groups_.data()) != count ||
        getresuid(&users_[0], &users_[1], &users_[2]) != 0 ||
        getresgid(&groupIds_[0], &groupIds_[1], &groupIds_[2]) != 0) {
        why_ = "cannot read the process's ids";
        return;
    }
    // The real and the effective ids, which glibc sets in every thread, as the
    // system's checks of rights take one or the other; the saved ones stay
    // root's, so that the destructor may take them all back.
    groupsCleared_ = setgroups(0, nullptr) == 0;
    // Each step is tried only when the one before it worked, and its flag tells the destructor
    // what to undo. The user comes last because the other two steps need root's effective id.
    groupChanged_ = groupsCleared_ && setresgid(kNobody, kNobody, 0) == 0;
    userChanged_ = groupChanged_ && setresuid(kNobody, kNobody, 0) == 0;
    if (!userChanged_) {
        why_ = "cannot act as user 65534";
    } else if (faccessat(AT_FDCWD, folder.c_str(), R_OK | W_OK | X_OK, AT_EACCESS) != 0) {
        // Owning the folder is not enough when a folder above it cannot be passed. The ids stay
        // changed in this case, and the destructor still restores them.
        why_ = "user 65534 cannot reach " + folder;
    }
}

// An id of -1 leaves that id as it is, so the first call changes only the effective user. The real
// and saved ones come back last, once groups no longer need root. The chain ends at the first
// failure, which leads to the abort. The core file setting is put back only when it was 0 or 1,
// the values prctl accepts.
OrdinaryUserScope::~OrdinaryUserScope() {
    // Root again first, through the saved id, who may then take back every id
    // the process had, in the reverse order.
    bool back =
        (!userChanged_ || setresuid(static_cast<uid_t>(-1), 0, static_cast<uid_t>(-1)) == 0) &&
        (!groupChanged_ || setresgid(groupIds_[0], groupIds_[1], groupIds_[2]) == 0) &&
        (!groupsCleared_ || setgroups(groups_.size(), groups_.data()) == 0) &&
        (!userChanged_ || setresuid(users_[0], users_[1], users_[2]) == 0);
    // A change of ids takes away the right to leave a core file.
    if ((dumpable_ == 0 || dumpable_ == 1) && prctl(PR_GET_DUMPABLE) != dumpable_)
        prctl(PR_SET_DUMPABLE, dumpable_);
    if (!back) std::abort();  // the tests after this one would run with the wrong rights
}

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that did not open gives no characters, so a missing file and an empty one look the
    // same here.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Abridged(const std::string& bytes) {
    constexpr size_t kShown = 200;
    if (bytes.size() <= kShown) return bytes;
    return bytes.substr(0, kShown) + "... (" + std::to_string(bytes.size()) + " bytes in all)";
}

bool WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Flushing here brings a late write error, such as a full disk, into the result; the stream's
    // destructor would drop it.
    return static_cast<bool>(out.flush());
}

bool FileExists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> Temporaries(const std::string& folder) {
    std::vector<std::string> found;
    for (const std::string& name : Names(folder)) {
        if (name.find(".tmp-") != std::string::npos) found.push_back(name);
    }
    return found;
}

bool PageGrownPast(const std::string& folder, const std::string& page, long long bytes) {
    std::vector<std::string> candidates = Temporaries(folder);
    for (std::string& name : candidates) name = folder + "/" + name;
    // The page comes last, so a temporary file renamed to it after the listing is still found
    // under its final name.
    candidates.push_back(page);
    for (const std::string& path : candidates) {
        struct stat st = {};
        if (stat(path.c_str(), &st) == 0 && st.st_size > bytes) return true;
    }
    return false;
}

std::string LargeSource(size_t size) {
    std::string chunk;
    for (int i = 0; chunk.size() < 64 * 1024; ++i) {
        chunk += "static const char* name" + std::to_string(i) + " = \"<" + std::to_string(i * 7) +
                 ">\"; /* note */ if (a < b && c > d) return " + std::to_string(i) + ";\n";
    }
    std::string source;
    // Whole chunks are added until size is reached, so the result may pass it by less than one
    // chunk; the reserve covers that without a second allocation.
    source.reserve(size + chunk.size());
    while (source.size() < size) source += chunk;
    return source;
}

namespace {

// A signal handler is given no object, so the note is shared by the whole process, which is why
// only one lease may be held at a time.
std::atomic<bool> leaseAsked{false};
extern "C" void NoteTheLeaseAsked(int) {
    leaseAsked.store(true);
}

}  // namespace

HeldLease::HeldLease(const std::string& path) {
    struct sigaction note = {};
    note.sa_handler = NoteTheLeaseAsked;
    // The handler goes in before the lease is taken, because SIGIO ends a process that has none
    // for it.
    if (sigaction(SIGIO, &note, &before_) != 0) {
        why_ = std::string("no handler for the lease's signal: ") + std::strerror(errno);
        return;
    }
    handled_ = true;
    // Cleared before the lease exists, so that a request to an earlier one does not count for this
    // one.
    leaseAsked.store(false);
    fd_ = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd_ < 0 || fcntl(fd_, F_SETLEASE, F_WRLCK) != 0) {
        // The reason is put together before GiveUp, whose own calls may change errno.
        why_ = std::string("no lease on a file here: ") + std::strerror(errno);
        GiveUp();
    }
}

HeldLease::~HeldLease() {
    GiveUp();
}

bool HeldLease::WaitUntilAsked(double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!leaseAsked.load() && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Read once more, so a request that came just as the time ran out still counts.
    return leaseAsked.load();
}

// The lease goes before the old handler returns, so that no request for it meets that handler. The
// reset fd_ and handled_ make a second call, such as the destructor's, do nothing.
void HeldLease::GiveUp() {
    if (fd_ >= 0) {
        fcntl(fd_, F_SETLEASE, F_UNLCK);
        close(fd_);
        fd_ = -1;
    }
    if (handled_) sigaction(SIGIO, &before_, nullptr);
    handled_ = false;
}
