// SPDX-License-Identifier: MIT

#include "CrtFile.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <new>
#include <string>

#include "LineFeeds.h"

namespace {

constexpr size_t kBufferSize = 64 * 1024;
constexpr size_t kTextChunk = CRT_TEXT_CHUNK;

}  // namespace

struct CRT_FILE {
    FILE* fp;
    bool text;
    // A text file opened only for writing gathers its bytes here, as they will
    // stand on disk, and hands them to an unbuffered fp a chunk at a time: they
    // are copied once, where stdio would copy them again.
    bool gathers;
    // A gathering file on a pipe, a terminal or a socket, as standard output may
    // be: its writes may wait for a reader (see WriteWaiting).
    bool mayWait;
    size_t storedLength;
    // Why a write to fp first failed, kept for the close: what errno holds by
    // then may be another call's.
    int writeError = 0;
    // For a file of crt_fopen_beside: its folder, held open, so that the file is
    // named within it however long the folder's path and wherever the folder
    // moves meanwhile; its temporary name and the name it is for in that folder.
    int folder = -1;
    std::string temporary;
    std::string destination;
    char buffer[kBufferSize];  // stdio's buffer for fp, unless the file gathers
    char stored[kTextChunk];   // text-mode writes, their line feeds made CR LF
};

namespace {

// The flag of crt_set_wait_stop.
thread_local const std::atomic<bool>* waitStop = nullptr;

bool WaitStopped() {
    return waitStop && waitStop->load(std::memory_order_relaxed);
}

// Keeps the reason of the first write to fp that failed, as errno gives it.
void NoteWriteFailure(CRT_FILE* f) {
    if (f->writeError == 0) f->writeError = errno != 0 ? errno : EIO;
}

// Writes to fp, noting a write that falls short.
size_t Put(CRT_FILE* f, const void* bytes, size_t size, size_t count) {
    size_t put = fwrite_unlocked(bytes, size, count, f->fp);
    if (put < count) NoteWriteFailure(f);
    return put;
}

// Writes a chunk of a gathering file that may wait to its descriptor, as stdio
// would (fp is unbuffered), but for a write that a signal cuts short while it
// waits for a reader that takes no more: stdio would wait again with the rest,
// so that a stop could not end the wait. Here each write, the first too, is
// begun only while the thread's wait stop is not set; once it is, the write
// fails with EINTR. (A stop signal that comes between the look at the flag and
// the write's start leaves the write waiting: the second signal ends it.)
// Returns the bytes written.
size_t WriteWaiting(CRT_FILE* f, const char* bytes, size_t length) {
    const int fd = fileno_unlocked(f->fp);
    size_t done = 0;
    while (done < length) {
        if (WaitStopped()) {
            errno = EINTR;
            break;
        }
        ssize_t n = ::write(fd, bytes + done, length - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n == 0 || errno != EINTR) {
            if (n == 0) errno = EIO;
            break;
        }
    }
    if (done < length) NoteWriteFailure(f);
    return done;
}

// Hands what a gathering file has stored to stdio, or for one that may wait
// to its descriptor. False when not all of it was written (crt_ferror then
// tells).
bool FlushStored(CRT_FILE* f) {
    if (f->storedLength == 0) {
        return true;
    }
    size_t length = f->storedLength;
    f->storedLength = 0;
    if (f->mayWait) return WriteWaiting(f, f->stored, length) == length;
    return Put(f, f->stored, 1, length) == length;
}

// Text-mode writes of a gathering file: the bytes are stored as they will stand
// on disk and go on a full chunk at a time, a CR LF split between two chunks if
// need be, so that every write to the file is of one whole chunk. Returns the
// caller's bytes taken.
size_t GatherText(CRT_FILE* f, const char* p, size_t total) {
    size_t done = 0;
    while (done < total) {
        if (f->storedLength == kTextChunk && !FlushStored(f)) {
            break;
        }
        line_feeds::Translated t = line_feeds::Translate(
            f->stored + f->storedLength, kTextChunk - f->storedLength, p + done, total - done);
        f->storedLength += t.stored;
        done += t.taken;
        if (t.taken > 0) {
            continue;
        }
        // Near the end of the bytes or of the chunk.
        if (p[done] != '\n') {
            f->stored[f->storedLength++] = p[done++];
            continue;
        }
        f->stored[f->storedLength++] = '\r';
        if (f->storedLength == kTextChunk && !FlushStored(f)) {
            break;  // the line feed counts only with both bytes of its CR LF
        }
        f->stored[f->storedLength++] = '\n';
        ++done;
    }
    return done;
}

// Text-mode writes of any other file: the bytes are stored as they will stand on
// disk, a chunk at a time, and each chunk goes to stdio in one call: a page has a
// line feed every few dozen bytes, and a call per line costs more than the copy.
// Returns the caller's bytes written.
size_t WriteText(CRT_FILE* f, const char* p, size_t total) {
    size_t done = 0;
    while (done < total) {
        size_t filled = 0;
        size_t taken = 0;
        while (done + taken < total && kTextChunk - filled >= 2) {
            line_feeds::Translated t = line_feeds::Translate(
                f->stored + filled, kTextChunk - filled, p + done + taken, total - done - taken);
            filled += t.stored;
            taken += t.taken;
            if (t.taken == 0) {  // near the end of the bytes or of the chunk
                char c = p[done + taken++];
                if (c == '\n') f->stored[filled++] = '\r';
                f->stored[filled++] = c;
            }
        }
        size_t put = Put(f, f->stored, 1, filled);
        if (put < filled) {
            // Count the caller's bytes that reached stdio: a line feed only with
            // both bytes of its CR LF.
            const char* from = p + done;
            for (size_t i = 0, stored = 0; i < taken; ++i) {
                stored += from[i] == '\n' ? 2 : 1;
                if (stored > put) break;
                ++done;
            }
            break;
        }
        done += taken;
    }
    return done;
}

}  // namespace

