/*
 * Turns a running count of input bytes into a status line on standard error. Each advance() on an
 * enabled object calls tick(), which does nothing until due_ has passed, then has line() build the
 * text and draw() put it over the previous one. draw() and clear() share shown_, the columns that
 * must be blanked to remove the line.
 */
#include "tools/progress.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <iterator>

namespace big5conv {

namespace {

std::string amount(double bytes)
{
    static const char *const units[] = {"B", "KiB", "MiB", "GiB", "TiB"};
    size_t u = 0;
    // The second test stops at the last unit, so larger amounts stay in TiB. 1536 bytes become
    // "1.5 KiB".
    while (bytes >= 1024 && u + 1 < std::size(units)) {
        bytes /= 1024;
        ++u;
    }
    char text[32];
    std::snprintf(text, sizeof text, u == 0 ? "%.0f %s" : "%.1f %s", bytes, units[u]);
    return text;
}

// 65 seconds give "1:05" and 3725 give "1:02:05".
std::string duration(uint64_t seconds)
{
    char text[32];
    if (seconds >= 3600)
        std::snprintf(text, sizeof text, "%llu:%02llu:%02llu", static_cast<unsigned long long>(seconds / 3600),
                      static_cast<unsigned long long>(seconds / 60 % 60), static_cast<unsigned long long>(seconds % 60));
    else
        std::snprintf(text, sizeof text, "%llu:%02llu", static_cast<unsigned long long>(seconds / 60),
                      static_cast<unsigned long long>(seconds % 60));
    return text;
}

// Writes all of text to standard error; a failure only loses the line.
void write_stderr(const std::string &text)
{
    const char *p = text.data();
    size_t left = text.size();
    while (left > 0) {
        const ssize_t n = write(2, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        p += n;
        left -= static_cast<size_t>(n);
    }
}

} // namespace

progress::progress(bool enabled, std::optional<uint64_t> total)
    : enabled_(enabled), total_(total), start_(clock::now()), due_(start_ + first_delay)
{
}

std::string progress::line(uint64_t done, std::optional<uint64_t> total, clock::duration elapsed)
{
    const double seconds = std::chrono::duration<double>(elapsed).count();
    const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;
    std::string text = "big5conv: " + amount(static_cast<double>(done));
    if (total && *total > 0 && done <= *total)
        text += " of " + amount(static_cast<double>(*total)) + " (" +
                std::to_string(static_cast<unsigned>(100.0 * static_cast<double>(done) / static_cast<double>(*total))) +
                "%)";
    text += ", " + amount(rate) + "/s";
    // The difference is unsigned and would wrap if done passed the total. With 300 of 1000 bytes
    // done in 3 seconds, 700 / 100 gives "0:07 left"; adding 0.5 rounds to the nearest second.
    if (total && done <= *total && rate > 0)
        text += ", " + duration(static_cast<uint64_t>(static_cast<double>(*total - done) / rate + 0.5)) + " left";
    return text;
}

void progress::tick()
{
    if (!enabled_) return;
    const clock::time_point now = clock::now();
    if (now < due_) return;
    // Counted from now, not from the old due_, so a long pause is followed by one redraw, not
    // several.
    due_ = now + interval;
    draw(line(done_, total_, now - start_));
}

void progress::draw(const std::string &text)
{
    // Spaces cover what is left of a longer line before.
    std::string out = "\r" + text;
    if (text.size() < shown_) out += std::string(shown_ - text.size(), ' ');
    write_stderr(out);
    // Never shrinks here, so clear() blanks the widest line drawn.
    shown_ = std::max(shown_, text.size());
}

void progress::clear()
{
    if (shown_ == 0) return;
    write_stderr("\r" + std::string(shown_, ' ') + "\r");
    shown_ = 0;
}

} // namespace big5conv
