#include "CrtFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

constexpr size_t kBufferSize = 64 * 1024;
constexpr size_t kTextChunk = 64 * 1024;

}  // namespace

struct CRT_FILE {
    FILE* fp;
    bool text;
    // A text file opened only for writing gathers its bytes here, as they will
    // stand on disk, and hands them to an unbuffered fp a chunk at a time: they
    // are copied once, where stdio would copy them again.
    bool gathers;
    size_t storedLength;
    char buffer[kBufferSize];  // stdio's buffer for fp, unless the file gathers
    char stored[kTextChunk];   // text-mode writes, their line feeds made CR LF
};

namespace {

// Hands what a gathering file has stored to stdio. False when not all of it was
// written (stdio's error indicator then tells).
bool FlushStored(CRT_FILE* f) {
    if (f->storedLength == 0) {
        return true;
    }
    size_t length = f->storedLength;
    f->storedLength = 0;
    return fwrite_unlocked(f->stored, 1, length, f->fp) == length;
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

CRT_FILE* crt_fopen(const char* name, const char* mode) {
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
    if (fd < 0) {
        return nullptr;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        errno = EISDIR;
        return nullptr;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);

    const char* stdioMode = m.append ? (m.read ? "a+" : "a") : (m.read ? (m.write ? "r+" : "r") : "w");
    FILE* fp = ::fdopen(fd, stdioMode);
    if (!fp) {
        int saved = errno;
        ::close(fd);
        errno = saved;
        return nullptr;
    }
    CRT_FILE* f = new (std::nothrow) CRT_FILE;
    if (!f) {
        std::fclose(fp);
        errno = ENOMEM;
        return nullptr;
    }
    f->fp = fp;
    f->text = m.text;
    f->gathers = m.text && m.write && !m.read;
    f->storedLength = 0;
    if (f->gathers) {
        std::setvbuf(fp, nullptr, _IONBF, 0);
    } else {
        // stdio's default buffer of one disk block turns a large file into
        // thousands of small writes; a larger one makes them few.
        std::setvbuf(fp, f->buffer, _IOFBF, kBufferSize);
    }
    return f;
}

int crt_fclose(CRT_FILE* f) {
    if (!f) {
        return CRT_EOF;
    }
    bool stored = FlushStored(f);
    int rc = std::fclose(f->fp);
    delete f;
    return rc == 0 && stored ? 0 : CRT_EOF;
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
        return fwrite_unlocked(src, size, count, f->fp);
    }
    // The bytes are stored as they will stand on disk, a chunk at a time, and each
    // chunk goes on in one call: a page has a line feed every few dozen bytes, and
    // a call per line costs more than the copy.
    const char* p = static_cast<const char*>(src);
    const size_t total = size * count;
    size_t done = 0;
    while (done < total) {
        size_t filled = f->gathers ? f->storedLength : 0;
        size_t taken = 0;
        while (done + taken < total && kTextChunk - filled >= 2) {
            const char* from = p + done + taken;
            size_t run = std::min(total - done - taken, kTextChunk - filled - 1);
            const void* lf = std::memchr(from, '\n', run);
            size_t plain = lf ? static_cast<size_t>(static_cast<const char*>(lf) - from) : run;
            std::memcpy(f->stored + filled, from, plain);
            filled += plain;
            taken += plain;
            if (lf) {
                f->stored[filled++] = '\r';
                f->stored[filled++] = '\n';
                ++taken;
            }
        }
        if (f->gathers) {
            // A full chunk goes on now; a part stays for the next write.
            f->storedLength = filled;
            done += taken;
            if (kTextChunk - filled < 2 && !FlushStored(f)) {
                break;
            }
            continue;
        }
        size_t put = fwrite_unlocked(f->stored, 1, filled, f->fp);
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
    return done / size;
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
    if (f->text && byte == '\n' && putc_unlocked('\r', f->fp) == EOF) {
        return CRT_EOF;
    }
    return putc_unlocked(byte, f->fp) == EOF ? CRT_EOF : byte;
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
    return fseeko(f->fp, offset, kWhence[origin]) == 0 ? 0 : -1;
}

long crt_ftell(CRT_FILE* f) {
    if (!f) {
        return -1;
    }
    if (!FlushStored(f)) {
        return -1;
    }
    off_t pos = ftello(f->fp);
    return pos < 0 || pos > LONG_MAX ? -1 : static_cast<long>(pos);
}

int crt_fflush(CRT_FILE* f) {
    if (!f) {
        return CRT_EOF;
    }
    bool stored = FlushStored(f);
    return std::fflush(f->fp) == 0 && stored ? 0 : CRT_EOF;
}

int crt_feof(CRT_FILE* f) { return f ? feof_unlocked(f->fp) : 1; }

int crt_ferror(CRT_FILE* f) { return f ? ferror_unlocked(f->fp) : 1; }

bool crt_same_file(const char* a, const char* b) {
    struct stat sa, sb;
    if (!a || !b || ::stat(a, &sa) != 0 || ::stat(b, &sb) != 0) {
        return false;
    }
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}
