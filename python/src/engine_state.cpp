#include "python/src/engine_state.h"

#include <cerrno>
#include <new>

#include "encodings/BIG5.h"
#include "encodings/UCS-4.h"

namespace big5py {

engine_state *engine_state::open(direction d)
{
    auto *s = new (std::nothrow) engine_state(d);
    if (s == nullptr) {
        errno = ENOMEM;
        return nullptr;
    }
    s->st.from_enc = d == direction::to_big5 ? &ucs4le_desc : &big5_desc;
    s->st.to_enc = d == direction::to_big5 ? &big5_desc : &ucs4le_desc;
    if (_generic_iconv_open(&s->st) == 0) {
        int failure = errno;
        delete s;
        errno = failure;
        return nullptr;
    }
    return s;
}

engine_state::~engine_state()
{
    _generic_iconv_close(&st);
}

bool engine_state::discard()
{
    // A reset without an output buffer would keep the held characters; a
    // scratch buffer takes them (at most one escape's six characters).
    char scratch[64];
    char *out = scratch;
    size_t room = sizeof scratch;
    st.flags = 0;
    return _generic_iconv(&st, nullptr, nullptr, &out, &room) != static_cast<size_t>(-1);
}

namespace {

// The state kept for each direction; nullptr while it is checked out.
engine_state *kept[2] = {nullptr, nullptr};

engine_state *&kept_for(direction d)
{
    return kept[d == direction::to_big5 ? 0 : 1];
}

} // namespace

state_lease::state_lease(direction d)
{
    engine_state *&slot = kept_for(d);
    state_ = slot != nullptr ? slot : engine_state::open(d);
    slot = nullptr;
}

state_lease::~state_lease()
{
    if (state_ == nullptr) return;
    engine_state *&slot = kept_for(state_->dir());
    if (slot == nullptr && state_->discard()) {
        slot = state_;
    } else {
        delete state_;
    }
}

} // namespace big5py
