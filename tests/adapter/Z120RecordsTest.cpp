/*
 * Pins the values that freshly made device records carry, and checks that channel filters copy
 * completely and that a guarded record is never seen half written. The text overloads turn fields
 * of different types into strings, so a single table of rows can hold them all and a mismatch
 * prints readably. The default test fills that table record by record and compares it at the end.
 * The copy test reuses the band text, while the thread test compares fields directly.
 */
#include "adapter/Z120Records.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
// Six significant digits without trailing zeros: -60.0 gives "-60" and 103.7 gives "103.7". Values
// that differ only beyond the sixth digit give the same text, so such a difference would pass.
std::string text (double value)
{
    char buffer[40];
    std::snprintf (buffer, sizeof (buffer), "%g", value);
    return buffer;
}
std::string text (int value) { return std::to_string (value); }
// Without this overload a bool would promote to int and print as 1 or 0, and the rows that expect
// true or false would fail.
std::string text (bool value) { return value ? "true" : "false"; }
// The quotes make an empty string visible as "" and keep a text apart from a number; expected
// values must carry them too.
std::string text (const juce::String& value) { return "\"" + value.toStdString() + "\""; }

// One band as "x owner type fc g q | coefficients".
std::string text (const Z120Filter& band)
{
    // Owner and type go in without quotes, so the expected band strings are written without them
    // as well.
    std::string result = text (band.x) + " " + band.owner.toStdString() + " " + band.type.toStdString() + " "
                         + text (band.fc) + " " + text (band.g) + " " + text (band.q) + " |";
    for (double c : band.coefficients)
        result += " " + text (c);
    return result;
}

// The text of a band nobody has set up: position 0 and frequency 100. Channel bands with a
// position differ from it in both.
const std::string kDefaultBand = "0 DEVICE NOTCH 100 0 1 | 1 0 0 0 0";

// The expected band of a channel that numbers its bands: channelBand (3) gives "3 DEVICE NOTCH 20
// 0 1 | 1 0 0 0 0".
std::string channelBand (int position)
{
    return std::to_string (position) + " DEVICE NOTCH 20 0 1 | 1 0 0 0 0";
}

// One comparison; field serves only to name the failing value in the message.
struct Row
{
    std::string field;
    std::string actual;
    std::string expected;
};

// Adds three fixed rows and one for each expected band, so eight bands give eleven rows. The
// caller's list decides how many bands are checked, and it must not be longer than the channel's
// own. Gain 0 and rate 48000 are expected of whichever channel is passed.
void addChannelRows (std::vector<Row>& rows, const std::string& name, const Z120ChannelFilters& channel,
                     const char* id, const std::vector<std::string>& bands)
{
    rows.push_back ({ name + ".id", text (channel.id), std::string ("\"") + id + "\"" });
    rows.push_back ({ name + ".gaindb", text (channel.gaindb), "0" });
    rows.push_back ({ name + ".sr", text (channel.sr), "48000" });
    for (size_t i = 0; i < bands.size(); ++i)
        rows.push_back ({ name + ".bands[" + std::to_string (i) + "]", text (channel.bands[i]), bands[i] });
}
} // namespace

