/* A transliteration module that the engine tests load: it proves that a
 * state loads the module and finds its function. */
#include <stddef.h>
#include <stdint.h>

__attribute__((visibility("default"))) int transliterate(uint32_t *out, size_t *out_len, const uint32_t *in,
                                                         size_t in_len)
{
    (void)in;
    (void)in_len;
    out[0] = 0x3F;
    *out_len = 4;
    return 1;
}
