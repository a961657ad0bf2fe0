// The accelerator of UCS-4LE to Big5, as the engine finds it.

#include "encodings/BIG5.h"
#include "encodings/UCS-4.h"
#include "module/accel/ucs4le_big5/kernels.h"

namespace {

constexpr gi_accelerator kernel = {"ucs4le_big5", nullptr, ucs4le_big5::convert};

} // namespace

extern "C" const gi_accelerator *gi_module_accelerator(const encoding_desc *from_enc, const encoding_desc *to_enc)
{
    return from_enc == &ucs4le_desc && to_enc == &big5_desc ? &kernel : nullptr;
}
