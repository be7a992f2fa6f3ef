// SPDX-License-Identifier: MIT
// A stream over one of the run time's buffered files.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <string>

#include "Stream.h"

struct CRT_FILE;

// Why a stream operation failed, as LastError tells it: a system errno value,
// or one of these of the streams' own.
enum : int {
    STREAM_NOT_REGULAR_FILE = 0x4E01,  // a FIFO, device or socket: nothing to load or replace
    STREAM_TOO_LARGE,                  // a file of 2 GiB or more
    STREAM_EMPTY_FILE,                 // a file of no bytes, which gives no block
    STREAM_SHORT_FILE,                 // a file that ended before its size was read
    STREAM_STANDARD_STREAM_LINK,       // a link to a standard stream's file, not replaced
    STREAM_FOLDER_REPLACED,            // a link put on a folder's way, or the folder moved
};
// The words for a reason of LastError: the system's ("No such file or directory")
// or, for each of the streams' own above, a few of its own ("not a regular file",
// "too large (2 GiB or more)", ...).
const char* StreamErrorText(int error);

// A folder a walk of a tree began from: its path, as given, and which folder it
// was then, by its device and inode (both 0 when they could not be told).
struct WalkedFolder {
    std::string path;
    dev_t device = 0;
    ino_t inode = 0;
};

// Without OPEN_BINARY the file is in text mode: each line feed written is stored
// as CR LF, and each CR LF read comes back as one line feed. On a closed stream
// the operations on a file fail without touching the run time (0, false, -1, or 1
// from Seek; IsEof and IsError answer true) and Close returns true; Open, LoadFile
// and SaveFile open a file of their own.
class CFileStream : public CStream {
public:
    CFileStream();
    ~CFileStream() override;

    // Closes any open file first, even when the new one then fails to open. The
    // allocator is not used. False for a null name (an open file stays open).
    bool Open(const char* name, unsigned mode, CStreamAllocator* allocator) override;
    // As Open, for a regular file only (STREAM_NOT_REGULAR_FILE for anything
    // else), whose reads never wait: one that would fails with EAGAIN.
    bool OpenRegular(const char* name, unsigned mode);
    // A regular file another process holds a lease on (a file server, say) opens
    // once the lease is given up, or taken away by the system after its
    // lease-break-time. While this thread waits so, stop is looked at every 10
    // ms: once it is set, the open fails with EINTR. nullptr for no flag, as at
    // first; each thread has its own. Returns the flag it had.
    static const std::atomic<bool>* SetWaitStop(const std::atomic<bool>* stop);
    unsigned Read(void* dst, unsigned count) override;
    unsigned Write(const void* src, unsigned count) override;
    // The file, if any, is closed. False only when its buffered bytes could not be
    // written (a full disk, say).
    bool Close() override;
    int Seek(int32_t offset, int origin) override;
    // -1 also when the offset does not fit in 32 bits.
    int32_t Tell() override;
    // Leaves the position where it was; 0 also for a file of 2 GiB or more.
    unsigned GetSize() override;
    bool IsEof() override;
    bool IsError() override;
    bool Flush() override;
    int GetChar() override;
    // At most size-1 bytes, stopping after a line feed, which stays in the buffer.
    bool GetLine(char* buffer, unsigned size) override;
    bool PutChar(int c) override;
    // The string alone: no line end is added.
    bool PutString(const char* s) override;
    // Opens name in binary mode, reads it whole and closes it. The block is the
    // caller's: free it with MemFreeBlock and the same allocator. Null for a null
    // name (nothing changes), and for a file that cannot be opened, is not a
    // regular file, is empty or 2 GiB or more, cannot be read whole or finds no
    // memory (LastError tells which); a file that opened stays open in this stream.
    void* LoadFile(const char* name, unsigned* outSize, CStreamAllocator* allocator) override;
    // Creates or truncates name in binary mode, writes data and closes it. False
    // when any of it failed; after a short write the file stays open in this stream.
    bool SaveFile(const char* name, const void* data, unsigned count) override;

    // Opens a new file for writing (OPEN_WRITE, with or without OPEN_BINARY)
    // under a temporary name beside name, created exclusively with permissions
    // less the umask; CloseIntoPlace then gives it the name, while Close (or the
    // destructor) removes it and leaves name as it was. Refuses, without opening
    // it, a folder or a FIFO, device or socket at name, a link to a standard
    // stream's file (STREAM_STANDARD_STREAM_LINK) and a file there this process
    // may not write (EACCES, unless permissions leave the owner no write either);
    // and, when beneath is given, a name whose folder is not beneath's or below
    // it, reached from it without following a link, or that beneath's path no
    // longer leads to, another folder standing there (STREAM_FOLDER_REPLACED).
    bool OpenBeside(const char* name, unsigned mode, unsigned permissions,
                    const WalkedFolder* beneath = nullptr);
    // Closes a stream of OpenBeside and renames its file to the name given there:
    // over what stands at that name when replace (a link is replaced, never
    // written through), or only where nothing does. False, the temporary file
    // removed and the name untouched, when a buffered byte, the close or the
    // rename failed. On any other stream it is Close.
    bool CloseIntoPlace(bool replace);
    // Opens the process's standard input or output in mode; Close leaves the
    // standard stream itself open.
    bool OpenStandardInput(unsigned mode);
    bool OpenStandardOutput(unsigned mode);
    // Why the last Open, OpenBeside, LoadFile, Read, Write, Close or
    // CloseIntoPlace that failed did so: an errno value or a STREAM_* reason; 0 when none did.
    int LastError() const { return error_; }

private:
    // Closes any open file, then opens one with open(mode string).
    template <typename OpenWith>
    bool OpenFile(unsigned mode, OpenWith open);
    // Notes why a call failed: errno, or EIO when the system gave no reason.
    void Failed();

    CRT_FILE* file_;
    int error_;
};
