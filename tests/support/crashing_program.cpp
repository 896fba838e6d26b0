// Reads address 0x10 and so crashes, for the check that a crash under the
// tests' Wine ends its process at once, named on standard error.
#include <cstdint>

int main()
{
    volatile std::uintptr_t address = 0x10;
    return *reinterpret_cast<volatile int *>(address);
}
