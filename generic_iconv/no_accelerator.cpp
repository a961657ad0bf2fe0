// The engine's answer for a module without kernels of its own pair, and for
// the copies of a module that leave them out: every pair takes the
// per-character path.

#include "generic_iconv/accelerator.h"

extern "C" const gi_accelerator *gi_module_accelerator(const encoding_desc *, const encoding_desc *)
{
    return nullptr;
}
