/*
 * Checks how a firmware identity, a line of text with model, hardware and version, leads to an
 * image name and an update state. A table of identities runs through the second-generation updater
 * twice, with the simulator's images and without them. Further tests cover the model name kept
 * from the latest call, malformed text, the parsing of the identity, and the first-generation
 * lookup, which finds images although its updater reports no update for them.
 */
#include "support/firmware/SimImageSource.h"
#include "firmware/FirmwareCatalogue.h"
#include "firmware/Gen1FirmwareUpdater.h"
#include "firmware/Gen2FirmwareUpdater.h"

#include <gtest/gtest.h>

#include <string>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
struct Gen2Row
{
    const char* identity;
    // 1 stands for a newer image, 0 for the same build and -1 for no update, be it that the device
    // is ahead or that nothing matches. The texts of 0 and -1 differ just in the full stop.
    int state;
    const char* stateText;
    const char* image;   // the lookup's image name
    bool found;          // the lookup's result
};

// Device identities against the second-generation table, with the simulator's images.
const Gen2Row kGen2Rows[] = {
    { "V845B 3 0.0.0 1.20.2.5000", 1, "Update available.", "_V845B_sw1_20_2_5009_hw0_0_0_bin", true },
    { "V845B 3 0.0.0 1.20.2.5009", 0, "Up-to-date.", "_V845B_sw1_20_2_5009_hw0_0_0_bin", true },
    { "V845B 3 0.0.0 1.20.2.5100", -1, "Up-to-date", "_V845B_sw1_20_2_5009_hw0_0_0_bin", true },
    { "V845B 3 0.1.0 1.20.2.5000", -1, "Up-to-date", "", false },
    { "V845B 3 0.0.0 1.20.2", 1, "Update available.", "_V845B_sw1_20_2_5009_hw0_0_0_bin", true },
    { "V845B 3 0000 1.20.2.5000", 1, "Update available.", "_V845B_sw1_20_2_5009_hw0_0_0_bin", true },
    { "V845B 3 0.1 1.20.2.5000", -1, "Up-to-date", "", false },
    { "T650A 3 0.1.3 1.12.2.5000", 1, "Update available.", "_T650A_sw1_12_2_5047_hw0_1_0_bin", true },
    { "T650A 3 0.2.0 1.12.2.5000", -1, "Up-to-date", "", false },
    { "RIDU870Z 3 0.3.0 1.22.2.5000", 1, "Update available.", "RIDU870Z_sw1_22_2_5331_hw0_1_0_bin", true },
    { "TAV Adapter 1 0.0.0 1.3.2.5053", 0, "Up-to-date.", "TAVAdapter_sw1_3_2_5053_hw0_0_0_bin", true },
    { "TAVAdapter 1 0.0.0 1.3.2.5053", -1, "Up-to-date", "", false },
    { "R715R 3 0.0.1 1.12.1.5000", 1, "Update available.", "_R715_sw1_12_1_5027_hw0_0_0_bin", true },
    { "R715 3 0.0.0 1.12.1.5027", 0, "Up-to-date.", "_R715_sw1_12_1_5027_hw0_0_0_bin", true },
    { "Z120A 9 0.0.0 1.3.2.0", 1, "Update available.", "_Z120A_sw1_3_3_hw0_0_0_bin", true },
    { "Z120A 9 0.0.0 1.3.3.0", -1, "Up-to-date", "", false },
    { "Z120A 9 0.0.0 1.4.0.0", -1, "Up-to-date", "", false },
    { "Z120A 9 0.0.0 2.3.1.0", -1, "Up-to-date", "", false },
    { "Z120A 9 0.0.0 1.3.3", -1, "Up-to-date", "", false },
    { "Z120A 9 0.0.0 1.2.9.0 extra", -1, "Up-to-date", "", false },
    { "V840A 3 0.0.0 1.12.1.5000", -1, "Up-to-date", "_V840A_sw1_12_1_5027_hw0_0_0_bin", false },   // not embedded
    { "V845B 3 0.0.0", -1, "Up-to-date", "", false },
    { "Q999Z 3 0.0.0 1.0.0.1", -1, "Up-to-date", "", false },
};

