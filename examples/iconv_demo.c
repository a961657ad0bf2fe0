/* Our Big5 through the C library's own iconv(3): run with GCONV_PATH naming
 * the directory of the plug-in BIG5-GI.so (the C library reads it at the
 * first iconv_open, and not at all in set-user-ID programs). Converts UTF-8
 * to BIG5-GI, then the same with //TRANSLIT, and prints the bytes (those
 * outside ASCII as \xHH). */
#include <iconv.h>
#include <stdio.h>
#include <string.h>

static int convert(const char *to, const char *utf8)
{
    iconv_t cd = iconv_open(to, "UTF-8");
    if (cd == (iconv_t)-1) {
        perror(to);
        return 1;
    }
    char big5[64];
    char *in = (char *)utf8, *out = big5;
    size_t in_left = strlen(utf8), out_left = sizeof big5;
    if (iconv(cd, &in, &in_left, &out, &out_left) == (size_t)-1 ||
        iconv(cd, NULL, NULL, &out, &out_left) == (size_t)-1) {
        perror("iconv");
        iconv_close(cd);
        return 1;
    }
    for (const char *p = big5; p < out; ++p) printf((unsigned char)*p < 0x80 ? "%c" : "\\x%02X", (unsigned char)*p);
    putchar('\n');
    iconv_close(cd);
    return 0;
}

int main(void)
{
    if (convert("BIG5-GI", "臺北 中文") != 0) return 1;         /* our table and engine */
    return convert("BIG5-GI//TRANSLIT", "café €");              /* our transliteration */
}
