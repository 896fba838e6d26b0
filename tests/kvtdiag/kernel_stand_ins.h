// The test program's calls of one of kernel32.dll's functions sent through
// a stand-in, for the tests that run kvtdiag's code in their own process.
#pragma once

#include <gtest/gtest.h>

#include "import_slot.h"

// Once a process: later calls keep the real function found the first time.
template <typename Proc>
void SendThrough(const char *function, Proc replacement, Proc &real)
{
    if (real == nullptr) {
        real = reinterpret_cast<Proc>(
            ReplaceKernelImport(function, reinterpret_cast<void *>(replacement)));
    }
    ASSERT_NE(real, nullptr) << "the tests import no " << function;
}