class FirmwareCatalogue : public ::testing::Test
{
protected:
    // A fixture member is built before each test body and destroyed after it, so the images are
    // there for these tests and not for the plain TEST cases below.
    firmwaretest::ScopedSimImages images;
};

TEST_F (FirmwareCatalogue, SecondGenerationStatesAndImages)
{
    // In the table, build 5000 is below 5009 and gives an update; 5100 is above it and gives none,
    // though the image is still found. A version without a build, 1.20.2, counts as older. The
    // lookup's result alone therefore does not tell whether there is an update.
    for (const auto& row : kGen2Rows)
    {
        SCOPED_TRACE (row.identity);
        Gen2FirmwareUpdater updater;
        // Starts with text that must not survive: both calls have to write their output even when
        // nothing matches.
        juce::String stateText = "stale";
        EXPECT_EQ (updater.getUpdateState (row.identity, stateText), row.state);
        EXPECT_EQ (stateText, juce::String (row.stateText));

        juce::String image = "stale";
        EXPECT_EQ (updater.lookupImage (row.identity, image), row.found);
        EXPECT_EQ (image, juce::String (row.image));
        EXPECT_EQ (updater.stateText(), juce::String (row.stateText));
    }
}

TEST_F (FirmwareCatalogue, ModelNameComesFromTheLatestLookup)
{
    Gen2FirmwareUpdater updater;
    juce::String image;
    ASSERT_TRUE (updater.lookupImage ("TAV Adapter 1 0.0.0 1.3.2.5000", image));
    EXPECT_EQ (updater.modelName(), "TAV Adapter");

    juce::String stateText;
    // This identity has too few words to parse. The name from the call before must not linger, so
    // it is cleared.
    EXPECT_EQ (updater.getUpdateState ("V845B 3 0.0.0", stateText), -1);
    EXPECT_EQ (stateText, "Up-to-date");
    EXPECT_EQ (updater.modelName(), "");
}

TEST_F (FirmwareCatalogue, HostileIdentitiesGiveNoUpdate)
{
    // Overlong text, control characters, lone quotes, a huge version number and an empty string.
    // The first one repeats six characters 1700 times, 10200 in all, and is cut to 10000.
    const juce::String hostile[] = {
        juce::String::repeatedString ("V845B ", 1700).substring (0, 10000),
        juce::String ("V845B\x01 3\x7f 0.0.0 1.20.2.5000"),
        "\"V845B 3 0.0.0 1.20.2.5000",
        "V845B 3 \"0.0.0 1.20.2.5000",
        "Z120A 9 0.0.0 99999999999999999999999.3.3.0",
        "",
    };
    for (const auto& identity : hostile)
    {
        SCOPED_TRACE (identity.substring (0, 60).toStdString());
        Gen2FirmwareUpdater updater;
        juce::String stateText, image;
        EXPECT_EQ (updater.getUpdateState (identity, stateText), -1);
        EXPECT_FALSE (updater.lookupImage (identity, image));
    }

    // A build of 25 digits is above every row, not an overflow.
    Gen2FirmwareUpdater updater;
    juce::String stateText, image;
    const juce::String longBuild = "V845B 3 0.0.0 1.20.2." + juce::String::repeatedString ("9", 25);
    EXPECT_EQ (updater.getUpdateState (longBuild, stateText), -1);
    EXPECT_TRUE (updater.lookupImage (longBuild, image));
    EXPECT_EQ (image, "_V845B_sw1_20_2_5009_hw0_0_0_bin");
}

TEST (FirmwareCatalogueWithoutImages, ABuildWithoutFirmwareOffersNoUpdate)
{
    // Rows that give 0 or 1 with images give -1 here, and even an exact match is reported without
    // the full stop.
    for (const auto& row : kGen2Rows)
    {
        SCOPED_TRACE (row.identity);
        Gen2FirmwareUpdater updater;
        juce::String stateText, image;
        EXPECT_EQ (updater.getUpdateState (row.identity, stateText), -1);
        EXPECT_EQ (stateText, "Up-to-date");
        EXPECT_FALSE (updater.lookupImage (row.identity, image));
    }
}

