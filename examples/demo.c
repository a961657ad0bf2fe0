/* Converts a short UCS-4LE text to Big5 with the host library, writing hex
 * escapes for what Big5 lacks, and prints the bytes (those outside ASCII as
 * \xHH). Built and run as the README shows. */
#include <stdio.h>

#include "generic_iconv/generic_iconv.h" /* the behaviour flags */
#include "host/gi_host.h"

int main(void)
{
    gi_host_conv *cv = gi_host_open("UCS-4LE", "BIG5", NONID_TO_HEX);
    if (cv == NULL) {
        fprintf(stderr, "%s\n", gi_host_last_error());
        return 1;
    }
    const char text[] = {'A', 0, 0, 0, 0x00, 0x4E, 0, 0, (char)0xE9, 0, 0, 0}; /* A 一 é */
    const char *in = text;
    size_t in_left = sizeof text;
    char big5[64];
    char *out = big5;
    size_t out_left = sizeof big5;
    size_t unmappable = gi_host_iconv(cv, &in, &in_left, &out, &out_left); /* as iconv(3) */
    gi_host_iconv(cv, NULL, NULL, &out, &out_left);                         /* ends the text */
    for (const char *p = big5; p < out; ++p) printf((unsigned char)*p < 0x80 ? "%c" : "\\x%02X", (unsigned char)*p);
    printf("\n%zu bytes of input converted non-identically\n", unmappable);
    gi_host_close(cv);
    return 0;
}
