// The progress of a long conversion, on one line of standard error that is
// redrawn in place: the input bytes done, the rate and, when the size of the
// whole input is known, the time left.
#ifndef TOOLS_PROGRESS_H
#define TOOLS_PROGRESS_H

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace big5conv {

class progress {
public:
    using clock = std::chrono::steady_clock;
    // Nothing appears before this much time has passed, so that a short run
    // stays silent; then the line is redrawn at most once per interval.
    static constexpr std::chrono::milliseconds first_delay{500};
    static constexpr std::chrono::milliseconds interval{200};

    // enabled: draw anything at all (standard error is a terminal and the
    // user wants it); total: the input's size in bytes, when known.
    progress(bool enabled, std::optional<uint64_t> total);
    progress(const progress &) = delete;
    progress &operator=(const progress &) = delete;
    ~progress() { clear(); }

    // n more bytes of input are done.
    void advance(uint64_t n)
    {
        done_ += n;
        if (enabled_) tick();
    }
    // Redraws the line if it is due.
    void tick();
    // Removes the line, if one is shown.
    void clear();

    // The line for done bytes of total after elapsed, as drawn.
    static std::string line(uint64_t done, std::optional<uint64_t> total, clock::duration elapsed);

private:
    void draw(const std::string &text);

    bool enabled_;
    std::optional<uint64_t> total_;
    uint64_t done_ = 0;
    clock::time_point start_;
    clock::time_point due_;
    size_t shown_ = 0;  // width of the line on the terminal
};

} // namespace big5conv

#endif
