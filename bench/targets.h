// The benchmark's targets: each a ratio measured in the benchmark's
// run and the bound it must meet, printed with whether it does. Speed is
// measured here, never asserted: a target missed fails nothing.
#ifndef BENCH_TARGETS_H
#define BENCH_TARGETS_H

#include <optional>
#include <string>
#include <vector>

namespace bench {

struct target {
    std::string what;
    std::optional<double> measured; // nothing: not measured in this run
    double bound = 0;
    bool minimum = true;  // the bound is a minimum (measured >= bound), else a maximum
    std::string why_not;  // why it was not measured
    std::string group;    // where it comes from, a heading of the printout

    static target at_least(std::string what, double measured, double bound)
    {
        return {std::move(what), measured, bound, true, "", ""};
    }
    static target at_most(std::string what, double measured, double bound)
    {
        return {std::move(what), measured, bound, false, "", ""};
    }
    static target not_measured(std::string what, double bound, bool minimum, std::string why)
    {
        return {std::move(what), std::nullopt, bound, minimum, std::move(why), ""};
    }
    bool met() const { return measured && (minimum ? *measured >= bound : *measured <= bound); }
};

// One line per target: what, the bound, the measured ratio and "yes", "no"
// or why it was not measured.
void print_targets(const std::vector<target> &targets);

} // namespace bench

#endif
