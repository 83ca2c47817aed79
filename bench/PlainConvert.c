/* The plainest converter of plain 24-bit bitmaps into one kinestrip file, as
 * a floor for `kinestrip make` on one processor: one thread, no checks
 * beyond what keeps it from reading past a file, each bitmap read in pieces
 * of 512 KiB with pread, red and blue exchanged in a byte loop, and the
 * piece written out. With --copy the exchange is left out: what is left is
 * the two copies (into this process and out again) that any converter pays
 * and that `cat`, copying inside the kernel, does not.
 *   velmora_plain_convert [--copy] OUT BITMAP...
 * Benchmark only: its output is checked like make's, nothing else uses it. */
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

enum { kPieceBytes = 512 << 10, kHeadBytes = 54 };

static uint32_t Le32(const unsigned char* p) {
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

static void PutLe32(unsigned char* p, uint32_t v) {
    p[0] = (unsigned char)v;
    p[1] = (unsigned char)(v >> 8);
    p[2] = (unsigned char)(v >> 16);
    p[3] = (unsigned char)(v >> 24);
}

static int WriteAll(int fd, const unsigned char* bytes, size_t size) {
    while (size > 0) {
        const ssize_t put = write(fd, bytes, size);
        if (put <= 0) return -1;
        bytes += put;
        size -= (size_t)put;
    }
    return 0;
}

/* Appends one bitmap's record; -1 on any fault. */
static int Convert(int out, const char* path, unsigned char* piece, int exchange) {
    const int in = open(path, O_RDONLY | O_CLOEXEC);
    if (in < 0) return -1;
    unsigned char head[kHeadBytes];
    int result = -1;
    if (pread(in, head, sizeof head, 0) != (ssize_t)sizeof head || head[0] != 'B' || head[1] != 'M' || head[28] != 24 ||
        Le32(head + 30) != 0) {
        close(in);
        return -1;
    }
    const uint32_t width = Le32(head + 18), height = Le32(head + 22), offset = Le32(head + 10);
    const uint64_t rowBytes = ((uint64_t)width * 3 + 3) / 4 * 4;
    const uint64_t rows = (int32_t)height < 0 ? (uint64_t) - (int64_t)(int32_t)height : height;
    const uint64_t imageBytes = rowBytes * rows;
    if (width == 0 || rowBytes > kPieceBytes || imageBytes > UINT32_MAX) {
        close(in);
        return -1;
    }
    unsigned char record[24];
    PutLe32(record, width);
    PutLe32(record + 4, height);
    PutLe32(record + 8, 1);
    PutLe32(record + 12, 24);
    PutLe32(record + 16, 1);
    PutLe32(record + 20, (uint32_t)imageBytes);
    if (WriteAll(out, record, sizeof record) == 0) {
        const uint64_t rowsPerPiece = kPieceBytes / rowBytes;
        uint64_t row = 0;
        for (; row < rows; row += rowsPerPiece) {
            const uint64_t n = rows - row < rowsPerPiece ? rows - row : rowsPerPiece;
            const size_t bytes = (size_t)(n * rowBytes);
            if (pread(in, piece, bytes, (off_t)(offset + row * rowBytes)) != (ssize_t)bytes) break;
            if (exchange) {
                for (uint64_t r = 0; r < n; ++r) {
                    unsigned char* p = piece + r * rowBytes;
                    for (uint32_t x = 0; x < width; ++x, p += 3) {
                        const unsigned char blue = p[0];
                        p[0] = p[2];
                        p[2] = blue;
                    }
                }
            }
            if (WriteAll(out, piece, bytes) != 0) break;
        }
        if (row >= rows) result = 0;
    }
    close(in);
    return result;
}

int main(int argc, char** argv) {
    int first = 1, exchange = 1;
    if (argc > 1 && strcmp(argv[1], "--copy") == 0) {
        exchange = 0;
        first = 2;
    }
    if (argc - first < 2) {
        fprintf(stderr, "usage: velmora_plain_convert [--copy] OUT BITMAP...\n");
        return 2;
    }
    const int out = open(argv[first], O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    unsigned char* piece = malloc(kPieceBytes);
    int status = out >= 0 && piece ? 0 : 1;
    for (int i = first + 1; status == 0 && i < argc; ++i) {
        if (Convert(out, argv[i], piece, exchange) != 0) {
            fprintf(stderr, "velmora_plain_convert: cannot convert %s\n", argv[i]);
            status = 1;
        }
    }
    free(piece);
    if (out >= 0 && close(out) != 0) status = 1;
    return status;
}
