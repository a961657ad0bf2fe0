// big5conv --identify: which of the code sets it reads read each file
// without an illegal sequence.
#ifndef TOOLS_IDENTIFY_H
#define TOOLS_IDENTIFY_H

#include <string>
#include <vector>

namespace big5conv {

// Prints a line "FILE<TAB>NAMES" for each file ("-": standard input): the
// code sets of identified_code_sets (tools/big5_variants.h) whose modules
// read the whole file without an illegal sequence or a character cut short
// at its end, comma-separated, in that order; with verbose, a field
// "<TAB>NAME: <bytes> at byte offset N" follows for each that does not.
// A code set without its module is left out. Returns 0 when every file has
// a name, 1 when one has none or cannot be read (which is reported).
int identify_files(const std::vector<std::string> &paths, bool verbose);

} // namespace big5conv

#endif
