// What reading Big5 finds in a module that only writes Big5 (the encoding
// big5_writing in its build data): no two-byte code has a code point, as
// big5_unicode_tab's one zero row says, and the module carries no reading
// index.

#include "encodings/big5/big5_ucs_index.h"

const big5_ucs_table big5_read_table = {0xA1, 0, nullptr};