TEST (Z120Records, DefaultsOfEveryRecord)
{
    // Rows are gathered first and compared in the last loop with EXPECT_EQ, which does not stop
    // the test, so one run reports all the defaults that differ.
    std::vector<Row> rows;

    const Z120Filter filter;
    rows.push_back ({ "Z120Filter", text (filter), kDefaultBand });

    const Z120DeviceInfo dev;
    // The serial number starts as a dash here, while the microphone and headphone records below
    // start with an empty one.
    rows.insert (rows.end(), { { "dev.sn", text (dev.sn), "\"-\"" },
                               { "dev.fwVer", text (dev.fwVer), "\"\"" },
                               { "dev.hwVer", text (dev.hwVer), "\"\"" },
                               { "dev.power", text (dev.power), "\"\"" } });

    const Z120GroupSettings group;
    rows.push_back ({ "group.active", text (group.active), "0" });
    for (size_t i = 0; i < 4; ++i)
        rows.push_back ({ "group.name[" + std::to_string (i) + "]", text (group.name[i]), "\"\"" });

    const Z120MicrophoneSettings mic;
    rows.push_back ({ "mic.sn", text (mic.sn), "\"\"" });
    rows.push_back ({ "mic.gaindb", text (mic.gaindb), "0" });
    // Microphone filters are plain default bands, so all six carry position 0 instead of their
    // index.
    for (size_t i = 0; i < 6; ++i)
        rows.push_back ({ "mic.filt[" + std::to_string (i) + "]", text (mic.filt[i]), kDefaultBand });

    const Z120HeadphoneSettings hp;
    rows.insert (rows.end(), { { "hp.sn", text (hp.sn), "\"\"" },
                               { "hp.spl1vrms", text (hp.spl1vrms), "103.7" },
                               { "hp.eqbp", text (hp.eqbp), "true" },
                               { "hp.trim", text (hp.trim), "0" },
                               { "hp.lGain", text (hp.lGain), "0" },
                               { "hp.rGain", text (hp.rGain), "0" },
                               { "hp.lMute", text (hp.lMute), "false" },
                               { "hp.rMute", text (hp.rMute), "false" } });
    // Left and right are held to the same list; only the id differs.
    std::vector<std::string> hpBands;
    for (int i = 0; i < 7; ++i)
        hpBands.push_back (channelBand (i));
    hpBands.push_back (kDefaultBand);   // band 7 keeps the default state
    addChannelRows (rows, "hp.left", hp.left, "L", hpBands);
    addChannelRows (rows, "hp.right", hp.right, "R", hpBands);

    const Z120OutputSettings out;
    rows.insert (rows.end(), { { "out.eqbp", text (out.eqbp), "true" },
                               { "out.trim", text (out.trim), "0" },
                               { "out.lGain", text (out.lGain), "0" },
                               { "out.rGain", text (out.rGain), "0" },
                               { "out.lMute", text (out.lMute), "false" },
                               { "out.rMute", text (out.rMute), "false" },
                               { "out.referenceSpl", text (out.referenceSpl), "0" } });
    // Unlike the headphone channels, the output channels number all eight bands, the last one
    // included.
    std::vector<std::string> outBands;
    for (int i = 0; i < 8; ++i)
        outBands.push_back (channelBand (i));
    addChannelRows (rows, "out.left", out.left, "L", outBands);
    addChannelRows (rows, "out.right", out.right, "R", outBands);

    const Z120UserEq ueq;
    rows.push_back ({ "ueq.enabled", text (ueq.enabled), "false" });
    // One channel, "M", with a mixed set: two numbered notch bands, two slope bands with their own
    // frequency and q, and four bands in the default state.
    addChannelRows (rows, "ueq.channel", ueq.channel, "M",
                    { channelBand (0), channelBand (1), "2 DEVICE SLOPE 500 0 0.4 | 1 0 0 0 0",
                      "3 DEVICE SLOPE 600 0 0.36 | 1 0 0 0 0", kDefaultBand, kDefaultBand, kDefaultBand,
                      kDefaultBand });

    const Z120VolumeSettings vol;
    // Level and start agree at -60, while the preset level has a default of its own, -50.
    rows.insert (rows.end(), { { "vol.level", text (vol.level), "-60" },
                               { "vol.max", text (vol.max), "0" },
                               { "vol.ref", text (vol.ref), "0" },
                               { "vol.start", text (vol.start), "-60" },
                               { "vol.mute", text (vol.mute), "false" },
                               { "vol.dim", text (vol.dim), "false" },
                               { "vol.presetLevel", text (vol.presetLevel), "-50" },
                               { "vol.presetState", text (vol.presetState), "false" } });

    const Z120AudioSettings audio;
    rows.insert (rows.end(), { { "audio.mode", text (audio.mode), "\"NORMAL\"" },
                               { "audio.bmEnabled", text (audio.bmEnabled), "false" },
                               { "audio.bmState", text (audio.bmState), "false" },
                               { "audio.tid", text (audio.tid), "false" } });

    const Z120ConnectorSettings conn;
    rows.insert (rows.end(), { { "conn.in", text (conn.in), "\"USB_AUDIO\"" },
                               { "conn.out", text (conn.out), "\"HEADPHONE\"" },
                               { "conn.in24dBu", text (conn.in24dBu), "true" },
                               { "conn.adjA", text (conn.adjA), "true" },
                               { "conn.adjD", text (conn.adjD), "true" },
                               { "conn.ainTrim", text (conn.ainTrim), "0" },
                               { "conn.dinTrim", text (conn.dinTrim), "0" },
                               { "conn.usbTrim", text (conn.usbTrim), "0" } });

    const Z120MonitorValues mon;
    // The peak and microphone levels start at -100, but outSplRms starts at 0, so the meter fields
    // do not share one idle value.
    rows.insert (rows.end(), { { "mon.inPeakLeft", text (mon.inPeakLeft), "-100" },
                               { "mon.inPeakRight", text (mon.inPeakRight), "-100" },
                               { "mon.outPeakLeft", text (mon.outPeakLeft), "-100" },
                               { "mon.outPeakRight", text (mon.outPeakRight), "-100" },
                               { "mon.micRms", text (mon.micRms), "-100" },
                               { "mon.micPeak", text (mon.micPeak), "-100" },
                               { "mon.dose", text (mon.dose), "0" },
                               { "mon.cpu", text (mon.cpu), "0" },
                               { "mon.inClip", text (mon.inClip), "false" },
                               { "mon.outClip", text (mon.outClip), "false" },
                               { "mon.micPlugged", text (mon.micPlugged), "false" },
                               { "mon.outSplRms", text (mon.outSplRms), "0" },
                               { "mon.power", text (mon.power), "\"\"" } });

    const Z120UiSettings ui;
    rows.insert (rows.end(), { { "ui.ledBr", text (ui.ledBr), "100" },
                               { "ui.screenSaverT", text (ui.screenSaverT), "30" },
                               { "ui.ledSync", text (ui.ledSync), "false" } });

    const Z120DoseSettings dose;
    rows.insert (rows.end(), { { "dose.dose", text (dose.dose), "0" },
                               { "dose.stand", text (dose.stand), "\"MODE1\"" },
                               { "dose.weight", text (dose.weight), "\"A\"" } });

    for (const auto& row : rows)
        EXPECT_EQ (row.actual, row.expected) << row.field;
}