TEST (FirmwareIdentity, ParsedParts)
{
    struct Row
    {
        const char* identity;
        const char* model;
        const char* hardware;
        const char* build;
    };
    // Blanks around the text are dropped, and the model name may hold one. The adapter without a
    // version still has four words and keeps its name, while the three words of V845B 3 0.0.0 give
    // nothing. The build is the fourth part of the version, empty if there are three.
    const Row rows[] = {
        { " V845B 3 0.0.0 1.20.2.5009 ", "V845B", "0.0.0", "5009" },
        { "TAV Adapter 1 0.0.0 1.3.2.5053", "TAV Adapter", "0.0.0", "5053" },
        { "TAV Adapter 1 0.0.0", "TAV Adapter", "0.0.0", "" },
        { "V845B 3 0.0.0 1.20.2", "V845B", "0.0.0", "" },
        { "V845B 3 0.0.0", "", "", "" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.identity);
        const auto parsed = firmware::parseFirmwareIdentity (row.identity);
        EXPECT_EQ (parsed.firmwareModelName, juce::String (row.model));
        EXPECT_EQ (parsed.firmwareHardwareVersion, juce::String (row.hardware));
        EXPECT_EQ (parsed.firmwareBuildNumber, juce::String (row.build));
    }
}

TEST (FirstGenerationFirmware, ChainsAndVariants)
{
    struct Row
    {
        const char* identity;
        const char* image;   // nullptr: no image
    };
    // The versions decide the image: for the same U740A, 0061 0030 leads to the one ending in
    // 0300_0301 and 0059 0027 to 0300_0300. The model name matches in lower case too, but a double
    // blank finds nothing.
    const Row rows[] = {
        { "U730A 2 0008 0001 0001", "_U730A_2_0008_0300_0300_bin" },
        { "U740A 2 0008 0061 0030", "_U740A_2_0008_0300_0301_bin" },
        { "U740A 2 0008 0059 0027", "_U740A_2_0008_0300_0300_bin" },
        { "U740A 2 0008 0155 0252", nullptr },
        { "u740a 2 0008 0154 0250", "_U740A_2_0008_0300_0300_bin" },
        { "U750A 3 0010 0044 0142", "_U750A_3_0010_0300_0302_bin" },
        { "Q560DF 3 0016 0026 0227", "_Q560DF_3_0016_0300_0300_bin" },
        { "Q530AC 3 0014 0024 0224", "_Q530AC_3_0014_0300_0300_bin" },
        { "Q540A 3 0014 0154 0251", nullptr },
        { "Q540A 3 0014 0154 025", nullptr },
        { "U740A  2 0008 0154 0250", nullptr },
        { "X999A 2 0008 0154 0250", nullptr },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.identity);
        // Unlike the second-generation lookup, this one leaves its output as it was when it finds
        // nothing.
        juce::String image ("Not available");
        EXPECT_EQ (firmware::lookupGen1FirmwareImage (row.identity, image), row.image != nullptr);
        EXPECT_EQ (image, juce::String (row.image != nullptr ? row.image : "Not available"));

        Gen1FirmwareUpdater updater;
        juce::String stateText;
        EXPECT_EQ (updater.getUpdateState (row.identity, stateText), -1);
        EXPECT_EQ (stateText, "Up-to-date");
    }
}

TEST (FirstGenerationFirmware, SplitNeedsExactlyFiveWords)
{
    juce::String a, b, c, d, e;
    EXPECT_TRUE (firmware::splitGen1Identity (" U740A 2 0008 0154 0250 ", a, b, c, d, e));
    EXPECT_EQ (a + "|" + b + "|" + c + "|" + d + "|" + e, "U740A|2|0008|0154|0250");
    EXPECT_FALSE (firmware::splitGen1Identity ("U740A 2 0008 0154", a, b, c, d, e));
    // Blanks at the ends are dropped, but two in a row inside are not taken as one.
    EXPECT_FALSE (firmware::splitGen1Identity ("U740A 2  0008 0154 0250", a, b, c, d, e));
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
