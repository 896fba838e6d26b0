#include <gtest/gtest.h>

#include "case_name.h"
#include "probe_harness.h"

namespace {

struct ListingCase {
    const char *name;
    SimulatedLibrary library;
    std::string listing;
    std::string finalState;
    bool listCalled;
};

class Listing : public testing::TestWithParam<ListingCase> {};

TEST_P(Listing, IsPrintedExactly)
{
    const ListingCase &c = GetParam();
    const ProbeResult result = RunProbe(c.library, {L"enumerate"});
    EXPECT_EQ(result.standardOutput, c.listing);
    EXPECT_EQ(result.finalState, c.finalState);
    EXPECT_EQ(CallsNamed(result.calls, "FT_GetDeviceInfoList").size(), c.listCalled ? 1u : 0u);
    EXPECT_EQ(CallsNamed(result.calls, "FT_CreateDeviceInfoList").size(), 1u);
}

const SimulatedLibrary THREE_CARDS = {{
    SimulatedCard{0x0, 0xff, 0x10, 0xffffffff, "", ""},
    SimulatedCard{0x3, 0x9, 0x4036015, 0x1, "S2", "Second"},
    SimulatedCard{0xa, 0x9, 0x0, 0x123, "S3", "Third card"},
}};

const std::string THREE_CARDS_LISTING =
    "Number of devices is 3\r\n"
    "Dev 0:\r\nFlags=0x0\r\nType=0xff\r\nID=0x10\r\nLocId=0xffffffff\r\n"
    "SerialNumber=\r\nDescription=\r\n\r\n"
    "Dev 1:\r\nFlags=0x3\r\nType=0x9\r\nID=0x4036015\r\nLocId=0x1\r\n"
    "SerialNumber=S2\r\nDescription=Second\r\n\r\n"
    "Dev 2:\r\nFlags=0xa\r\nType=0x9\r\nID=0x0\r\nLocId=0x123\r\n"
    "SerialNumber=S3\r\nDescription=Third card\r\n\r\n";

// Each library as {cards, create status, further settings}.
const ListingCase LISTING_CASES[] = {
    {"OneCard",
     {{SimulatedCard{0x2, 0x9, 0x1f, 0x21, "AB12CD34", "Varnhelm USB 3 Axis Card KVT"}}},
     "Number of devices is 1\r\nDev 0:\r\nFlags=0x2\r\nType=0x9\r\nID=0x1f\r\nLocId=0x21\r\n"
     "SerialNumber=AB12CD34\r\nDescription=Varnhelm USB 3 Axis Card KVT\r\n\r\n",
     FinalState(1, 0), true},
    {"SeveralCardsUnpaddedHexAndEmptyStrings", THREE_CARDS, THREE_CARDS_LISTING,
     FinalState(3, 0), true},
    {"NoCard", {}, "Number of devices is 0\r\n", FinalState(0, 0), false},
    {"CreateFails", {{Card("A")}, 4},
     "FT_CreateDeviceInfoList status not ok 4\r\n", FinalState(0, 4), false},
    {"CreateFailsWithHighStatusInSignedDecimal", {{Card("A")}, 0xffffffff},
     "FT_CreateDeviceInfoList status not ok -1\r\n", FinalState(0, 0xffffffffu), false},
    {"ListFails", {{Card("A"), Card("B")}, 0, "list_status = 4\n"}, "Number of devices is 2\r\n",
     FinalState(0, 4), true},
    {"ListRewritesCountDown", {{Card("First"), Card("Second")}, 0, "list_count = 1\n"},
     "Number of devices is 2\r\nDev 0:\r\nFlags=0x2\r\nType=0x9\r\nID=0x4036015\r\n"
     "LocId=0x21\r\nSerialNumber=AB12CD34\r\nDescription=First\r\n\r\n",
     FinalState(1, 0), true},
    // The library claims more records than the program had room for: only
    // the allocated ones are read.
    {"ListRewritesCountBeyondTheAllocation", {{Card("A"), Card("B")}, 0, "list_count = 5\n"},
     "Number of devices is 2\r\n"
     "Dev 0:\r\nFlags=0x2\r\nType=0x9\r\nID=0x4036015\r\nLocId=0x21\r\n"
     "SerialNumber=AB12CD34\r\nDescription=A\r\n\r\n"
     "Dev 1:\r\nFlags=0x2\r\nType=0x9\r\nID=0x4036015\r\nLocId=0x21\r\n"
     "SerialNumber=AB12CD34\r\nDescription=B\r\n\r\n",
     FinalState(2, 0), true},
    // 42949673 records of 100 bytes would wrap to 4 bytes on 32 bits.
    {"CountWhoseSizeWouldWrap", {{Card("A")}, 0, "create_count = 42949673\n"},
     "Number of devices is 42949673\r\n", FinalState(0, 0), false},
    {"CountTooLargeForTheHeap", {{Card("A")}, 0, "create_count = 40000000\n"},
     "Number of devices is 40000000\r\n", FinalState(0, 0), false},
    {"CountTheHeapRefuses", {{Card("A")}, 0, "create_count = 0xffffffff\n"},
     "Number of devices is -1\r\n", FinalState(0, 0), false},
    // Fields filled to the brim have no terminator: the serial number must
    // not run on into the description, nor the description into the handle.
    {"FullLengthFieldsWithoutTerminator",
     {{SimulatedCard{0x2, 0x9, 0x1, 0x2, "0123456789ABCDEF",
                     "D123456789D123456789D123456789D123456789D123456789D123456789D123",
                     "handle = 0x44434241\n"}}},
     "Number of devices is 1\r\nDev 0:\r\nFlags=0x2\r\nType=0x9\r\nID=0x1\r\nLocId=0x2\r\n"
     "SerialNumber=0123456789ABCDEF\r\n"
     "Description=D123456789D123456789D123456789D123456789D123456789D123456789D123\r\n\r\n",
     FinalState(1, 0), true},
    {"HighBytesPrintedUnchanged", {{Card("Karte \x80\xe9\xff")}},
     "Number of devices is 1\r\nDev 0:\r\nFlags=0x2\r\nType=0x9\r\nID=0x4036015\r\n"
     "LocId=0x21\r\nSerialNumber=AB12CD34\r\nDescription=Karte \x80\xe9\xff\r\n\r\n",
     FinalState(1, 0), true},
    {"CardHeldByAnotherProgram", {{Card("Busy", "held = 1\n")}},
     "Number of devices is 1\r\nDev 0:\r\nFlags=0x3\r\nType=0x9\r\nID=0x4036015\r\n"
     "LocId=0x21\r\nSerialNumber=\r\nDescription=\r\n\r\n",
     FinalState(1, 0), true},
};

INSTANTIATE_TEST_SUITE_P(Enumeration, Listing, testing::ValuesIn(LISTING_CASES), CaseName());

TEST(Enumeration, DefaultCardOfTheSimulatorIsListed)
{
    ProbeOptions options;
    options.useScenario = false;
    const ProbeResult result = RunProbe({}, {L"enumerate"}, options);
    EXPECT_EQ(result.standardOutput,
              "Number of devices is 1\r\nDev 0:\r\nFlags=0x2\r\nType=0x9\r\nID=0x4036015\r\n"
              "LocId=0x21\r\nSerialNumber=AB12CD34\r\n"
              "Description=Varnhelm USB 3 Axis Card KVT\r\n\r\n");
}

}  // namespace