bool crt_parse_mode(const char* mode, CrtOpenMode* out) {
    if (!mode || !out) {
        return false;
    }
    CrtOpenMode m;
    switch (mode[0]) {
        case 'r':  // read an existing file
            m.read = true;
            break;
        case 'w':  // write a new or emptied file
            m.write = m.create = m.truncate = true;
            break;
        case 'a':  // write at the end of a new or existing file
            m.write = m.create = m.append = true;
            break;
        default:
            return false;
    }
    bool plus = false;
    bool textOrBinary = false;
    for (const char* p = mode + 1; *p; ++p) {
        if (*p == '+' && !plus) {  // read and write
            plus = true;
            m.read = m.write = true;
        } else if ((*p == 't' || *p == 'b') && !textOrBinary) {
            textOrBinary = true;
            m.text = (*p == 't');
        } else {
            break;  // the run time reads no further
        }
    }
    *out = m;
    return true;
}

namespace {

// Wraps an open descriptor in a buffered file of mode m; null with errno, the
// descriptor still open, on failure.
CRT_FILE* Wrap(int fd, const CrtOpenMode& m) {
    const char* stdioMode =
        m.append ? (m.read ? "a+" : "a") : (m.read ? (m.write ? "r+" : "r") : "w");
    CRT_FILE* f = new (std::nothrow) CRT_FILE;
    if (!f) {
        errno = ENOMEM;
        return nullptr;
    }
    f->fp = ::fdopen(fd, stdioMode);
    if (!f->fp) {
        int saved = errno;
        delete f;
        errno = saved;
        return nullptr;
    }
    f->text = m.text;
    f->gathers = m.text && m.write && !m.read;
    f->mayWait = false;
    f->storedLength = 0;
    if (f->gathers) {
        std::setvbuf(f->fp, nullptr, _IONBF, 0);
    } else {
        // stdio's default buffer of one disk block turns a large file into
        // thousands of small writes; a larger one makes them few.
        std::setvbuf(f->fp, f->buffer, _IOFBF, kBufferSize);
    }
    return f;
}

// Closes fd keeping errno, for the failure paths.
void CloseKeepingErrno(int fd) {
    int saved = errno;
    ::close(fd);
    errno = saved;
}

// Six letters or digits, new each call, for temporary names.
std::string RandomTag() {
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char bytes[6];
    if (::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
        // No entropy yet: a counter with the process id still never repeats
        // within the process, and O_EXCL settles any clash with another one.
        static std::atomic<unsigned> counter{0};
        unsigned value = static_cast<unsigned>(::getpid()) * 2654435761u + ++counter * 40503u;
        for (unsigned char& b : bytes) {
            b = static_cast<unsigned char>(value);
            value = value * 1103515245u + 12345u;
        }
    }
    std::string tag;
    for (unsigned char b : bytes) tag += kLetters[b % (sizeof kLetters - 1)];
    return tag;
}

// How long apart a file under another process's lease is asked for again.
constexpr long kLeasePauseNs = 10 * 1000 * 1000;

// The seconds the system gives a holder to give up its lease before it takes
// the lease away, and at most ten minutes whatever it is set to.
long LeaseBreakSeconds() {
    long seconds = 45;  // the system's default
    if (FILE* setting = std::fopen("/proc/sys/fs/lease-break-time", "re")) {
        if (std::fscanf(setting, "%ld", &seconds) != 1 || seconds < 0) seconds = 45;
        std::fclose(setting);
    }
    return std::min(seconds, 600L);
}

// A regular file another process holds a lease on (a file server, say) is
// refused with EWOULDBLOCK to an open that may not wait, while the holder is
// asked to give the lease up. Asked again until it has, or until the system
// takes the lease from it, or until the thread's wait stop is set (EINTR); the
// descriptor, or -1 with errno. Anything but a regular file is not waited for:
// only those have leases.
int OpenOnceTheLeaseIsGivenUp(const char* name, int flags) {
    struct stat st;
    if (::stat(name, &st) != 0 || !S_ISREG(st.st_mode)) {
        errno = EWOULDBLOCK;
        return -1;
    }
    timespec now;
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    const time_t deadline = now.tv_sec + LeaseBreakSeconds() + 1;
    for (;;) {
        const timespec pause = {0, kLeasePauseNs};
        ::nanosleep(&pause, nullptr);  // cut short by a signal, it is a shorter pause
        if (WaitStopped()) {
            errno = EINTR;
            return -1;
        }
        int fd = ::open(name, flags, 0666);
        if (fd >= 0 || errno != EWOULDBLOCK) return fd;
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        if (now.tv_sec > deadline) return -1;
    }
}

// crt_fopen, or with regularOnly crt_fopen_regular.
CRT_FILE* OpenNamed(const char* name, const char* mode, bool regularOnly) {
    CrtOpenMode m;
    if (!name || !crt_parse_mode(mode, &m)) {
        errno = EINVAL;
        return nullptr;
    }
    int flags = O_CLOEXEC | O_NOCTTY;
    flags |= (m.read && m.write) ? O_RDWR : (m.write ? O_WRONLY : O_RDONLY);
    if (m.create) flags |= O_CREAT;
    if (m.truncate) flags |= O_TRUNC;
    if (m.append) flags |= O_APPEND;
    // Without O_NONBLOCK, opening a FIFO would wait for a process at its other end.
    int fd = ::open(name, flags | O_NONBLOCK, 0666);
    if (fd < 0 && errno == EWOULDBLOCK) fd = OpenOnceTheLeaseIsGivenUp(name, flags | O_NONBLOCK);
    if (fd < 0) {
        // A socket cannot be opened at all (ENXIO); it is no regular file either.
        int error = errno;
        struct stat st;
        if (error == ENXIO && ::stat(name, &st) == 0 && S_ISSOCK(st.st_mode)) error = CRT_ENOTREG;
        errno = error;
        return nullptr;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        CloseKeepingErrno(fd);
        return nullptr;
    }
    if (S_ISDIR(st.st_mode)) {
        ::close(fd);
        errno = EISDIR;
        return nullptr;
    }
    if (regularOnly && !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = CRT_ENOTREG;
        return nullptr;
    }
    // A regular file on disk never makes a read wait, whatever the flag; a
    // kernel file that would (a log still to come) then gives EAGAIN instead.
    if (!regularOnly) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    CRT_FILE* f = Wrap(fd, m);
    if (!f) {
        CloseKeepingErrno(fd);
    }
    return f;
}

// True when file is the one this process has open as its standard input,
// output or error.
bool IsAStandardStream(const struct stat& file) {
    for (int fd : {0, 1, 2}) {
        struct stat stream;
        if (::fstat(fd, &stream) == 0 && stream.st_dev == file.st_dev &&
            stream.st_ino == file.st_ino) {
            return true;
        }
    }
    return false;
}

// The folder at path, which begins with beneath's (as "top/a/b" does), opened
// from there one folder at a time without following a link: -1 with CRT_EFOLDER
// when path is not below it, a link stands on the way, or the folder at
// beneath's path is not the one found, or with the system's errno.
int OpenFolderBeneath(const std::string& path, const CrtFolder& beneath) {
    std::string top = beneath.path;
    while (top.size() > 1 && top.back() == '/') top.pop_back();
    std::string rest;
    if (top.empty() || top == ".") {
        top = ".";
        rest = path == "." ? std::string() : path;
    } else if (path.compare(0, top.size(), top) == 0 &&
               (path.size() == top.size() || path[top.size()] == '/' || top == "/")) {
        rest = path.substr(top.size());
    } else {
        errno = CRT_EFOLDER;
        return -1;
    }
    if (!rest.empty() && rest[0] == '/' && top == ".") {  // not below the current folder
        errno = CRT_EFOLDER;
        return -1;
    }
    int fd = ::open(top.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    struct stat now;
    if (fd >= 0 && (beneath.device != 0 || beneath.inode != 0) &&
        (::fstat(fd, &now) != 0 || now.st_dev != beneath.device || now.st_ino != beneath.inode)) {
        ::close(fd);  // moved, and another folder or a link put in its place
        errno = CRT_EFOLDER;
        return -1;
    }
    for (size_t start = 0; fd >= 0 && start < rest.size();) {
        size_t slash = rest.find('/', start);
        if (slash == std::string::npos) slash = rest.size();
        const std::string name = rest.substr(start, slash - start);
        start = slash + 1;
        if (name.empty() || name == ".") continue;
        // ".." could lead out of top; a link, or a file, stands where a folder was.
        int next = name == ".."
                       ? -1
                       : ::openat(fd, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        int error = next >= 0                                            ? 0
                    : name == ".." || errno == ENOTDIR || errno == ELOOP ? CRT_EFOLDER
                                                                         : errno;
        ::close(fd);
        fd = next;
        if (fd < 0) errno = error;
    }
    return fd;
}

// crt_fopen_beside for the file name in the folder held open as folder, which
// the file then owns.
CRT_FILE* OpenBesideIn(int folder, const std::string& name, const CrtOpenMode& m,
                       unsigned permissions) {
    // A name longer than the folder's entries take could never be given to the
    // file: refused before anything is written.
    long longest = ::fpathconf(folder, _PC_NAME_MAX);
    if (longest <= 0) longest = NAME_MAX;
    if (name.size() > static_cast<size_t>(longest)) {
        errno = ENAMETOOLONG;
        return nullptr;
    }
    struct stat st;
    if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        // A link is replaced, never followed, unless it leads to what a file
        // could not replace: then it is refused as that would be (/dev/stdout
        // is a link to a terminal or a pipe, and is no place for a file).
        struct stat target;
        mode_t kind = st.st_mode;
        if (S_ISLNK(kind) && ::fstatat(folder, name.c_str(), &target, 0) == 0)
            kind = target.st_mode;
        if (!S_ISREG(kind) && !S_ISLNK(kind)) {
            errno = S_ISDIR(kind) ? EISDIR : CRT_ENOTREG;
            return nullptr;
        }
        // Nor is a link to the file a standard stream has open: the system's
        // /dev/stderr, with errors going to a file, would become a page.
        if (S_ISLNK(st.st_mode) && S_ISREG(kind) && IsAStandardStream(target)) {
            errno = CRT_ESTDLINK;
            return nullptr;
        }
        // A file its owner made read-only is not replaced behind their back; one
        // read-only because the new file's bits are (a page of a read-only
        // source) is what an earlier run made, and is replaced.
        if (S_ISREG(st.st_mode) && (permissions & S_IWUSR) &&
            ::faccessat(folder, name.c_str(), W_OK, 0) != 0) {
            return nullptr;
        }
    }
    // The temporary name must fit where the name itself fits.
    const std::string kMark = ".tmp-";
    const size_t kTagLength = 6;
    const size_t room = std::max<long>(longest - static_cast<long>(kMark.size() + kTagLength), 1);
    const std::string stem = name.substr(0, room);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string temporary = stem + kMark + RandomTag();
        // O_EXCL with O_CREAT never follows a link, nor opens a name that exists.
        int fd =
            ::openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY,
                     static_cast<mode_t>(permissions & 07777));
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return nullptr;
        }
        CRT_FILE* f = Wrap(fd, m);
        if (!f) {
            CloseKeepingErrno(fd);
            ::unlinkat(folder, temporary.c_str(), 0);
            return nullptr;
        }
        f->folder = folder;
        f->temporary = std::move(temporary);
        f->destination = name;
        return f;
    }
    errno = EEXIST;
    return nullptr;
}

}  // namespace

