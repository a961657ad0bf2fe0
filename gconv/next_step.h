// The conversion function of the step that follows ours in a chain (Big5 to
// the internal form, then the internal form to the caller's code set).
//
// A step built into the C library holds its function's address in __fct. A
// step loaded from a shared object holds an encoded value there instead
// (seen on every system tried: the field differs from the function's
// address), so its function is looked up where every gconv module exports
// it: the symbol "gconv" of the file the step names in __modname. The
// address is resolved once per step of ours (the step after it never
// changes) and checked to lie in a loaded object before it is ever called.
#ifndef GCONV_NEXT_STEP_H
#define GCONV_NEXT_STEP_H

#include <gconv.h>

#include <mutex>

namespace gi_gconv {

class next_step_function {
public:
    next_step_function() = default;
    next_step_function(const next_step_function &) = delete;
    next_step_function &operator=(const next_step_function &) = delete;
    ~next_step_function();

    // The function of `next`, or null when it cannot be found.
    __gconv_fct get(const __gconv_step *next);

private:
    void resolve(const __gconv_step *next);

    std::once_flag once_;
    __gconv_fct fct_ = nullptr;
    void *handle_ = nullptr; // the next step's file, held open while we are
};

} // namespace gi_gconv

#endif
