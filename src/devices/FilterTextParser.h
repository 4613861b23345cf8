#pragma once

#include <juce_core/juce_core.h>

// The filter text a local room-calibration run leaves per device: one bracketed key and its
// value per line, e.g. "[Level_dB] -2.5".
namespace filtertext
{
// Splits one line at every "]". A space opens a quoted stretch and the next space closes it;
// a "]" inside such a stretch does not split, so keys hold no spaces. With two or more tokens
// the key is the first token without TABs followed by "]", and the value the remaining tokens
// joined with ":" without leading white space. Otherwise the key is " " and the value empty.
void splitLine (const juce::String& line, juce::String& key, juce::String& value);

// Reads one line (ended by LF, CR, CR LF or a NUL byte, leading white space dropped), decodes
// it as outside text and splits it.
void readLine (juce::InputStream& in, juce::String& key, juce::String& value);

// The complete set of keys any model reads. Keys compare exactly, brackets included.
enum class Key
{
    Unknown,
    Model,              // "[Model]"
    TimeOfFlightS,      // "[Time_of_Flight_s]"
    LevelDb,            // "[Level_dB]"
    ShelfOffsetDb,      // "[Shelf_Offset_dB]"
    BassRollOff,        // "[Bass_Roll_Off]"
    ShelfFrequencyHz,   // "[Shelf_n_Frequency_Hz]", n = 1..kShelfKeyCount
    ShelfGainDb,        // "[Shelf_n_Gain_dB]"
    NotchFrequencyHz,   // "[Notch_n_Frequency_Hz]", n = 1..kNotchKeyCount
    NotchGainDb,        // "[Notch_n_Gain_dB]"
    NotchQ,             // "[Notch_n_Q]"
};

constexpr int kShelfKeyCount = 4;   // shelves 1, 2: first and second high shelf; 3, 4: low shelves
constexpr int kNotchKeyCount = 12;

struct KeyInfo
{
    Key key = Key::Unknown;
    int number = 0;     // shelf or notch number n (1-based) of numbered keys, else 0
};

// Which key the text is; numbered keys only within their ranges and written without leading
// zeros ("[Notch_07_Q]" and "[Notch_13_Q]" are unknown).
KeyInfo classifyKey (const juce::String& key);
} // namespace filtertext
