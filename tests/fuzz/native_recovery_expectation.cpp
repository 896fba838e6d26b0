// The recovery image as kvtdiag compares with it, for the native build,
// which cannot take the program's own (its device declarations are those of
// 32-bit Windows). The same values: the table's recovered card, written
// apart from both, reads "as the recovery image" against each of them.
#include "recovery_expectation.h"

bool MakeRecoveryExpectation(RECOVERY_EXPECTATION &expected)
{
    expected.vendorId = 0x0403;
    expected.productId = 0x6015;
    expected.selfPowered = false;
    expected.maxPowerMilliamps = 90;
    expected.remoteWakeup = false;
    expected.serialNumberEnabled = true;
    expected.manufacturer = L"Varnhelm";
    expected.description = L"Varnhelm USB 3 Axis Card KVT";
    expected.serialNumber = L"";
    return true;
}

void FreeRecoveryExpectation(RECOVERY_EXPECTATION &expected)
{
    expected.manufacturer = nullptr;
    expected.description = nullptr;
    expected.serialNumber = nullptr;
}
