#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "build_settings.h"
#include "case_name.h"
#include "probe_harness.h"
#include "test_text.h"

namespace {

// The press as a short list of steps: "open "X" -> 0", "read 0..128 -> 0",
// "program -> 0", "box".
std::vector<std::string> Steps(const ProbeResult &result)
{
    std::vector<std::string> steps;
    std::string readRun;
    std::string firstOffset;
    for (const std::string &call : result.calls) {
        const std::string name = CallName(call);
        if (name == "FT_ReadEE") {
            if (readRun.empty()) {
                firstOffset = CallField(call, "offset");
            }
            readRun = "read " + firstOffset + ".." + CallField(call, "offset") + " -> " +
                      CallStatus(call);
            continue;
        }
        if (!readRun.empty()) {
            steps.push_back(readRun);
            readRun.clear();
        }
        if (name == "FT_OpenEx") {
            steps.push_back("open " + CallField(call, "arg") + " -> " + CallStatus(call));
        } else if (name == "FT_EEPROM_Program") {
            steps.push_back("program -> " + CallStatus(call));
        } else if (name == "MessageBox") {
            steps.push_back("box");
        }
    }
    if (!readRun.empty()) {
        steps.push_back(readRun);
    }
    return steps;
}

std::vector<std::string> Recovered(const std::string &arg)
{
    return {"open " + arg + " -> 0", "read 0..128 -> 0", "program -> 0", "box"};
}

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const std::string D46 = "Varnhelm USB 3 Axis Card KVT with 46 characte";
const std::string D47 = "Varnhelm USB 3 Axis Card KVT with 47 characters";
const std::string D64 = "D123456789D123456789D123456789D123456789D123456789D123456789D123";

struct RecoveryCase {
    const char *name;
    SimulatedLibrary library;
    std::vector<std::wstring> presses;
    std::vector<std::string> steps;
    std::string finalState;
};

class Recovery : public testing::TestWithParam<RecoveryCase> {};

TEST_P(Recovery, TreatsEveryMatchingCardInListOrder)
{
    const RecoveryCase &c = GetParam();
    std::vector<std::wstring> arguments = {L"recover"};
    for (const std::wstring &press : c.presses) {
        arguments.push_back(PressWith(press));
    }
    const ProbeResult result = RunProbe(c.library, arguments);
    EXPECT_EQ(Steps(result), c.steps);
    EXPECT_EQ(result.finalState, c.finalState);
}

// Each library as {cards, create status, further settings}.
const RecoveryCase RECOVERY_CASES[] = {
    {"NoCard", {}, {L"Varnhelm USB 3 Axis Card KVT"}, {}, FinalState(0, 0)},
    {"ListFailed", {{Card("Card")}, 0, "list_status = 4\n"}, {L"Card"}, {}, FinalState(0, 4)},
    {"OneCard", {{Card("Card")}}, {L"Card"}, Recovered("\"Card\""), FinalState(1, 0)},
    {"CaseAndBlanksDoNotMatch", {{Card("Card")}}, {L"card", L"CARD", L" Card", L"Card ", L""},
     {}, FinalState(1, 0)},
    {"EmptyTextMatchesEmptyDescriptions",
     {{Card(""), Card("Card"), Card("", "held = 1\n")}}, {L""},
     Recovered("\"\"") + std::vector<std::string>{"open \"\" -> 3"}, FinalState(3, 3)},
    {"DescriptionOf46CharactersMatches", {{Card(D46)}}, {Widen(D46)}, Recovered("\"" + D46 + "\""),
     FinalState(1, 0)},
    // The window passes at most 46 units: all a longer entry can give.
    {"DescriptionOf47CharactersNeverMatches", {{Card(D47)}}, {Widen(D47.substr(0, 46))}, {},
     FinalState(1, 0)},
    // The record has no terminator; the library gets exactly its 64 bytes.
    {"FullLengthDescription", {{Card(D64, "handle = 0x44434241\n")}}, {Widen(D64)},
     Recovered("\"" + D64 + "\""), FinalState(1, 0)},
    {"HighBytes", {{Card("Karte \x80\x9f\xe9\xff")}}, {L"Karte \x0080\x009f\x00e9\x00ff"},
     Recovered("\"Karte \\x80\\x9f\\xe9\\xff\""), FinalState(1, 0)},
    {"TwoEqualDescriptions", {{Card("Twin"), Card("Twin")}}, {L"Twin"},
     Recovered("\"Twin\"") + Recovered("\"Twin\""), FinalState(2, 0)},
    {"FirstAndThirdMatch", {{Card("A"), Card("B"), Card("A")}}, {L"A"},
     Recovered("\"A\"") + Recovered("\"A\""), FinalState(3, 0)},
    {"OpenFailsForOneOfSeveral",
     {{Card("Twin"), Card("Twin", "open_status = 3\n"), Card("Twin")}}, {L"Twin"},
     Recovered("\"Twin\"") + std::vector<std::string>{"open \"Twin\" -> 3"} +
         Recovered("\"Twin\""),
     FinalState(3, 0)},
    {"DumpFailsForOneOfSeveral", {{Card("Twin", "read_fail_offset = 5\n"), Card("Twin")}},
     {L"Twin"},
     std::vector<std::string>{"open \"Twin\" -> 0", "read 0..5 -> 4"} + Recovered("\"Twin\""),
     FinalState(2, 0)},
    {"ProgrammingFailsForOneOfSeveral", {{Card("Twin"), Card("Twin", "program_status = 4\n")}},
     {L"Twin"},
     Recovered("\"Twin\"") +
         std::vector<std::string>{"open \"Twin\" -> 0", "read 0..128 -> 0", "program -> 4"},
     FinalState(2, 4)},
    // The program never closes a card, and an open card cannot be opened again.
    {"SecondPressForACardAlreadyOpened", {{Card("Card")}}, {L"Card", L"Card"},
     Recovered("\"Card\"") + std::vector<std::string>{"open \"Card\" -> 3"}, FinalState(1, 3)},
    // Listed without its description, it is looked for by the empty one.
    {"CardHeldByAnotherProgram", {{Card("Card", "held = 1\n"), Card("Other")}}, {L""},
     {"open \"\" -> 2"}, FinalState(2, 2)},
};

INSTANTIATE_TEST_SUITE_P(RecoveryProcedure, Recovery, testing::ValuesIn(RECOVERY_CASES), CaseName());

std::string Escaped(const std::wstring &text)
{
    std::string escaped;
    for (wchar_t unit : text) {
        if (unit == L'\n') {
            escaped += "\\u000a";
        } else {
            escaped += static_cast<char>(unit);
        }
    }
    return escaped;
}

TEST(RecoveryProcedure, SuccessBoxTellsTheUserWhereToSendTheFile)
{
    const ProbeResult result = RunProbe({{Card("Card")}}, {L"recover", PressWith(L"Card")});
    const std::wstring text =
        std::wstring(L"Recovered!\n A diagnostics file was generated for use by the "
                     L"manufacturer. \nPlease send that file to ") +
        SUPPORT_EMAIL_ADDRESS;
    EXPECT_EQ(CallsNamed(result.calls, "MessageBox"),
              std::vector<std::string>{"MessageBox owner=main caption=\"Status\" text=\"" +
                                       Escaped(text) + "\""});
}

TEST(RecoveryProcedure, EveryProgrammingCallGetsTheSameFactoryImage)
{
    const std::string expected =
        "size=56 data=0900000003041560" "01005a0000000000" + std::string(80, '0') +
        " manufacturer=\"Varnhelm\" manufacturer_id=\"\""
        " description=\"Varnhelm USB 3 Axis Card KVT\" serial=\"\" -> 0";
    const ProbeResult result =
        RunProbe({{Card("Old name"), Card("Old name"), Card("Old name")}},
                 {L"recover", PressWith(L"Old name")});
    const std::vector<std::string> programs = CallsNamed(result.calls, "FT_EEPROM_Program");
    ASSERT_EQ(programs.size(), 3u);
    for (const std::string &call : programs) {
        EXPECT_EQ(call.substr(call.find(" size=") + 1), expected);
    }
}

}  // namespace