CRT_FILE* crt_fopen(const char* name, const char* mode) {
    return OpenNamed(name, mode, false);
}

CRT_FILE* crt_fopen_regular(const char* name, const char* mode) {
    return OpenNamed(name, mode, true);
}

const std::atomic<bool>* crt_set_wait_stop(const std::atomic<bool>* stop) {
    const std::atomic<bool>* had = waitStop;
    waitStop = stop;
    return had;
}

CRT_FILE* crt_fopen_standard(int which, const char* mode) {
    CrtOpenMode m;
    if ((which != 0 && which != 1) || !crt_parse_mode(mode, &m)) {
        errno = EINVAL;
        return nullptr;
    }
    // A stream open only the other way cannot be read (or written) at all: say
    // so as a read or write of it would.
    int access = ::fcntl(which, F_GETFL);
    if (access < 0) {
        return nullptr;
    }
    access &= O_ACCMODE;
    if ((m.read && access == O_WRONLY) || ((m.write || m.append) && access == O_RDONLY)) {
        errno = EBADF;
        return nullptr;
    }
    int fd = ::fcntl(which, F_DUPFD_CLOEXEC, 3);
    if (fd < 0) {
        return nullptr;
    }
    CRT_FILE* f = Wrap(fd, m);
    if (!f) {
        CloseKeepingErrno(fd);
        return nullptr;
    }
    struct stat st;
    f->mayWait = f->gathers && ::fstat(fd, &st) == 0 && !S_ISREG(st.st_mode);
    return f;
}

