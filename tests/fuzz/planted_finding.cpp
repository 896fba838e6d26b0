// A fuzz target with a finding planted in it, for the self-test of the fuzz
// run (check_fuzz_run.sh): FUZZ_PLANTED_FINDING names what it does with
// the first input that libFuzzer gives it, before any mutation, so that the
// finding comes at once. Without the variable it finds nothing. With
// "unreadable-workbook" it finds nothing either, but writes a workbook no
// reader opens where the run asks for the inputs' workbooks
// (FUZZ_WORKBOOK_FOLDER), as the fuzz target does.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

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
    static const char *const folder = std::getenv("FUZZ_WORKBOOK_FOLDER");
    if (std::strcmp(planted, "unreadable-workbook") == 0 && folder != nullptr) {
        for (const char *name : {"/0.xlsx", "/0.values"}) {
            std::FILE *file = std::fopen((std::string(folder) + name).c_str(), "wb");
            if (file != nullptr) {
                std::fputs("not a workbook\n", file);
                std::fclose(file);
            }
        }
    }
    if (std::strcmp(planted, "heap-overread") == 0) {
        char *bytes = new char[1]();
        sink = bytes[pastTheEnd];
        delete[] bytes;
    }
    return 0;
}
