// A failure of the converter that ends the run with exit status 1: the
// message says what failed and where.
#ifndef TOOLS_FAILURE_H
#define TOOLS_FAILURE_H

#include <cstring>
#include <stdexcept>
#include <string>

namespace big5conv {

struct failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// "<where>: <what>: <strerror(err)>".
inline failure io_failure(const std::string &where, const std::string &what, int err)
{
    return failure(where + ": " + what + ": " + std::strerror(err));
}

} // namespace big5conv

#endif
