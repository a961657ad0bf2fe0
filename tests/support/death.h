// Matching the C library's assertion message in death tests.
#ifndef TESTS_SUPPORT_DEATH_H
#define TESTS_SUPPORT_DEATH_H

#include <string>

namespace test {

// A regular expression that matches "Assertion `<expr>' failed" for exactly
// this expression text.
inline std::string assertion_failed(const std::string &expr)
{
    std::string re = "Assertion `";
    for (char ch : expr) {
        if (std::string("\\^$.|?*+()[]{}").find(ch) != std::string::npos) re += '\\';
        re += ch;
    }
    return re + "' failed";
}

} // namespace test

#endif
