// What reading Big5 searches in a module that only writes Big5 (the
// encoding big5_writing in its build data): the one zero row of the exported
// big5_unicode_tab. No two-byte code is found in it, so two-byte codes have
// no UCS value there, and the module carries no Big5-to-UCS rows.

#include "encodings/big5/big5_table.h"

const big5_rows big5_reading_rows = {big5_unicode_tab, BIG5_UNICODE_TAB_ROWS};
