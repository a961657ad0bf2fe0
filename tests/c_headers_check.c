/* Compiled as C: a module written in C can use every public header. */
#include "generic_iconv/generic_iconv.h"
#include "generic_iconv/accelerator.h"
#include "generic_iconv/iconv_common.h"
#include "encodings/UCS-4.h"
#include "encodings/BIG5.h"
#include "encodings/BIG5-HKSCS.h"
#include "encodings/CP950.h"
#include "encodings/UTF-8.h"
#include "encodings/big5/zh_TW.BIG5.h"
#include "module/zh_TW.BIG5.h" /* the path it was installed at before */

static int open_pair(conv_state *st)
{
    st->from_enc = &ucs4le_desc;
    st->to_enc = &big5_desc;
    (void)&big5hkscs_desc;
    st->flags = ILSEQ_DROP | NONID_TO_HEX;
    return _generic_iconv_open(st);
}

/* The deprecated names before the GI_ prefix still compile, as the GI_ ones. */
_Static_assert(INC_SKIP == GI_INC_SKIP && INC_NUL == GI_INC_NUL && INC_DECOMP_FIRST == GI_INC_DECOMP_FIRST &&
                   COMP_MODE_COMPOSE == GI_COMP_MODE_COMPOSE && COMP_MODE_DECOMPOSE == GI_COMP_MODE_DECOMPOSE &&
                   CTL_GET_TRANSLIT_LOADED == GI_CTL_GET_TRANSLIT_LOADED &&
                   CTL_TAKE_TRANSLITERATED == GI_CTL_TAKE_TRANSLITERATED,
               "an old name is not its GI_ name");
static void *const old_failed_handle = ICV_FAILED_HANDLE;

int gi_c_headers_check(void);
int gi_c_headers_check(void)
{
    conv_state st = {0};
    comp_entry e = {{0x41, 0x42}, 2, 0xFFFF0000u};
    big5_map_entry row = {0x4E00, 0xA440};
    gi_accelerator none = {"none", NULL, NULL};
    (void)e;
    (void)row;
    (void)none;
    (void)old_failed_handle;
    return open_pair(&st) + (int)sizeof(inc);
}
