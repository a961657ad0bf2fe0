// The test copy of the module, loaded once for the whole test program, and a
// handle that closes itself.
#ifndef TESTS_MODULE_MODULE_FIXTURE_H
#define TESTS_MODULE_MODULE_FIXTURE_H

#include <gtest/gtest.h>

#include "tests/support/conv_support.h"
#include "tests/support/module_loader.h"

namespace test {

inline const module &scripted_module()
{
    static module m(GI_TEST_MODULE);
    return m;
}

// An open conversion of the scripted module, closed at the end of the scope.
class handle {
public:
    explicit handle(uint32_t flags = 0, const module &m = scripted_module()) : m_(m)
    {
        cd_ = flags != 0 ? m.open_attr(static_cast<int>(flags), nullptr) : m.open();
    }
    handle(const handle &) = delete;
    handle &operator=(const handle &) = delete;
    ~handle()
    {
        if (cd_ != GI_ICV_FAILED_HANDLE) m_.close(cd_);
    }
    void *get() const { return cd_; }
    conv_state *state() const { return static_cast<conv_state *>(cd_); }
    call_result convert(const bytes &in, size_t room = 256) const { return icv_convert(m_, cd_, in, room); }
    int ctl(int request, int *arg) const { return m_.ctl(cd_, request, arg); }

private:
    const module &m_;
    void *cd_;
};

} // namespace test

#endif