CRT_FILE* crt_fopen_beside(const char* path, const char* mode, unsigned permissions,
                           const CrtFolder* beneath) {
    CrtOpenMode m;
    if (!path || !*path || !crt_parse_mode(mode, &m) || m.read || !m.write || m.append) {
        errno = EINVAL;
        return nullptr;
    }
    std::string folderPath = ".", name = path;
    size_t slash = name.rfind('/');
    if (slash != std::string::npos) {
        folderPath = slash == 0 ? "/" : name.substr(0, slash);
        name.erase(0, slash + 1);
    }
    int folder = beneath ? OpenFolderBeneath(folderPath, *beneath)
                         : ::open(folderPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        return nullptr;
    }
    if (name.empty()) {  // a path ending in "/" names the folder itself
        ::close(folder);
        errno = EISDIR;
        return nullptr;
    }
    CRT_FILE* f = OpenBesideIn(folder, name, m, permissions);
    if (!f) {
        CloseKeepingErrno(folder);
    }
    return f;
}

int crt_fclose(CRT_FILE* f) {
    if (!f) {
        return CRT_EOF;
    }
    bool stored = FlushStored(f);
    int storing = errno;
    int rc = std::fclose(f->fp);
    int saved = stored ? errno : storing;  // why the first failure failed
    if (!f->temporary.empty()) {
        ::unlinkat(f->folder, f->temporary.c_str(), 0);
    }
    if (f->folder >= 0) {
        ::close(f->folder);
    }
    delete f;
    errno = saved;
    return rc == 0 && stored ? 0 : CRT_EOF;
}

