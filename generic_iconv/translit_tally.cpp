// The tally of transliterated characters: how many characters the
// transliteration step substituted, for the converter's report. The state's
// record has no room for it, so each thread keeps one tally, for the state
// that last transliterated in it; a state used by one thread at a time, whose
// caller takes the tally after each of its calls, gets exactly its own.

#include "generic_iconv/engine_internal.h"

namespace gi {

namespace {

struct translit_tally {
    const conv_state *st = nullptr;  // the state the count belongs to
    size_t transliterated = 0;       // characters substituted since it was last taken
};

// In the static TLS block that the C library keeps in reserve for loaded
// libraries: a module is loaded with dlopen, and a block allocated on first
// use instead trips LeakSanitizer's scan of a process that has forked.
__attribute__((tls_model("initial-exec"))) thread_local translit_tally tally;

} // namespace

void count_transliterated(const conv_state *st)
{
    if (tally.st != st) tally = translit_tally{st, 0};
    ++tally.transliterated;
}

} // namespace gi

extern "C" size_t _generic_iconv_take_transliterated(const conv_state *st)
{
    if (gi::tally.st != st) return 0;
    const size_t n = gi::tally.transliterated;
    gi::tally.transliterated = 0;
    return n;
}
