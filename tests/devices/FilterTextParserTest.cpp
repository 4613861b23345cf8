/*
 * Checks the reading of filter text in three stages: a line is split into key and value, the key
 * is classified, and a loop over a stream hands each classified line to a callback. The first two
 * run through tables of inputs and results. The loop runs on a ProbeModel with a callback that
 * turns each call into one string, so that content and order are compared in a single vector. The
 * callback touches no model state, so whatever changes in the model comes from the loop.
 */
#include "ProbeModel.h"
#include "devices/DeviceRecord.h"
#include "devices/FilterTextParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
std::pair<std::string, std::string> split (const std::string& line)
{
    // Both start out empty, so the single-space key expected for a line without a split has to
    // come from splitLine itself.
    juce::String key, value;
    filtertext::splitLine (juce::String (line), key, value);
    return { key.toStdString(), value.toStdString() };
}
} // namespace

TEST (FilterText, LinesSplitAtBracketsOutsideSpaceQuotes)
{
    // A space toggles quoting and a quoted bracket does not split, so "[Model] Q510C]x" keeps its
    // second bracket while "[Model]a]b" falls into three tokens. Tabs do not quote: they are
    // dropped, even from inside a key.
    const std::pair<std::string, std::pair<std::string, std::string>> cases[] = {
        { "[Level_dB] -2.5", { "[Level_dB]", "-2.5" } },
        { "  [Level_dB]\t-2,5", { "[Level_dB]", "-2,5" } },
        { "\t[Le\tvel_dB] 1", { "[Level_dB]", "1" } },
        { "[Level dB] -2.5", { " ", "" } },       // the space opens a quoted stretch: no split
        { "[Notch 2 Gain_dB] 3", { "[Notch 2 Gain_dB]", "3" } },   // the second space closes it again
        { "no bracket here", { " ", "" } },
        { "", { " ", "" } },
        { "[Model]a]b", { "[Model]", "a:b" } },    // further tokens are joined with ":"
        { "[Model] Q510C]x", { "[Model]", "Q510C]x" } },
        { "[Notch_1_Q]", { "[Notch_1_Q]", "" } },
    };
    for (const auto& [line, expected] : cases)
        EXPECT_EQ (split (line), expected) << "line \"" << line << "\"";
}

TEST (FilterText, KeysAreRecognisedExactlyWithinTheirRanges)
{
    using filtertext::Key;
    struct Case { const char* text; Key key; int number; };
    // Shelf numbers run from 1 to 4 and notch numbers from 1 to 12, with no leading zero. Anything
    // else is Unknown with number 0, so "[Notch_07_Q]" does not come back as 7. Case and brackets
    // have to match too.
    const Case cases[] = {
        { "[Model]", Key::Model, 0 },
        { "[Time_of_Flight_s]", Key::TimeOfFlightS, 0 },
        { "[Level_dB]", Key::LevelDb, 0 },
        { "[Shelf_Offset_dB]", Key::ShelfOffsetDb, 0 },
        { "[Bass_Roll_Off]", Key::BassRollOff, 0 },
        { "[Shelf_1_Frequency_Hz]", Key::ShelfFrequencyHz, 1 },
        { "[Shelf_4_Gain_dB]", Key::ShelfGainDb, 4 },
        { "[Notch_1_Frequency_Hz]", Key::NotchFrequencyHz, 1 },
        { "[Notch_12_Gain_dB]", Key::NotchGainDb, 12 },
        { "[Notch_10_Q]", Key::NotchQ, 10 },
        { "[Notch_07_Q]", Key::Unknown, 0 },
        { "[Notch_13_Q]", Key::Unknown, 0 },
        { "[Notch_0_Q]", Key::Unknown, 0 },
        { "[Shelf_5_Gain_dB]", Key::Unknown, 0 },
        { "[level_db]", Key::Unknown, 0 },
        { "Level_dB", Key::Unknown, 0 },
        { " ", Key::Unknown, 0 },
    };
    for (const auto& c : cases)
    {
        const auto info = filtertext::classifyKey (c.text);
        EXPECT_EQ (info.key, c.key) << c.text;
        EXPECT_EQ (info.number, c.number) << c.text;
    }
}

