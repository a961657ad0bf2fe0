/*
 * The host layer's C API used from C: open the Big5 module by name, convert
 * a short text, end it, read the flags, close.
 */
#include <errno.h>
#include <stdio.h>
#include <string.h>

#include "generic_iconv/iconv_common.h"
#include "host/gi_host.h"

static int fail(const char *what)
{
    fprintf(stderr, "%s: %s (%s)\n", what, strerror(errno), gi_host_last_error());
    return 1;
}

int main(void)
{
    /* U+4E2D U+6587 'A' in UCS-4LE; Big5 A4 A4 A4 E5 41. */
    static const char in[] = {0x2D, 0x4E, 0, 0, (char)0x87, 0x65, 0, 0, 'A', 0, 0, 0};
    static const char want[] = {(char)0xA4, (char)0xA4, (char)0xA4, (char)0xE5, 'A'};
    char out[16];
    const char *ip = in;
    size_t il = sizeof in;
    char *op = out;
    size_t ol = sizeof out;
    int flags = -1;

    gi_host_conv *cv = gi_host_open_in(GI_TEST_MODULE_DIR, "UCS-4LE", "BIG5", NONID_DROP);
    if (cv == NULL) return fail("gi_host_open_in");
    if (gi_host_iconv(cv, &ip, &il, &op, &ol) != 0 || il != 0) return fail("gi_host_iconv");
    if (gi_host_iconv(cv, NULL, NULL, &op, &ol) != 0) return fail("gi_host_iconv (end of text)");
    if ((size_t)(op - out) != sizeof want || memcmp(out, want, sizeof want) != 0) {
        fprintf(stderr, "wrong Big5 output\n");
        return 1;
    }
    if (gi_host_ctl(cv, CTL_GET_FLAGS, &flags) != 0 || flags != NONID_DROP) return fail("gi_host_ctl");
    gi_host_close(cv);

    if (gi_host_open_in(GI_TEST_MODULE_DIR, "../UCS-4LE", "BIG5", 0) != NULL || errno != EINVAL) {
        fprintf(stderr, "a name with a path was not refused\n");
        return 1;
    }
    return 0;
}
