// SPDX-License-Identifier: MIT

#include "FileStream.h"

#include <cerrno>
#include <climits>
#include <cstring>

#include "CrtFile.h"
#include "MemC.h"

// Puts the stream interface over one buffered file of the run time. Every opener goes through
// OpenFile, which closes the old file, turns the mode flags into a mode string and keeps the
// handle its callable returns. The other operations work on that handle, and a null one means the
// stream is closed. Opens, reads, writes and closes that fail leave their reason in error_, while
// seeking and the character and line calls tell of failure only by what they return. LoadFile and
// SaveFile are built from these same operations.
static_assert(STREAM_NOT_REGULAR_FILE == CRT_ENOTREG, "one code for what is not a regular file");
// Failed copies errno into error_ untranslated, so a code set by the run time must have the same
// number here for StreamErrorText to find its words.
static_assert(STREAM_STANDARD_STREAM_LINK == CRT_ESTDLINK, "one code for a standard stream's link");
static_assert(STREAM_FOLDER_REPLACED == CRT_EFOLDER, "one code for a folder replaced");

const char* StreamErrorText(int error) {
    switch (error) {
        case STREAM_NOT_REGULAR_FILE:
            return "not a regular file";
        case STREAM_TOO_LARGE:
            return "too large (2 GiB or more)";
        case STREAM_EMPTY_FILE:
            return "empty file";
        case STREAM_SHORT_FILE:
            return "fewer bytes than its size";
        case STREAM_STANDARD_STREAM_LINK:
            return "a link to the file of standard input, output or error";
        case STREAM_FOLDER_REPLACED:
            return "its folder was moved or replaced by a link since its source was found";
        default:
            return std::strerror(error);
    }
}

namespace {

// The run time's mode string for the OPEN_* flags. A stream asked to append is
// opened for appending ("a", "a+" to read as well), and its "b" or "t" is read:
// with the "a" after a first letter, the run time would stop at it, and so empty
// the file it was asked to add to and take binary writes in text mode.
void ModeString(unsigned mode, char (&modeString)[8]) {
    // At most three letters and the terminator are stored: OPEN_READ | OPEN_WRITE | OPEN_BINARY
    // gives "r+b", OPEN_WRITE alone "wt".
    int n = 0;
    if (mode & OPEN_APPEND) {
        modeString[n++] = 'a';
        if (mode & OPEN_READ) {
            modeString[n++] = '+';
        }
    } else if (mode & OPEN_READ) {
        // Reading is tested before writing, so a stream that does both gets "r+", which keeps the
        // file's contents and needs the file to exist; only "w" empties it.
        modeString[n++] = 'r';
        if (mode & OPEN_WRITE) {
            modeString[n++] = '+';
        }
    } else if (mode & OPEN_WRITE) {
        modeString[n++] = 'w';
    }
    modeString[n++] = (mode & OPEN_BINARY) ? 'b' : 't';
    modeString[n] = '\0';
}

}  // namespace

CFileStream::CFileStream() : file_(nullptr), error_(0) {}

CFileStream::~CFileStream() {
    Close();
}

// Call it straight after the failing call, before anything else can change errno.
void CFileStream::Failed() {
    error_ = errno != 0 ? errno : EIO;
}

template <typename OpenWith>
bool CFileStream::OpenFile(unsigned mode, OpenWith open) {
    // The reset of error_ below forgets a failure of this close; a caller that must know whether
    // the old file was written calls Close itself first.
    if (file_) {
        Close();
    }
    error_ = 0;
    char modeString[8] = {};
    ModeString(mode, modeString);
    file_ = open(modeString);
    if (!file_) {
        Failed();
    }
    return file_ != nullptr;
}

bool CFileStream::Open(const char* name, unsigned mode, CStreamAllocator* /*allocator*/) {
    if (!name) {
        return false;
    }
    return OpenFile(mode, [name](const char* modeString) { return crt_fopen(name, modeString); });
}

bool CFileStream::OpenRegular(const char* name, unsigned mode) {
    if (!name) {
        return false;
    }
    return OpenFile(mode,
                    [name](const char* modeString) { return crt_fopen_regular(name, modeString); });
}

const std::atomic<bool>* CFileStream::SetWaitStop(const std::atomic<bool>* stop) {
    return crt_set_wait_stop(stop);
}

bool CFileStream::OpenBeside(const char* name, unsigned mode, unsigned permissions,
                             const WalkedFolder* beneath) {
    // Refused before OpenFile, so a file already open stays open. What passes can only become "wb"
    // or "wt".
    if (!name || !(mode & OPEN_WRITE) || (mode & (OPEN_READ | OPEN_APPEND))) {
        error_ = EINVAL;
        return false;
    }
    // folder borrows the text of beneath's path and lives on this stack frame; that suffices
    // because OpenFile runs the lambda before it returns.
    CrtFolder folder = {};
    if (beneath) folder = {beneath->path.c_str(), beneath->device, beneath->inode};
    return OpenFile(mode, [name, permissions, beneath, &folder](const char* modeString) {
        return crt_fopen_beside(name, modeString, permissions, beneath ? &folder : nullptr);
    });
}

bool CFileStream::OpenStandardInput(unsigned mode) {
    return OpenFile(mode, [](const char* modeString) { return crt_fopen_standard(0, modeString); });
}

bool CFileStream::OpenStandardOutput(unsigned mode) {
    return OpenFile(mode, [](const char* modeString) { return crt_fopen_standard(1, modeString); });
}

