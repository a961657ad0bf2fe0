#include "tools/parts.h"

#include <algorithm>

#include "tools/char_boundary.h"

namespace big5conv {

std::vector<part> cut_into_parts(const std::string &code_set, uint64_t len, uint64_t step,
                                 const window_function &window, bool keep_pairs)
{
    // Cuts stay apart by more than step / 2, and each window of bytes read
    // lies inside the text.
    const uint64_t reach = std::min(step / 2, max_cut_reach);
    std::vector<part> parts;
    uint64_t from = 0;
    for (uint64_t nominal = step; nominal < len; nominal += step) {
        uint64_t at = nominal;
        if (code_set != "UCS-4LE" || keep_pairs) {
            const uint64_t lo = nominal - reach - cut_context;
            const char *bytes = window(lo, static_cast<size_t>(reach + cut_context));
            if (bytes == nullptr) continue;
            const auto *p = reinterpret_cast<const unsigned char *>(bytes);
            // UCS-4LE is cut between any two characters, the others where
            // cut_point says; and, keeping pairs, not after a letter.
            const auto cut_before = [&](size_t cut) -> size_t {
                if (code_set == "UCS-4LE") return cut >= cut_context + 4 ? cut - 4 : 0;
                return cut_point(code_set, p, cut_context, cut - 1);
            };
            size_t cut = code_set == "UCS-4LE" ? static_cast<size_t>(reach + cut_context)
                                               : cut_point(code_set, p, cut_context, static_cast<size_t>(reach + cut_context));
            while (keep_pairs && cut != 0 && ends_with_pair_letter(code_set, p, cut)) cut = cut_before(cut);
            if (cut == 0) continue;
            at = lo + cut;
        }
        parts.push_back(part{from, static_cast<size_t>(at - from), nominal});
        from = at;
    }
    parts.push_back(part{from, static_cast<size_t>(len - from), len});
    return parts;
}

} // namespace big5conv
