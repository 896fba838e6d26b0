#include <gtest/gtest.h>

#include <string>

#include "text_conversion.h"

namespace {

struct ConversionCase {
    const char *bytes;
    std::size_t maxBytes;
    std::wstring expected;
};

class Conversion : public testing::TestWithParam<ConversionCase> {};

TEST_P(Conversion, MapsEveryByteToTheUnitOfTheSameValue)
{
    const ConversionCase &c = GetParam();
    wchar_t *wide = WidenDeviceText(c.bytes, c.maxBytes);
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(std::wstring(wide), c.expected);
    FreeWideText(wide);
}

// 0x80 is the euro sign in the Western code page; here it stays U+0080.
const ConversionCase CONVERSION_CASES[] = {
    {"Card", 64, L"Card"},
    {"", 64, L""},
    {"\x80\x9f\xa0\xe9\xff", 64, L"\x0080\x009f\x00a0\x00e9\x00ff"},
    {"abcdef", 4, L"abcd"},  // a field without a terminator ends at its size
    {"ab\0cd", 5, L"ab"},
};

INSTANTIATE_TEST_SUITE_P(TextConversion, Conversion, testing::ValuesIn(CONVERSION_CASES));

}  // namespace
