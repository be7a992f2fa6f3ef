// SPDX-License-Identifier: MIT
// The memory stream, and the routines every stream allocates whole-file blocks with.
#pragma once

#include <string>
#include <typeinfo>

#include "Stream.h"

// Allocates n bytes for a whole-file block: through allocator when there is one
// (tagged with this module's name and line), otherwise from the run time's heap
// for whole files (crt_block_alloc). Null when no memory is left.
void* MemAllocBlock(unsigned n, CStreamAllocator* allocator);
// Frees a block the way MemAllocBlock made it with the same allocator.
void MemFreeBlock(void* block, CStreamAllocator* allocator);

// A stream over one growable block of memory. Open can load it from a named file in
// one read, and Close can save it back in one write (OPEN_SAVE_ON_CLOSE). Lines end
// at CR LF or at a lone LF; PutString ends its line with CR LF. The at-end and
// failed flags are sticky: only Reset (through Open or LoadFile) clears them.
class CMemoryStream : public CStream {
public:
    CMemoryStream();
    // Frees the block; does not Close, so nothing is saved.
    ~CMemoryStream() override;

    // Closes (and so maybe saves) the current block, then starts afresh. With
    // OPEN_READ or OPEN_APPEND and a name, loads that file; false when it cannot be
    // loaded (missing, unreadable, not a regular file, empty, or 2 GiB or more:
    // LoadError tells which), the stream then open but empty, as if opened for
    // writing. OPEN_APPEND puts the position at the end of the loaded data.
    // Writing alone always opens, empty.
    bool Open(const char* name, unsigned mode, CStreamAllocator* allocator) override;
    // Fewer bytes than asked when the data runs out, which sets at end. Without a
    // block or when closed: 0, and failed is set.
    unsigned Read(void* dst, unsigned count) override;
    // Grows the block as needed; 0 when it cannot grow or the end would pass
    // 2^32-1 bytes, the stream then unchanged, and 0 for a null src or a count of
    // 0. A closed stream is written too: Close does not end the block.
    unsigned Write(const void* src, unsigned count) override;
    // True, and the block stays. With OPEN_SAVE_ON_CLOSE, the data is saved to the
    // name given to Open, and the result is the save's (false, with no file
    // written, when there is no block). Closing a closed stream returns true and
    // sets failed.
    bool Close() override;
    // Fails (1, failed set, position unchanged) without a block, when closed, for
    // an unknown origin and for a place before the start or past the data.
    int Seek(int32_t offset, int origin) override;
    // -1, with failed set, without a block, when closed, and at 2 GiB or beyond.
    int32_t Tell() override;
    unsigned GetSize() override;
    bool IsEof() override;
    bool IsError() override;
    bool Flush() override;
    int GetChar() override;
    // Delivers the next line without its terminator (CR LF or LF; a lone CR is an
    // ordinary byte). A line of at most size-1 bytes comes whole, its terminator
    // consumed; a longer one comes in pieces of size-1 bytes, its terminator going
    // with the last. A last line without a terminator sets at end as it comes;
    // once the data is used up, false with an empty buffer and at end set. False,
    // with nothing written, for a null buffer or a size of 0; false, with an empty
    // buffer and at end and failed set, without a block or when closed.
    bool GetLine(char* buffer, unsigned size) override;
    bool PutChar(int c) override;
    // Writes s, then CR LF; true when all of it was written.
    bool PutString(const char* s) override;
    // Makes the named file's bytes this stream's block, in place of the old one.
    // The block stays the stream's: the caller must never free it, and it lives
    // until the stream frees or replaces it (Open, LoadFile, Reset, FreeBuffer, a
    // Write that grows it, the destructor). The stream is Reset first, so it is
    // left closed (Open is what loads a stream for reading) and keeps the
    // allocator for freeing the block. Null, the stream unchanged but for
    // LoadError, when the file cannot be loaded.
    void* LoadFile(const char* name, unsigned* outSize, CStreamAllocator* allocator) override;
    // Writes a piece of the block as the whole named file: count bytes from data,
    // cut at the end of the data. Data is a place in the block; null, or a place
    // before the block, means its start, and a place past the data fails. A count
    // of 0 means the whole data when data is null, and fails otherwise. False also
    // without a block, when the whole data is asked for and the stream holds none,
    // and when the file cannot be written.
    bool SaveFile(const char* name, const void* data, unsigned count) override;

    // Frees the block, then goes back to the state of a new stream: closed, no
    // allocator, flags cleared, mode 0, no name.
    virtual void Reset();
    // Frees the block (size and capacity become 0); the flags, mode, name and
    // allocator stay.
    virtual void FreeBuffer();
    // Makes room for at least count bytes, keeping the data (capacities go 1024,
    // 2048, ...). False when memory runs out, the stream then unchanged.
    virtual bool Reserve(unsigned count);

    // Why the last load (Open or LoadFile) failed, as CFileStream::LastError
    // tells it (STREAM_EMPTY_FILE for a file of no bytes); 0 after one that did not.
    int LoadError() const { return loadError_; }
    // The block, for a reader that looks at the data (GetSize bytes) in place
    // rather than through Read; null when there is none. Valid as long as the
    // block is (see LoadFile).
    const unsigned char* Block() const { return start_; }

private:
    unsigned Offset() const { return static_cast<unsigned>(position_ - start_); }
    // Sets failed and returns false when there is no block or the stream is closed.
    bool Usable();

    CStreamAllocator* allocator_;
    unsigned char* start_;
    unsigned capacity_;
    unsigned size_;
    unsigned char* position_;
    bool closed_;
    bool atEnd_;
    bool failed_;
    unsigned mode_;
    std::string name_;
    int loadError_;
};

// The stream when it is a memory stream itself, whose block may be read where it
// lies; null for any other, a class made from CMemoryStream among them, which
// may read otherwise.
inline CMemoryStream* PlainMemoryStream(CStream* stream) {
    return stream && typeid(*stream) == typeid(CMemoryStream) ? static_cast<CMemoryStream*>(stream)
                                                              : nullptr;
}
