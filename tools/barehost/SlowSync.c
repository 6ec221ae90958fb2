// A slow disk for the bare host's exit orders, put in front of the C library with LD_PRELOAD:
// every fsync() and fdatasync() of the process waits SLOW_SYNC_MS milliseconds before it flushes.
// SPDX-License-Identifier: GPL-3.0-or-later
#define _GNU_SOURCE
#include <stdlib.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

static void waitAsTheDiskDoes(void)
{
    const char* text = getenv("SLOW_SYNC_MS");
    const long ms = text != NULL ? atol(text) : 0;
    struct timespec left = { ms / 1000, (ms % 1000) * 1000000L };
    while (ms > 0 && nanosleep(&left, &left) != 0)
    {
    }
}

int fsync(int descriptor)
{
    waitAsTheDiskDoes();
    return (int) syscall(SYS_fsync, descriptor);
}

int fdatasync(int descriptor)
{
    waitAsTheDiskDoes();
    return (int) syscall(SYS_fdatasync, descriptor);
}
