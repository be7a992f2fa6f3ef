// SPDX-License-Identifier: MIT
// The stream interface that all of the program's file and buffer I/O goes through.
#pragma once

#include <cstdint>

// Open modes: a bit set passed to CStream::Open.
enum : unsigned {
    OPEN_READ = 1,           // open for reading
    OPEN_WRITE = 2,          // open for writing; with OPEN_READ, for both
    OPEN_APPEND = 4,         // append
    OPEN_BINARY = 8,         // bytes pass unchanged; without it a file is in text mode
    OPEN_SAVE_ON_CLOSE = 16  // memory stream only: Close writes the data to the named file
};

// Where the whole-file blocks of LoadFile and Open come from, when a caller wants a
// say in it. A block is always freed through the allocator that made it.
class CStreamAllocator {
public:
    // Returns count bytes, or null. The streams pass 1, the memory module's tag and
    // line, an empty text and 0 as the further arguments.
    virtual void* Alloc(unsigned count, int, const char* file, int line, const char* text, int) = 0;
    virtual void Free(void* p) = 0;

protected:
    ~CStreamAllocator() = default;
};

// A stream of bytes. Failures come back as results only: false, 0, -1 or null.
// The order of these operations is part of the interface.
class CStream {
public:
    virtual ~CStream();
    // Opens name with the OPEN_* flags in mode; false when that fails (each stream
    // says what state a failure leaves).
    virtual bool Open(const char* name, unsigned mode, CStreamAllocator* allocator) = 0;
    // Returns the number of bytes read into dst.
    virtual unsigned Read(void* dst, unsigned count) = 0;
    // Returns the number of bytes written from src.
    virtual unsigned Write(const void* src, unsigned count) = 0;
    virtual bool Close() = 0;
    // Moves to offset from the start (origin 0), the current place (1) or the end
    // (2). Returns 0 on success, non-zero on failure.
    virtual int Seek(int32_t offset, int origin) = 0;
    // The current byte offset, or -1 on failure.
    virtual int32_t Tell() = 0;
    // The size in bytes, or 0 when it cannot be told.
    virtual unsigned GetSize() = 0;
    virtual bool IsEof() = 0;
    virtual bool IsError() = 0;
    virtual bool Flush() = 0;
    // The next byte as 0 to 255, or -1.
    virtual int GetChar() = 0;
    // Fills buffer (size bytes, NUL included) with the next line; false when none
    // was delivered.
    virtual bool GetLine(char* buffer, unsigned size) = 0;
    // Writes the low byte of c.
    virtual bool PutChar(int c) = 0;
    virtual bool PutString(const char* s) = 0;
    // Reads the whole named file into a new block and stores its size in outSize
    // when given; null for a missing, unreadable or empty file. Who owns the block
    // depends on the stream: a CFileStream's block is the caller's, to free with
    // MemFreeBlock and the same allocator; a CMemoryStream's block stays the
    // stream's own data, which the caller must never free.
    virtual void* LoadFile(const char* name, unsigned* outSize, CStreamAllocator* allocator) = 0;
    // Writes count bytes from data as the whole named file (a CMemoryStream saves
    // only from its own block: see there).
    virtual bool SaveFile(const char* name, const void* data, unsigned count) = 0;
};
