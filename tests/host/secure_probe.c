/*
 * Prints whether the process runs in secure mode (set-user-ID or
 * set-group-ID), the module directory the host layer uses, and whether the
 * conversion named on the command line opens there.
 */
#include <stdio.h>
#include <sys/auxv.h>

#include "host/gi_host.h"

int main(int argc, char **argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: %s FROM TO\n", argv[0]);
        return 2;
    }
    gi_host_conv *cv = gi_host_open(argv[1], argv[2], 0);
    printf("secure=%lu\ndir=%s\nopened=%d\n", getauxval(AT_SECURE), gi_host_module_dir(), cv != NULL);
    /* Out before anything at exit can fail (the leak checker cannot run in
     * a set-user-ID process). */
    fflush(stdout);
    gi_host_close(cv);
    return 0;
}