TEST (FilterText, ImportLoopHandsOverEveryLineThenMarksTheModel)
{
    juce::FileInputStream in (fixtureFile ("devices/filter_text_sample.txt"));
    ASSERT_TRUE (in.openedOk());
    ProbeModel model;
    std::vector<std::string> seen;
    model.readFilterTextLines (in, [&] (const filtertext::KeyInfo& key, const juce::String& value) {
        seen.push_back (std::to_string ((int) key.key) + "/" + std::to_string (key.number) + "="
                        + devicerecord::formatDecimal (DeviceModel::parseLocaleFloat (value)).toStdString());
    });
    using filtertext::Key;
    auto line = [] (Key key, int n, const char* v) { return std::to_string ((int) key) + "/" + std::to_string (n) + "=" + v; };
    // Lines with an unknown key still reach the callback, so ignoring them is the callback's job.
    EXPECT_EQ (seen, (std::vector<std::string> {
                         line (Key::Model, 0, "0"),
                         line (Key::TimeOfFlightS, 0, "0.0042"),
                         line (Key::LevelDb, 0, "-2.5"),
                         line (Key::ShelfFrequencyHz, 3, "120"),
                         line (Key::ShelfGainDb, 3, "-1.5"),
                         line (Key::NotchQ, 10, "4.5"),
                         line (Key::Unknown, 0, "9"),   // "[Notch_07_Q]"
                         line (Key::Unknown, 0, "3"),   // "[Notch 2 Gain_dB]"
                         line (Key::NotchGainDb, 2, "3.5"),
                     }));
    EXPECT_EQ (model.calibrationStatusFlag, 1);
}

TEST (FilterText, EmptyTextOnlyMarksTheModel)
{
    juce::MemoryInputStream in (nullptr, 0, false);
    ProbeModel model;
    // Set beforehand so that an import which reset the level would show.
    model.levelSensitivity = -4.0;
    int calls = 0;
    model.readFilterTextLines (in, [&] (const filtertext::KeyInfo&, const juce::String&) { ++calls; });
    EXPECT_EQ (calls, 0);
    EXPECT_EQ (model.calibrationStatusFlag, 1);
    EXPECT_EQ (model.levelSensitivity, -4.0);
}

// A text saved by an editor may start with a byte-order mark and hold Latin-1 bytes and
// numbers no model can take.
TEST (FilterText, AByteOrderMarkIsSkippedAndOddBytesAndNumbersAreTamed)
{
    juce::FileInputStream in (fixtureFile ("devices/filter_text_bom_latin1.txt"));
    ASSERT_TRUE (in.openedOk());
    ProbeModel model;
    std::vector<std::string> seen;
    model.readFilterTextLines (in, [&] (const filtertext::KeyInfo& key, const juce::String& value) {
        // The raw text is recorded beside the parsed number, so decoding and number parsing are
        // checked apart.
        seen.push_back (std::to_string ((int) key.key) + "/" + std::to_string (key.number) + "=" + value.toStdString() + "="
                        + devicerecord::formatDecimal (DeviceModel::parseLocaleFloat (value)).toStdString());
    });
    using filtertext::Key;
    auto line = [] (Key key, int n, const char* text, const char* v) {
        return std::to_string ((int) key) + "/" + std::to_string (n) + "=" + text + "=" + v;
    };
    // LevelDb in first place shows that the mark did not stick to the first key. The Latin-1
    // letter arrives as the two UTF-8 bytes c3 a9. 1e999 is too large for a double, and 3.5e38
    // fits a double but passes the largest float, about 3.4e38; both parse to 0, as -inf does.
    EXPECT_EQ (seen, (std::vector<std::string> {
                         line (Key::LevelDb, 0, "-2,5", "-2.5"),
                         line (Key::Model, 0, "Caf\xc3\xa9", "0"),
                         line (Key::NotchQ, 1, "1e999", "0"),
                         line (Key::ShelfGainDb, 1, "-inf", "0"),
                         line (Key::NotchFrequencyHz, 2, "3.5e38", "0"),
                     }));
}
} // namespace
} // namespace TAV_FILE_ID
