/*
 * Prints the targets as one table in the order given, with a heading line wherever a named group
 * begins.
 */
#include "bench/targets.h"

#include <cstdio>

namespace bench {

void print_targets(const std::vector<target> &targets)
{
    std::printf("%-72s %8s %9s  %s\n", "target", "bound", "measured", "met");
    const std::string *group = nullptr;
    for (const target &t : targets) {
        if (group == nullptr || *group != t.group) {
            // Only neighbours are compared, so a group that comes back after another one is headed
            // again. Pointing into the vector avoids a copy and holds because nothing changes it
            // here.
            group = &t.group;
            if (!group->empty()) std::printf("%s\n", group->c_str());
        }
        char bound[32];
        std::snprintf(bound, sizeof bound, "%s %.2f", t.minimum ? ">=" : "<=", t.bound);
        if (t.measured)
            std::printf("  %-70s %8s %9.2f  %s\n", t.what.c_str(), bound, *t.measured, t.met() ? "yes" : "no");
        else
            std::printf("  %-70s %8s %9s  not measured: %s\n", t.what.c_str(), bound, "-", t.why_not.c_str());
    }
}

} // namespace bench
