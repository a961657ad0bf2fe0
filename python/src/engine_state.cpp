#include "python/src/engine_state.h"

#include <cerrno>
#include <new>

#include "encodings/BIG5-HKSCS.h"
#include "encodings/BIG5.h"
#include "encodings/CP950.h"
#include "encodings/UCS-4.h"
#include "encodings/big5/hkscs_table.h"

namespace big5py {

engine_state *engine_state::open(direction d, code_set set)
{
    auto *s = new (std::nothrow) engine_state(d, set);
    if (s == nullptr) {
        errno = ENOMEM;
        return nullptr;
    }
    const encoding_desc *big5 = set == code_set::hkscs   ? &big5hkscs_desc
                                : set == code_set::cp950 ? &cp950_desc
                                                         : &big5_desc;
    s->st.from_enc = d == direction::to_big5 ? &ucs4le_desc : big5;
    s->st.to_enc = d == direction::to_big5 ? big5 : &ucs4le_desc;
    if (set == code_set::hkscs && d == direction::to_big5) {
        s->st.comp_mode = GI_COMP_MODE_COMPOSE;
        s->st.comp_table = hkscs_composition;
        s->st.comp_count = HKSCS_PAIRS;
    }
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

// The state kept for each direction of each code set; nullptr while it is
// checked out.
engine_state *kept[3][2] = {};

engine_state *&kept_for(direction d, code_set set)
{
    return kept[static_cast<int>(set)][d == direction::to_big5 ? 0 : 1];
}

} // namespace

state_lease::state_lease(direction d, code_set set)
{
    engine_state *&slot = kept_for(d, set);
    state_ = slot != nullptr ? slot : engine_state::open(d, set);
    slot = nullptr;
}

state_lease::~state_lease()
{
    if (state_ == nullptr) return;
    engine_state *&slot = kept_for(state_->dir(), state_->set());
    if (slot == nullptr && state_->discard()) {
        slot = state_;
    } else {
        delete state_;
    }
}

} // namespace big5py
