// The one named file that a fatal signal must not leave behind, and the
// moments in which no signal may come between two system calls.
#ifndef TOOLS_FATAL_SIGNALS_H
#define TOOLS_FATAL_SIGNALS_H

#include <csignal>

namespace big5conv {

// While a name is pending, every signal whose default action ends the
// process removes the file `name` of directory `dir` and then ends the
// process as it would have without the converter's handler. Signals that
// were ignored when the converter started stay ignored, and signals that
// already have a handler keep it. Only one name is pending at a time;
// call both inside a signals_held scope, so that the file and the name
// come and go together.
void set_pending_removal(int dir, const char *name);
void clear_pending_removal();

// Every signal that can be held is held while the scope lasts, and then
// delivered.
class signals_held {
public:
    signals_held();
    signals_held(const signals_held &) = delete;
    signals_held &operator=(const signals_held &) = delete;
    ~signals_held();

private:
    sigset_t before_;
};

} // namespace big5conv

#endif