int crt_fclose_into(CRT_FILE* f, bool replace) {
    if (!f || f->temporary.empty()) {
        return crt_fclose(f);
    }
    std::string temporary = std::move(f->temporary);
    std::string destination = std::move(f->destination);
    int folder = f->folder;
    f->temporary.clear();
    f->folder = -1;
    // A write that failed earlier left the file short, whatever the close says.
    bool failedBefore = ferror_unlocked(f->fp) != 0;
    int written = f->writeError != 0 ? f->writeError : EIO;
    int closed = crt_fclose(f);  // buffered bytes reach the file here
    if (failedBefore && closed == 0) {
        closed = CRT_EOF;
        errno = written;
    }
    int rc = -1;
    if (closed == 0) {
        if (replace) {
            rc = ::renameat(folder, temporary.c_str(), folder, destination.c_str());
        } else {
            rc = ::renameat2(folder, temporary.c_str(), folder, destination.c_str(),
                             RENAME_NOREPLACE);
            if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
                // A file system without the flag: a hard link is made only where
                // no name is, too.
                rc = ::linkat(folder, temporary.c_str(), folder, destination.c_str(), 0);
                if (rc == 0) ::unlinkat(folder, temporary.c_str(), 0);
            }
        }
    }
    if (rc != 0) {
        int saved = errno;
        ::unlinkat(folder, temporary.c_str(), 0);
        errno = saved;
    }
    CloseKeepingErrno(folder);
    return rc == 0 ? 0 : CRT_EOF;
}

