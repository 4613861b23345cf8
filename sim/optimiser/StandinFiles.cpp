#include "StandinFiles.h"

#include <charconv>
#include <cstdio>
#include <thread>

namespace optimiser
{
namespace signal = sim::measurementsignal;

namespace
{
// Must not fall below kMaxNotches, or fitted notches would be left out of the filter text.
constexpr int kFilterTextNotches = 6;

// The texts are built with LF; the line ending given here turns each into CR LF in the file.
bool writeText (const juce::File& file, const juce::String& text)
{
    return file.replaceWithText (text, false, false, "\r\n");
}
} // namespace

std::string formatNumber (double value)
{
    char buffer[64];
    // Six significant digits: 1234567 comes out as "1.23457e+06", which fits the buffer with room
    // to spare.
    const auto result = std::to_chars (buffer, buffer + sizeof (buffer), value, std::chars_format::general, 6);
    return std::string (buffer, result.ptr);
}

void writeError (const juce::File& folder, const juce::String& message)
{
    (void) writeText (folder.getChildFile ("error.txt"), message.replaceCharacters ("\r\n", "  ") + "\n");
}

bool writeFilterText (const juce::File& folder, const juce::String& serial, const juce::String& model,
                      int arrivalSamples, double levelDb, const std::vector<Notch>& notches)
{
    juce::String text;
    const auto line = [&text] (const juce::String& key, const std::string& value) { text << "[" << key << "] " << value << "\n"; };
    line ("Model", model.toStdString());
    line ("Time_of_Flight_s", formatNumber (arrivalSamples / double (signal::kSampleRate)));
    line ("Level_dB", formatNumber (levelDb));
    for (int n = 1; n <= kFilterTextNotches; ++n)
    {
        // The text has a fixed number of slots; those past the fitted notches get the default
        // Notch, whose 0 dB gain changes nothing.
        const Notch notch = (size_t) n <= notches.size() ? notches[(size_t) n - 1] : Notch {};
        line ("Notch_" + juce::String (n) + "_Frequency_Hz", formatNumber (notch.frequencyHz));
        line ("Notch_" + juce::String (n) + "_Gain_dB", formatNumber (notch.gainDb));
        line ("Notch_" + juce::String (n) + "_Q", formatNumber (notch.q));
    }
    for (int n = 1; n <= 4; ++n)
        line ("Shelf_" + juce::String (n) + "_Frequency_Hz", formatNumber (n <= 2 ? 10000.0 : 100.0));
    for (int n = 1; n <= 4; ++n)
        line ("Shelf_" + juce::String (n) + "_Gain_dB", formatNumber (0.0));
    line ("Shelf_Offset_dB", formatNumber (0.0));
    return writeText (folder.getChildFile (serial + ".txt"), text);
}

bool writeCurve (const juce::File& file, const juce::String& serial, const ToneLevels& response, double reference,
                 const std::vector<Notch>& notches)
{
    juce::String text = serial + ".ttd\n";
    for (int k = 0; k < signal::kToneCount; ++k)
    {
        const double f = signal::toneFrequency (k);
        const double measured = response[(size_t) k] - reference;
        // Cuts have negative gain, so the sum is added: a tone 5 dB over the reference with
        // filters of -5 dB ends at 0.
        const double filters = notchSumDb (notches, f);
        text << formatNumber (f) << "\t" << formatNumber (measured) << "\t" << formatNumber (filters) << "\t"
             << formatNumber (measured + filters) << "\n";
    }
    return writeText (file, text);
}

Switches readSwitches (const juce::File& folder)
{
    // A missing "standin.cfg" loads as empty text and leaves the defaults. A line without "=" is
    // all key with an empty value, so "exit" alone means exit code 0. Unknown keys are passed
    // over.
    Switches switches;
    juce::StringArray lines;
    lines.addLines (folder.getChildFile ("standin.cfg").loadFileAsString());
    for (const auto& line : lines)
    {
        const auto key = line.upToFirstOccurrenceOf ("=", false, false).trim();
        const auto value = line.fromFirstOccurrenceOf ("=", false, false);
        if (key == "fail")
        {
            switches.fail = true;
            switches.failText = value;
        }
        else if (key == "exit")
        {
            switches.exit = true;
            switches.exitCode = value.getIntValue();
        }
        else if (key == "step")
            switches.step = value.trim() == "1";
        else if (key == "flood")
            switches.flood = std::max<int64_t> (0, value.getLargeIntValue());
        else if (key == "crashAfter")
            switches.crashAfter = std::max (0, value.getIntValue());
    }
    return switches;
}

void flood (int64_t bytes)
{
    std::string block (4096, 'x');
    // The last block is cut to what is left: 5000 bytes go out as 4096 and 904.
    for (int64_t left = bytes; left > 0; left -= (int64_t) block.size())
        std::fwrite (block.data(), 1, (size_t) std::min<int64_t> (left, (int64_t) block.size()), stdout);
    std::fflush (stdout);
}

// Deleting the file makes the next wait need a new one; left in place, it would let all later
// steps through at once.
void waitForNextStep (const juce::File& folder)
{
    const auto next = folder.getChildFile ("standin.next");
    // A test drives the steps; an hour without one means it went away.
    for (int i = 0; i < 72000 && ! next.existsAsFile(); ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
    (void) next.deleteFile();
}
int applyStartSwitches (const juce::File& folder, const Switches& switches)
{
    // Comes before both exits, so a run can flood its output and still exit or fail.
    flood (switches.flood);
    if (switches.exit)
        return switches.exitCode;
    if (switches.fail)
    {
        writeError (folder, switches.failText);
        return kExitFailed;
    }
    return -1;
}

int failed (const juce::File& folder, const juce::String& message)
{
    writeError (folder, message);
    return kExitFailed;
}
} // namespace optimiser
