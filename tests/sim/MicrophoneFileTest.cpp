#include "sim/SimMicrophoneFiles.h"
#include "support/UniqueTempFolder.h"

#include <gtest/gtest.h>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
// The correction file as its reader takes it: 10 header lines, then rows split at single blanks,
// the frequency first and the correction in dB fifth.
TEST (SimMicrophoneFile, AFlatCorrectionHasTenHeaderLinesAndZeroDecibelsEverywhere)
{
    const juce::File folder = testsupport::makeUniqueTempFolder ("tavmic");
    const juce::File file = folder.getChildFile ("Microphones").getChildFile ("HovrinU720A123456.txt");
    ASSERT_TRUE (sim::writeFlatMicrophoneCorrection (file, "123456"));

    juce::StringArray lines;
    lines.addLines (file.loadFileAsString());
    lines.removeEmptyStrings();
    ASSERT_EQ (lines.size(), 10 + 31);
    EXPECT_TRUE (lines[1].contains ("123456"));

    double previous = 0.0;
    bool oneKilohertz = false;
    for (int i = 10; i < lines.size(); ++i)
    {
        juce::StringArray fields;
        fields.addTokens (lines[i].trim(), " ", "");
        ASSERT_EQ (fields.size(), 5) << lines[i];
        const double frequency = fields[0].getDoubleValue();
        EXPECT_GT (frequency, previous) << lines[i];
        EXPECT_EQ (fields[4].getDoubleValue(), 0.0) << lines[i];
        oneKilohertz = oneKilohertz || frequency == 1000.0;
        previous = frequency;
    }
    EXPECT_TRUE (oneKilohertz);
    EXPECT_EQ (lines[10].upToFirstOccurrenceOf (" ", false, false), "20");
    EXPECT_EQ (lines[lines.size() - 1].upToFirstOccurrenceOf (" ", false, false), "20000");
    (void) folder.deleteRecursively();
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
