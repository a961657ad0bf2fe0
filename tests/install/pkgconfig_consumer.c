/* A consumer of the installed host library found through pkg-config: converts
 * "A" and U+4E00 and prints the Big5 bytes in hexadecimal. It includes the
 * Big5 data's header at its installed path of old, which forwards to its
 * home below the modules. */
#include <stdio.h>
#include <string.h>

#include "host/gi_host.h"
#include "module/zh_TW.BIG5.h"

typedef char big5_rows_known[UNICODE_BIG5_TAB_ROWS == 13710 ? 1 : -1];

int main(void)
{
    gi_host_conv *cv = gi_host_open("UCS-4LE", "BIG5", 0);
    if (cv == NULL) {
        fprintf(stderr, "open: %s\n", gi_host_last_error());
        return 1;
    }
    const char text[] = {'A', 0, 0, 0, 0x00, 0x4E, 0, 0};
    const char *in = text;
    size_t in_left = sizeof text;
    char buf[16];
    char *out = buf;
    size_t out_left = sizeof buf;
    if (gi_host_iconv(cv, &in, &in_left, &out, &out_left) == (size_t)-1 ||
        gi_host_iconv(cv, NULL, NULL, &out, &out_left) == (size_t)-1) {
        perror("convert");
        return 1;
    }
    for (const char *p = buf; p < out; ++p) printf("%02x", (unsigned char)*p);
    printf("\n");
    gi_host_close(cv);
    return 0;
}
