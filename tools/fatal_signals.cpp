#include "tools/fatal_signals.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace big5conv {
namespace {

// What the handler removes: fixed storage, as a handler may use nothing else.
int pending_dir = -1;
char pending_name[64];
volatile sig_atomic_t pending = 0;

extern "C" void remove_pending_and_end(int sig)
{
    if (pending) unlinkat(pending_dir, pending_name, 0);
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(sig, &dfl, nullptr);
    // Delivered with its default action once the handler returns: the
    // process ends as the signal would have ended it.
    raise(sig);
}

// The signals whose default action ends the process and that a handler
// can catch.
void install_handlers()
{
    static bool installed = false;
    if (installed) return;
    installed = true;
    static const int fatal[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGILL,    SIGTRAP, SIGABRT, SIGBUS,  SIGFPE,
                                SIGUSR1, SIGSEGV, SIGUSR2, SIGPIPE,   SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ,
                                SIGVTALRM, SIGPROF, SIGIO, SIGSYS,
#ifdef SIGSTKFLT
                                SIGSTKFLT,
#endif
#ifdef SIGPWR
                                SIGPWR,
#endif
    };
    struct sigaction ours {};
    ours.sa_handler = remove_pending_and_end;
    sigfillset(&ours.sa_mask);
    ours.sa_flags = SA_RESTART;
    auto install = [&](int sig) {
        struct sigaction now {};
        // An ignored signal stays ignored (as under nohup), and a handler
        // someone else installed (a sanitizer's) stays.
        if (sigaction(sig, nullptr, &now) != 0 || now.sa_handler != SIG_DFL || (now.sa_flags & SA_SIGINFO)) return;
        sigaction(sig, &ours, nullptr);
    };
    for (int sig : fatal) install(sig);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) install(sig);
}

} // namespace

void set_pending_removal(int dir, const char *name)
{
    install_handlers();
    pending_dir = dir;
    std::strncpy(pending_name, name, sizeof pending_name - 1);
    pending_name[sizeof pending_name - 1] = '\0';
    std::atomic_signal_fence(std::memory_order_seq_cst);
    pending = 1;
}

void clear_pending_removal() { pending = 0; }

signals_held::signals_held()
{
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before_);
}

signals_held::~signals_held() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }

} // namespace big5conv
