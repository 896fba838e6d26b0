// A fuzz target with a finding planted in it, for the self-test of the fuzz
// run (check_fuzz_run.sh): FUZZ_PLANTED_FINDING names what it does with
// the first input that libFuzzer gives it, before any mutation, so that the
// finding comes at once. Without the variable it finds nothing.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Volatile, so that the compiler can neither fold nor drop the faults.
volatile int sink;
volatile int largest = INT_MAX;
volatile std::size_t pastTheEnd = 1;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *, std::size_t)
{
    static const char *const planted = std::getenv("FUZZ_PLANTED_FINDING");
    if (planted == nullptr) {
        return 0;
    }
    if (std::strcmp(planted, "abort") == 0) {
        std::abort();
    }
    if (std::strcmp(planted, "signed-overflow") == 0) {
        sink = largest + 1;
    }
    if (std::strcmp(planted, "heap-overread") == 0) {
        char *bytes = new char[1]();
        sink = bytes[pastTheEnd];
        delete[] bytes;
    }
    return 0;
}
