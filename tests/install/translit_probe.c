/*
 * A program with the engine linked in, built to find the transliteration
 * module beside its own directory: prints 1 if a state it opens has one,
 * else 0.
 */
#include <stdio.h>

#include "encodings/BIG5.h"
#include "encodings/UCS-4.h"
#include "generic_iconv/generic_iconv.h"

int main(void)
{
    conv_state st = {0};
    st.from_enc = &ucs4le_desc;
    st.to_enc = &big5_desc;
    int opened = _generic_iconv_open(&st);
    printf("%d\n", opened == 1 && st.translit_fn != NULL);
    _generic_iconv_close(&st);
    return 0;
}