// One byte of a text-mode file: CR LF comes back as LF. Peeking past a final CR
// must not leave the end indicator set before the caller has read past the end.
static int TextGetc(FILE* fp) {
    int c = getc_unlocked(fp);
    if (c != '\r') {
        return c;
    }
    int next = getc_unlocked(fp);
    if (next == '\n') {
        return '\n';
    }
    if (next != EOF) {
        ungetc(next, fp);
    } else if (!ferror_unlocked(fp)) {
        clearerr_unlocked(fp);
    }
    return '\r';
}

size_t crt_fread(void* dst, size_t size, size_t count, CRT_FILE* f) {
    if (!f || size == 0 || count == 0) {
        return 0;
    }
    if (count > SIZE_MAX / size) {
        count = SIZE_MAX / size;
    }
    // Once the end is met, reads give nothing until a seek or a clear, as the C
    // run time has it. The system's own reads of a large count would ask the
    // file again, so a terminal's end of input (Ctrl+D) had to be typed twice.
    if (feof_unlocked(f->fp)) {
        return 0;
    }
    size_t total = size * count;
    if (!f->text) {
        return fread_unlocked(dst, size, count, f->fp);
    }
    // Read in bulk, then fold each CR LF into LF in place; only a CR that ends a
    // chunk needs a look at the byte after it.
    unsigned char* out = static_cast<unsigned char*>(dst);
    size_t produced = 0;
    while (produced < total) {
        size_t want = total - produced;
        size_t got = fread_unlocked(out + produced, 1, want, f->fp);
        size_t end = produced + got;
        bool endsInCr = got > 0 && out[end - 1] == '\r';
        size_t j = produced;
        for (size_t i = produced; i < end; ++i) {
            if (out[i] == '\r' && i + 1 < end && out[i + 1] == '\n') {
                continue;  // the CR of a CR LF pair: the LF follows
            }
            out[j++] = out[i];
        }
        if (endsInCr) {
            int next = getc_unlocked(f->fp);
            if (next == '\n') {
                out[j - 1] = '\n';
            } else if (next != EOF) {
                ungetc(next, f->fp);
            } else {
                // The file ends in a CR. Only the look past it met the end when the
                // read is whole; a short read has reached the end and says so.
                if (j == total && !ferror_unlocked(f->fp)) clearerr_unlocked(f->fp);
                produced = j;
                break;
            }
        }
        produced = j;
        if (got < want) {
            break;
        }
    }
    return produced / size;
}

