/*
 * Builds the text of a flat microphone correction file in memory and saves it. The header lines
 * and one row per tabled frequency are joined with CRLF line ends, and the writer stores exactly
 * the bytes the text function returns.
 */
#include "SimMicrophoneFiles.h"

#include <cmath>

namespace sim
{
namespace
{
juce::String frequencyText (double frequency)
{
    // Whole numbers print without a decimal point, others with one decimal: 1000.0 gives "1000"
    // and 31.5 gives "31.5".
    return std::floor (frequency) == frequency ? juce::String ((int) frequency) : juce::String (frequency, 1);
}
} // namespace

juce::Array<double> correctionFrequencies()
{
    return { 20.0,   25.0,   31.5,   40.0,   50.0,   63.0,   80.0,    100.0,   125.0,   160.0,   200.0,
             250.0,  315.0,  400.0,  500.0,  630.0,  800.0,  1000.0,  1250.0,  1600.0,  2000.0,  2500.0,
             3150.0, 4000.0, 5000.0, 6300.0, 8000.0, 10000.0, 12500.0, 16000.0, 20000.0 };
}

std::string flatMicrophoneCorrectionText (const juce::String& serial)
{
    const juce::StringArray header { "Simulated measurement microphone",
                                     "Serial number: " + serial,
                                     "Made by the simulator for the simulated network",
                                     "Sensitivity: flat",
                                     "Reference frequency: 1000 Hz",
                                     "Rows: third octaves from 20 Hz to 20 kHz",
                                     "Fields: frequency (Hz), three unused fields, correction (dB)",
                                     "Fields are separated by single blanks",
                                     "Every correction is 0 dB",
                                     "*" };
    // The join puts line ends only between the lines, so the closing "*" needs its own before the
    // first row follows.
    juce::String text = header.joinIntoString ("\r\n") + "\r\n";
    for (const double frequency : correctionFrequencies())
        text << frequencyText (frequency) << " 0 0 0 0\r\n";
    return text.toStdString();
}

bool writeFlatMicrophoneCorrection (const juce::File& file, const juce::String& serial)
{
    const std::string text = flatMicrophoneCorrectionText (serial);
    // A directory that already exists counts as success; when it cannot be made, the write is not
    // tried.
    return file.getParentDirectory().createDirectory().wasOk() && file.replaceWithData (text.data(), text.size());
}
} // namespace sim
