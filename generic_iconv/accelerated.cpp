// Whether a call takes its pair's accelerator: only plain text, whose every
// character the per-character step would read, map and write on its own.

#include "generic_iconv/engine_internal.h"

extern "C" const gi_accelerator *gi_accelerator_of(const conv_state *st)
{
    // A composition table leaves the text plain where nothing is held, for
    // an accelerator that says (applies) it leaves every character that may
    // begin a sequence to the step.
    const bool composes = gi::composing(st);
    if (st->from_wchar != 0 || st->to_wchar != 0 || st->direct_conv != nullptr ||
        (st->comp_table != nullptr && !composes) || (composes && st->comp_len != 0) || st->raw_len != 0 ||
        (st->flags & (ILSEQ_FROM_HEX | NONID_FROM_HEX)) != 0)
        return nullptr;
    const gi_accelerator *accel = gi_module_accelerator(st->from_enc, st->to_enc);
    if (accel == nullptr || (composes && accel->applies == nullptr)) return nullptr;
    if (accel->applies != nullptr && accel->applies(st) == 0) return nullptr;
    return accel;
}

namespace gi {

bool begin_accelerated(const call_args &call, accelerated &a)
{
    conv_state *st = call.st;
    a.accel = gi_accelerator_of(st);
    if (a.accel == nullptr) return false;
    a.call = {st, call.in, call.in_left, call.out, call.out_left, gi_nonid_action_of(st)};
    return true;
}

} // namespace gi