TEST (Z120Records, ACopiedChannelKeepsEveryBandWithItsCoefficients)
{
    // Gain and rate are then moved off the defaults of 0 and 48000, so a copy that skipped either
    // field would show.
    Z120ChannelFilters source = Z120ChannelFilters::initialised ("L", 8);
    source.gaindb = -3.0;
    source.sr = 44100;
    for (int i = 0; i < Z120ChannelFilters::kBandCount; ++i)
    {
        auto& band = source.bands[(size_t) i];
        // Each band gets values of its own: band 2 has frequency 1002, gain -2 and first
        // coefficient 2.5. A copy that repeated or swapped bands would therefore not match.
        band.fc = 1000.0 + i;
        band.g = -i;
        band.coefficients = { 0.5 + i, 0.25, -0.125, 1.5, -0.75 };
    }

    // Copy construction and assignment are separate operations and either could lose a field, so
    // both are made and pass through the same checks.
    Z120ChannelFilters copied (source);
    Z120ChannelFilters assigned;
    assigned = source;
    for (const auto* copy : { &copied, &assigned })
    {
        EXPECT_EQ (copy->id, "L");
        EXPECT_EQ (copy->gaindb, -3.0);
        EXPECT_EQ (copy->sr, 44100);
        for (int i = 0; i < Z120ChannelFilters::kBandCount; ++i)
        {
            SCOPED_TRACE (i);
            EXPECT_EQ (text (copy->bands[(size_t) i]), text (source.bands[(size_t) i]));
            // Compared with the number itself instead of the source, so the check does not rest on
            // the source still being intact. Halves are exact in binary, so plain equality holds.
            EXPECT_EQ (copy->bands[(size_t) i].coefficients[0], 0.5 + i);
        }
    }
}

// Stores and copies of one record from two threads: each copy is one whole stored value.
TEST (Z120Records, AGuardedRecordIsReadAndReplacedWhole)
{
    GuardedRecord<Z120HeadphoneSettings> record;
    Z120HeadphoneSettings first, second;
    // The two values differ in text, text length and trim, so a copy made of parts of both is
    // recognisable: a serial number of a's with trim 2 matches neither.
    first.sn = juce::String::repeatedString ("a", 64);
    first.trim = 1.0;
    second.sn = juce::String::repeatedString ("b", 80);
    second.trim = 2.0;

    // Even rounds store first and odd rounds second, so the value changes with every store after
    // the first.
    std::thread writer ([&] {
        for (int i = 0; i < 2000; ++i)
            record.set (i % 2 == 0 ? first : second);
    });
    int mixed = 0;
    for (int i = 0; i < 2000; ++i)
    {
        const auto copy = record.get();
        const bool isFirst = copy.sn == first.sn && copy.trim == 1.0;
        const bool isSecond = copy.sn == second.sn && copy.trim == 2.0;
        // Nothing makes the reader wait for the first store, so the untouched default is a valid
        // result too.
        const bool isDefault = copy.sn.isEmpty() && copy.trim == 0.0;
        // Counted instead of asserted in the loop, so a broken guard gives one failure with a
        // total and not up to 2000 messages.
        mixed += (isFirst || isSecond || isDefault) ? 0 : 1;
    }
    // The writer uses the record and both values by reference, so it must end before they go out
    // of scope; destroying a thread that was not joined would also end the program.
    writer.join();
    EXPECT_EQ (mixed, 0);
}
} // namespace
} // namespace TAV_FILE_ID
