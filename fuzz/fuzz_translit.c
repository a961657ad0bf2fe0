/* A transliteration module for the fuzz targets and robustness tests. Its
 * answer depends only on the code point asked about, so a conversion gives
 * the same output however it is split and in whichever thread it runs, and
 * it keeps no state at all. The answers cover every case the engine must
 * handle: no substitute, an empty one, one or several values (up to the
 * eight the engine has room for), values that Big5 lacks, NUL, a length that
 * is not whole values, and one longer than the room. */
#include <stddef.h>
#include <stdint.h>

#define EXPORT __attribute__((visibility("default")))

EXPORT int transliterate(uint32_t *out, size_t *out_len, const uint32_t *in, size_t in_len)
{
    if (in_len < 4) return 0;
    const uint32_t v = in[0];
    const uint32_t h = (v * 2654435761u) >> 24;
    size_t n = 0;
    switch (h % 8) {
    case 0: return 0;
    case 1: *out_len = 0; return 1;
    case 2: out[n++] = 'a' + v % 26; break;
    case 3:
        /* 1 to 8 values, ASCII and hanzi, the last one possibly v itself */
        for (size_t i = 0; i < 1 + (h >> 3) % 8; ++i) out[n++] = i % 2 ? 0x4E00 + i : 'A' + (v + i) % 26;
        if (h & 0x80) out[n - 1] = v;
        break;
    case 4: out[0] = 'x'; out[1] = 'y'; *out_len = 5; return 1;
    case 5:
        for (size_t i = 0; i < 8; ++i) out[i] = 'z';
        *out_len = 36;
        return 1;
    case 6:
        for (size_t i = 0; i < 8; ++i) out[n++] = 0x4E00 + (v + i) % 64;
        break;
    default:
        out[n++] = 0;
        out[n++] = '0' + v % 10;
        break;
    }
    *out_len = n * sizeof(uint32_t);
    return 2;
}
