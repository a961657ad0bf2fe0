// Whether a call takes its pair's accelerator: only plain text, whose every
// character the per-character step would read, map and write on its own.

#include "generic_iconv/engine_internal.h"

namespace gi {

const gi_accelerator *accelerator_for(const conv_state *st)
{
    if (st->from_wchar != 0 || st->to_wchar != 0 || st->direct_conv != nullptr || st->comp_table != nullptr ||
        st->raw_len != 0 || (st->flags & (ILSEQ_FROM_HEX | NONID_FROM_HEX)) != 0)
        return nullptr;
    const gi_accelerator *accel = gi_module_accelerator(st->from_enc, st->to_enc);
    if (accel == nullptr || (accel->applies != nullptr && accel->applies(st) == 0)) return nullptr;
    return accel;
}

} // namespace gi
