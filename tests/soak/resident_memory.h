// A process's resident memory as the kernel counts it (VmRSS), for the
// soak's figures.
#pragma once

#include <sys/types.h>

// Kibibytes, or -1 when the process is gone.
long ResidentKibibytes(pid_t pid);
