// SPDX-License-Identifier: MIT
// The C run time's buffered files, as the streams expect them.
//
// Linux's stdio stores bytes as they are and reads mode strings its own way.
// These functions give the streams the run time they were written for: mode
// strings read letter by letter ("r", "w" or "a", then "+", "t", "b"), and a text
// mode that stores each line feed as CR LF and delivers each CR LF read as one
// line feed. This is the one place in the project that knows how line ends are
// stored on disk. Every call is buffered: no system call per byte.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstddef>

// An open file. Made by crt_fopen, ended by crt_fclose.
struct CRT_FILE;

constexpr int CRT_EOF = -1;
// The errno value of a refusal of the layer's own: what stands at a name is
// neither a regular file nor a link nor a folder (a FIFO, device or socket).
constexpr int CRT_ENOTREG = 0x4E01;
// And of another: a link that leads to the file this process has open as its
// standard input, output or error (/dev/stderr when errors go to a file).
constexpr int CRT_ESTDLINK = 0x4E05;
// And of another: the folder of a path is not reached from the folder the caller
// names without following a link (one was put on the way since the caller
// found it), or the folder at the caller's path is no longer the one it found.
constexpr int CRT_EFOLDER = 0x4E06;
// Text-mode writes are stored as they will stand on disk, in a chunk of this
// many bytes that each open file holds, and go on from there a chunk at a
// time; a file opened only for writing hands each whole chunk to the system.
// Larger chunks take fewer system calls, smaller ones less memory per open file.
constexpr size_t CRT_TEXT_CHUNK = 256 * 1024;
constexpr int CRT_SEEK_SET = 0;
constexpr int CRT_SEEK_CUR = 1;
constexpr int CRT_SEEK_END = 2;

// What a mode string asks for, as the run time reads it.
struct CrtOpenMode {
    bool read = false;      // reading allowed
    bool write = false;     // writing allowed
    bool create = false;    // the file is created when missing
    bool truncate = false;  // an existing file is emptied
    bool append = false;    // every write goes to the end
    bool text = true;       // line feeds stored as CR LF
};

// Reads a mode string. False when its first letter is not r, w or a. After the
// first letter, "+", "t" and "b" are taken until any other letter, a second "+"
// or a second of "t" and "b" ends the reading; without "t" or "b", text mode
// applies.
bool crt_parse_mode(const char* mode, CrtOpenMode* out);

// Opens a file; null when the mode string is refused or the file cannot be opened
// (errno tells why). A folder never opens, and opening never waits for a FIFO's
// other end; it waits for another process to give up a lease it holds on a
// regular file, as long as the system lets it keep one (lease-break-time, 45
// seconds by default).
CRT_FILE* crt_fopen(const char* name, const char* mode);
// As crt_fopen, for a regular file only (CRT_ENOTREG for anything else), and
// its reads never wait: where one would, it fails with EAGAIN.
CRT_FILE* crt_fopen_regular(const char* name, const char* mode);
// While this thread waits in crt_fopen or crt_fopen_regular for a lease to be
// given up, stop is looked at every 10 ms: once it is set, the open gives up
// with EINTR. nullptr (as at first) for no flag; each thread has its own.
// Returns the flag it had.
const std::atomic<bool>* crt_set_wait_stop(const std::atomic<bool>* stop);
// Closes the file and frees its handle; 0 on success, CRT_EOF when buffered data
// could not be written.
int crt_fclose(CRT_FILE* f);

// Reads up to count items of size bytes; returns the number of whole items read.
size_t crt_fread(void* dst, size_t size, size_t count, CRT_FILE* f);
// Writes count items of size bytes; returns the number of whole items written,
// counted in the caller's bytes (a line feed stored as CR LF counts once).
size_t crt_fwrite(const void* src, size_t size, size_t count, CRT_FILE* f);

// Next byte as 0 to 255, or CRT_EOF at the end or on an error.
int crt_fgetc(CRT_FILE* f);
// Reads at most n-1 bytes, stopping after a line feed (which is kept), and ends
// them with a NUL. Null when nothing was read, except that an n of 1 (room for the
// NUL alone) gives an empty string; null for an n below 1.
char* crt_fgets(char* buf, int n, CRT_FILE* f);
// Writes the low byte of c; returns that byte, or CRT_EOF on failure.
int crt_fputc(int c, CRT_FILE* f);
// Writes s without its NUL; non-negative on success, CRT_EOF on failure.
int crt_fputs(const char* s, CRT_FILE* f);

// Moves to a byte offset from the start, the current place or the end; 0 on
// success, non-zero on failure.
int crt_fseek(CRT_FILE* f, long offset, int origin);
// The byte offset in the file, or -1 on failure.
long crt_ftell(CRT_FILE* f);
// Writes out buffered data; 0 on success, CRT_EOF on failure.
int crt_fflush(CRT_FILE* f);
// The end-of-file and error indicators: non-zero when set.
int crt_feof(CRT_FILE* f);
int crt_ferror(CRT_FILE* f);

// What an open file is.
struct CrtFileStat {
    bool regular = false;  // a regular file, not a FIFO, device or socket
    long long size = 0;    // in bytes
};
// 0 and the file's kind and size in out, or -1 with errno.
int crt_fstat(CRT_FILE* f, CrtFileStat* out);

// Files written beside their name and renamed into place, so that what stands
// at the name is always whole: an older file, or the new one complete.
//
// A folder as the caller found it: its path, and which folder it was then, by
// its device and inode (both 0 when not known).
struct CrtFolder {
    const char* path;
    dev_t device;
    ino_t inode;
};

// Opens a new, empty file for writing (mode "w" with "t" or "b") in the folder
// of path, under a temporary name that begins with path's file name, created
// exclusively (never an existing name or a link), with the permission bits
// given less the umask. First refuses a file name longer than the folder's
// entries take (ENAMETOOLONG), and what stands at path when it is neither
// missing, a regular file nor a symbolic link that leads to one or nowhere:
// EISDIR for a folder, CRT_ENOTREG for anything else, without opening it; a
// link to the file of a standard stream (CRT_ESTDLINK), which is not a page's
// to replace; and a regular file that this process may not write (EACCES), unless the bits
// given leave the owner no write either. The folder is held open until the
// file is closed, and both names are taken within it: a path of any length
// that fits names a file, and a folder moved meanwhile takes the file along.
// When beneath is given, path's folder must be beneath's or a folder below it
// (path beginning with beneath's), and is opened from there one folder at a
// time, never through a link; when beneath's device and inode are known, the
// folder at its path must still be that one (CRT_EFOLDER otherwise): the file
// can be in no folder outside, however the folders are moved meanwhile. Null
// with errno on failure.
CRT_FILE* crt_fopen_beside(const char* path, const char* mode, unsigned permissions,
                           const CrtFolder* beneath = nullptr);
// Writes out and closes a file of crt_fopen_beside, then gives it its name:
// over whatever stands there (a link is replaced, never followed) when replace,
// otherwise only when nothing does (EEXIST). 0 on success; CRT_EOF with errno
// on failure, the temporary file then removed and path left as it was. On any
// other file it is crt_fclose. crt_fclose of a file of crt_fopen_beside removes
// it: nothing is put in place.
int crt_fclose_into(CRT_FILE* f, bool replace);

// The process's standard input (which 0) or output (1) as a file in mode, on a
// copy of its descriptor, so that closing it leaves the stream itself open.
// Null with errno on failure: EBADF when the stream is not open for what mode
// asks (standard input open only for writing, say).
CRT_FILE* crt_fopen_standard(int which, const char* mode);