unsigned CFileStream::Read(void* dst, unsigned count) {
    if (!file_) {
        return 0;
    }
    // Cleared so that Failed falls back to EIO instead of reporting an older, unrelated error.
    errno = 0;
    unsigned got = static_cast<unsigned>(crt_fread(dst, 1, count, file_));
    // A short count at the end of the file is no failure: with 40 bytes left, a read of 100
    // returns 40 and leaves error_ alone.
    if (got < count && crt_ferror(file_) != 0) {
        Failed();
    }
    return got;
}

unsigned CFileStream::Write(const void* src, unsigned count) {
    if (!file_) {
        return 0;
    }
    errno = 0;
    unsigned written = static_cast<unsigned>(crt_fwrite(src, 1, count, file_));
    if (written < count) {
        Failed();
    }
    return written;
}

bool CFileStream::Close() {
    if (!file_) {
        return true;
    }
    // Buffered bytes reach the disk here, so a full disk shows up as a failed close.
    errno = 0;
    bool written = crt_fclose(file_) == 0;
    // Dropped whether or not the close succeeded, since the handle may not be used again; a second
    // Close, or the destructor, then finds nothing to do.
    file_ = nullptr;
    if (!written) {
        Failed();
    }
    return written;
}

bool CFileStream::CloseIntoPlace(bool replace) {
    if (!file_) {
        return true;
    }
    errno = 0;
    bool placed = crt_fclose_into(file_, replace) == 0;
    file_ = nullptr;
    if (!placed) {
        Failed();
    }
    return placed;
}

int CFileStream::Seek(int32_t offset, int origin) {
    if (!file_) {
        return 1;
    }
    return crt_fseek(file_, offset, origin);
}

int32_t CFileStream::Tell() {
    if (!file_) {
        return -1;
    }
    long pos = crt_ftell(file_);
    // An offset of 2147483648 gives -1 here, where a plain cast would turn it into a negative
    // position.
    return pos < 0 || pos > INT32_MAX ? -1 : static_cast<int32_t>(pos);
}

unsigned CFileStream::GetSize() {
    if (!file_) {
        return 0;
    }
    int32_t here = Tell();
    if (here == -1) {
        return 0;
    }
    if (Seek(0, 2) != 0) {
        return 0;
    }
    int32_t size = Tell();
    // The position is put back before size is judged, so it is restored even when the end lies too
    // far for Tell.
    Seek(here, 0);
    return size == -1 ? 0 : static_cast<unsigned>(size);
}

bool CFileStream::IsEof() {
    return !file_ || crt_feof(file_) != 0;
}

bool CFileStream::IsError() {
    return !file_ || crt_ferror(file_) != 0;
}

bool CFileStream::Flush() {
    return file_ && crt_fflush(file_) != CRT_EOF;
}

int CFileStream::GetChar() {
    if (!file_) {
        return -1;
    }
    return crt_fgetc(file_);
}

bool CFileStream::GetLine(char* buffer, unsigned size) {
    if (!file_) {
        return false;
    }
    // A size above INT_MAX would turn negative as an int, so it is capped.
    int n = size > INT_MAX ? INT_MAX : static_cast<int>(size);
    return crt_fgets(buffer, n, file_) != nullptr;
}

bool CFileStream::PutChar(int c) {
    return file_ && crt_fputc(c, file_) != CRT_EOF;
}

bool CFileStream::PutString(const char* s) {
    return file_ && crt_fputs(s, file_) != CRT_EOF;
}

void* CFileStream::LoadFile(const char* name, unsigned* outSize, CStreamAllocator* allocator) {
    if (!name) {
        return nullptr;
    }
    if (!Open(name, OPEN_READ | OPEN_BINARY, nullptr)) {
        return nullptr;
    }
    CrtFileStat stat;
    if (crt_fstat(file_, &stat) != 0) {
        Failed();
        return nullptr;
    }
    // Checked before the size is taken, because GetSize works by seeking, which a pipe cannot do.
    if (!stat.regular) {
        error_ = STREAM_NOT_REGULAR_FILE;
        return nullptr;
    }
    // Sizes and offsets of the streams are 32-bit: a larger file is not read.
    unsigned size = stat.size > INT32_MAX ? 0 : GetSize();
    // GetSize gives 0 for several reasons, so the size from crt_fstat tells them apart: 3000000000
    // is too large, 0 is empty, and 10 means the file shrank.
    if (size == 0) {
        // Of a size that fits but now empty, it shrank since its size was taken.
        error_ = stat.size > INT32_MAX ? STREAM_TOO_LARGE
                 : stat.size == 0      ? STREAM_EMPTY_FILE
                                       : STREAM_SHORT_FILE;
        return nullptr;
    }
    // Exactly size bytes: no terminating zero is added for text.
    void* block = MemAllocBlock(size, allocator);
    if (!block) {
        error_ = ENOMEM;
        return nullptr;
    }
    errno = 0;
    if (Read(block, size) < size) {
        // Cut short by the end of the file rather than by an error: it shrank
        // since its size was taken, or is a kernel file whose size is a guess.
        if (IsError()) {
            Failed();
        } else {
            error_ = STREAM_SHORT_FILE;
        }
        MemFreeBlock(block, allocator);
        return nullptr;
    }
    Close();
    if (outSize) {
        *outSize = size;
    }
    return block;
}

bool CFileStream::SaveFile(const char* name, const void* data, unsigned count) {
    // Null data is refused before Open can empty an existing file.
    if (!name || !data) {
        return false;
    }
    if (!Open(name, OPEN_WRITE | OPEN_BINARY, nullptr)) {
        return false;
    }
    // Returning without Close keeps the write's own reason in error_.
    if (Write(data, count) < count) {
        return false;
    }
    // Success is known only now, as buffered bytes may first fail to be written here.
    return Close();
}
