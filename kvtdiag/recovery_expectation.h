// The recovery image that Quelbrin writes, as kvtdiag compares with it.
#pragma once

#include "recovery_comparison.h"

// Fills expected from the program's own image, its texts made UTF-16 by
// the program's own conversion; false when the heap refuses them.
bool MakeRecoveryExpectation(RECOVERY_EXPECTATION &expected);
void FreeRecoveryExpectation(RECOVERY_EXPECTATION &expected);
