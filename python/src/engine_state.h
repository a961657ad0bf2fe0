// The engine's conversion states as the extension uses them: opened as a
// module's own open does, kept for the next text of the same direction (so
// that a call does not load the transliteration module again), and checked
// out to one caller at a time.
#ifndef PYTHON_SRC_ENGINE_STATE_H
#define PYTHON_SRC_ENGINE_STATE_H

#include <cstddef>
#include <cstdint>

#include "generic_iconv/generic_iconv.h"
#include "python/src/errors.h"

namespace big5py {

// The two directions of a codec.
enum class direction { to_big5, from_big5 };

// The code set of a codec: big5-gi's BIG5, big5hkscs-gi's BIG5-HKSCS
// (whose writing composes a letter and its mark into one code), or
// cp950-gi's CP950.
enum class code_set { big5, hkscs, cp950 };

// The name of the codec of a code set, which its exceptions carry.
inline const char *codec_name(code_set set)
{
    return set == code_set::hkscs ? "big5hkscs-gi" : set == code_set::cp950 ? "cp950-gi" : CODEC_NAME;
}

// The code set that the keywords hkscs= and cp950= name (BIG5 for neither).
inline code_set code_set_of(int hkscs, int cp950)
{
    return hkscs != 0 ? code_set::hkscs : cp950 != 0 ? code_set::cp950 : code_set::big5;
}

// One open conversion state. The record is plain data: a copy of it is a
// complete checkpoint of the conversion, since everything a state holds
// between calls (characters of an escape or a composition begun in an
// earlier call) lives in the record itself, and the private data of the
// encodings records only the fixed byte order of UCS-4LE.
class engine_state {
public:
    // A fresh state for the direction, or nullptr with errno set (ENOMEM).
    static engine_state *open(direction d, code_set set = code_set::big5);
    ~engine_state();
    engine_state(const engine_state &) = delete;
    engine_state &operator=(const engine_state &) = delete;

    direction dir() const { return dir_; }
    code_set set() const { return set_; }
    // Whether the engine loaded the transliteration module for this state.
    bool can_transliterate() const { return st.translit_fn != nullptr; }
    // Ends the text without writing: what the state holds back is dropped
    // and both encodings start afresh; flags become 0. False when the state
    // could not be reset (it is then not fit for another text).
    bool discard();

    conv_state st{};

private:
    engine_state(direction d, code_set set) : dir_(d), set_(set) {}
    direction dir_;
    code_set set_;
};

// A state checked out for one text: the one kept for the direction when it
// is free, else a new one. Given back on destruction (discarded first), or
// closed when one is kept already. Only taken and given back with the GIL
// held.
class state_lease {
public:
    explicit state_lease(direction d, code_set set = code_set::big5);
    ~state_lease();
    state_lease(const state_lease &) = delete;
    state_lease &operator=(const state_lease &) = delete;

    // nullptr when no state could be opened (errno set).
    engine_state *get() const { return state_; }

private:
    engine_state *state_;
};

} // namespace big5py

#endif
