#include "gconv/next_step.h"

#include <dlfcn.h>

namespace gi_gconv {

namespace {

// Whether p is an address inside some loaded object (a function address, not
// an encoded value).
bool in_loaded_object(const void *p)
{
    Dl_info info{};
    return p != nullptr && dladdr(p, &info) != 0 && info.dli_fbase != nullptr;
}

} // namespace

next_step_function::~next_step_function()
{
    if (handle_ != nullptr) dlclose(handle_);
}

__gconv_fct next_step_function::get(const __gconv_step *next)
{
    std::call_once(once_, [&] { resolve(next); });
    return fct_;
}

void next_step_function::resolve(const __gconv_step *next)
{
    __gconv_fct fct = nullptr;
    if (next->__shlib_handle == nullptr) {
        fct = next->__fct;
    } else if (next->__modname != nullptr) {
        // The step is loaded already, by the C library itself: never load
        // another file by that name.
        handle_ = dlopen(next->__modname, RTLD_LAZY | RTLD_NOLOAD);
        if (handle_ != nullptr) fct = reinterpret_cast<__gconv_fct>(dlsym(handle_, "gconv"));
    }
    if (in_loaded_object(reinterpret_cast<const void *>(fct))) fct_ = fct;
}

} // namespace gi_gconv
