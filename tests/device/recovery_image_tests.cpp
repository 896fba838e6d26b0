#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "recovery_image.h"

namespace {

// The static initialisers have run before main, as before wWinMain.
TEST(RecoveryImage, IsAssembledBeforeTheEntryPoint)
{
    const unsigned char expected[56] = {0x09, 0x00, 0x00, 0x00, 0x03, 0x04, 0x15, 0x60,
                                        0x01, 0x00, 0x5A, 0x00, 0x00, 0x00, 0x00, 0x00};
    unsigned char actual[sizeof xSeriesImage];
    std::memcpy(actual, &xSeriesImage, sizeof actual);
    ASSERT_EQ(sizeof actual, sizeof expected);
    for (std::size_t i = 0; i < sizeof expected; ++i) {
        EXPECT_EQ(actual[i], expected[i]) << "byte " << i;
    }
}

TEST(RecoveryImage, StringsAreExactlyTheirTexts)
{
    EXPECT_EQ(std::string(manufacturerText, sizeof manufacturerText), std::string("Varnhelm", 9));
    EXPECT_EQ(std::string(descriptionText, sizeof descriptionText),
              std::string("Varnhelm USB 3 Axis Card KVT", 29));
    EXPECT_EQ(std::string(versionText, sizeof versionText), std::string("1.0.20.0504", 12));
    EXPECT_EQ(std::string(manufacturerIdText, sizeof manufacturerIdText), std::string(64, '\0'));
    EXPECT_EQ(std::string(serialNumberText, sizeof serialNumberText), std::string(64, '\0'));
}

}  // namespace