size_t crt_fwrite(const void* src, size_t size, size_t count, CRT_FILE* f) {
    if (!f || size == 0 || count == 0) {
        return 0;
    }
    if (count > SIZE_MAX / size) {
        count = SIZE_MAX / size;
    }
    if (!f->text) {
        return Put(f, src, size, count);
    }
    const char* p = static_cast<const char*>(src);
    const size_t total = size * count;
    return (f->gathers ? GatherText(f, p, total) : WriteText(f, p, total)) / size;
}

int crt_fgetc(CRT_FILE* f) {
    if (!f) {
        return CRT_EOF;
    }
    int c = f->text ? TextGetc(f->fp) : getc_unlocked(f->fp);
    return c == EOF ? CRT_EOF : c;
}

char* crt_fgets(char* buf, int n, CRT_FILE* f) {
    if (!f || !buf || n <= 0) {
        return nullptr;
    }
    if (!f->text) {
        return fgets_unlocked(buf, n, f->fp);
    }
    int i = 0;
    while (i < n - 1) {
        int c = TextGetc(f->fp);
        if (c == EOF) {
            break;
        }
        buf[i++] = static_cast<char>(c);
        if (c == '\n') {
            break;
        }
    }
    if (i == 0 && n > 1) {
        return nullptr;
    }
    buf[i] = '\0';
    return buf;
}

int crt_fputc(int c, CRT_FILE* f) {
    if (!f) {
        return CRT_EOF;
    }
    unsigned char byte = static_cast<unsigned char>(c);
    if (f->gathers) {
        char one = static_cast<char>(byte);
        return crt_fwrite(&one, 1, 1, f) == 1 ? byte : CRT_EOF;
    }
    if (f->text && byte == '\n' && Put(f, "\r", 1, 1) != 1) {
        return CRT_EOF;
    }
    return Put(f, &byte, 1, 1) == 1 ? byte : CRT_EOF;
}

int crt_fputs(const char* s, CRT_FILE* f) {
    if (!f || !s) {
        return CRT_EOF;
    }
    size_t len = std::strlen(s);
    return crt_fwrite(s, 1, len, f) == len ? 0 : CRT_EOF;
}

int crt_fseek(CRT_FILE* f, long offset, int origin) {
    if (!f) {
        return -1;
    }
    static const int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (origin < 0 || origin > 2) {
        errno = EINVAL;
        return -1;
    }
    if (!FlushStored(f)) {
        return -1;
    }
    if (fseeko(f->fp, offset, kWhence[origin]) == 0) return 0;
    if (ferror_unlocked(f->fp)) NoteWriteFailure(f);  // its buffered bytes could not be written
    return -1;
}

long crt_ftell(CRT_FILE* f) {
    if (!f) {
        return -1;
    }
    if (!FlushStored(f)) {
        return -1;
    }
    off_t pos = ftello(f->fp);
    if (pos < 0 && ferror_unlocked(f->fp)) NoteWriteFailure(f);
    return pos < 0 || pos > LONG_MAX ? -1 : static_cast<long>(pos);
}

int crt_fflush(CRT_FILE* f) {
    if (!f) {
        return CRT_EOF;
    }
    bool stored = FlushStored(f);
    bool flushed = std::fflush(f->fp) == 0;
    if (!flushed) NoteWriteFailure(f);
    return flushed && stored ? 0 : CRT_EOF;
}

int crt_feof(CRT_FILE* f) {
    return f ? feof_unlocked(f->fp) : 1;
}

int crt_ferror(CRT_FILE* f) {
    // A write past stdio (WriteWaiting) that failed tells as stdio's would.
    return f ? (ferror_unlocked(f->fp) != 0 || f->writeError != 0) : 1;
}

int crt_fstat(CRT_FILE* f, CrtFileStat* out) {
    if (!f || !out) {
        errno = EINVAL;
        return -1;
    }
    struct stat st;
    if (!FlushStored(f) || ::fstat(::fileno(f->fp), &st) != 0) {
        return -1;
    }
    out->regular = S_ISREG(st.st_mode);
    out->size = static_cast<long long>(st.st_size);
    return 0;
}
