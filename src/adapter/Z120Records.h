#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <mutex>

// The reference controller's settings, one plain value record per section of its JSON
// protocol. The field names are those of the JSON keys where a key exists.

// One EQ band. Created without values it is in the "default state" below; the records that
// hold channels initialise some bands as channel bands instead (channelBand).
struct Z120Filter
{
    int x = 0;                       // band number within its channel
    juce::String owner { "DEVICE" }; // always "DEVICE" in this program
    juce::String type { "NOTCH" };   // "NOTCH" (peaking) or "SLOPE" (the user EQ's tilt bands)
    double fc = 100.0;               // Hz
    double g = 0.0;                  // dB
    double q = 1.0;
    // Travel with the band; no message, file or setup block reads or writes them.
    std::array<double, 5> coefficients { 1.0, 0.0, 0.0, 0.0, 0.0 };

    // A band as a channel initialises it: its position as band number, 20 Hz.
    static Z120Filter channelBand (int position);
};

// The EQ of one channel: eight bands, positions 0 to 7.
struct Z120ChannelFilters
{
    static constexpr int kBandCount = 8;

    juce::String id;                 // "L", "R" or "M"; set by the holding record
    double gaindb = 0.0;             // dB
    int sr = 48000;                  // Hz
    std::array<Z120Filter, kBandCount> bands {};

    // A channel whose first `channelBands` bands are channel bands; the rest keep the
    // default state.
    static Z120ChannelFilters initialised (const juce::String& id, int channelBands);
};

// "dev"
struct Z120DeviceInfo
{
    juce::String sn { "-" };
    juce::String fwVer;
    juce::String hwVer;
    juce::String power;              // "REBOOT", "DOWN" or empty (no request)
};

// "group"
struct Z120GroupSettings
{
    int active = 0;                  // 1-based number of the active group preset; 0 none
    std::array<juce::String, 4> name {};
};

// "mic"
struct Z120MicrophoneSettings
{
    juce::String sn;
    double gaindb = 0.0;
    std::array<Z120Filter, 6> filt {};
};

// "hp"
struct Z120HeadphoneSettings
{
    juce::String sn;                 // headphone serial number followed by its variant tag
    double spl1vrms = 103.7;         // dB SPL at 1 V rms
    bool eqbp = true;
    double trim = 0.0;
    double lGain = 0.0;
    double rGain = 0.0;
    bool lMute = false;
    bool rMute = false;
    // Bands 0 to 6 are channel bands, band 7 keeps the default state.
    Z120ChannelFilters left = Z120ChannelFilters::initialised ("L", 7);
    Z120ChannelFilters right = Z120ChannelFilters::initialised ("R", 7);
};

// "aout" and "dout"
struct Z120OutputSettings
{
    bool eqbp = true;
    double trim = 0.0;
    double lGain = 0.0;
    double rGain = 0.0;
    bool lMute = false;
    bool rMute = false;
    // The level the output gives at the reference point, dB SPL. Held by the program only: no
    // message, file or setup block carries it.
    double referenceSpl = 0.0;
    Z120ChannelFilters left = Z120ChannelFilters::initialised ("L", Z120ChannelFilters::kBandCount);
    Z120ChannelFilters right = Z120ChannelFilters::initialised ("R", Z120ChannelFilters::kBandCount);
};

// "ueq": two peaking bands, two slope bands (the tilt); bands 4 to 7 are not used.
struct Z120UserEq
{
    bool enabled = false;
    Z120ChannelFilters channel = defaultChannel();

    static Z120ChannelFilters defaultChannel();
};

// "vol"
struct Z120VolumeSettings
{
    double level = -60.0;
    double max = 0.0;
    double ref = 0.0;
    double start = -60.0;
    bool mute = false;
    bool dim = false;
    double presetLevel = -50.0;
    bool presetState = false;

    // Where this value came from: the volume record's store count when it was copied out of it
    // (Adapter::volumeSettings), or kWhole for a value made otherwise or meant whole (a state put
    // back). A set leaves each field stored since the copy as it is stored: the copy's is older.
    static constexpr uint64_t kWhole = UINT64_MAX;
    uint64_t takenAt = kWhole;
};

// "audio"
struct Z120AudioSettings
{
    juce::String mode { "NORMAL" };  // "NORMAL", "MONO", "DIFF" or "INV"
    bool bmEnabled = false;
    bool bmState = false;
    bool tid = false;
};

// "conn"
struct Z120ConnectorSettings
{
    juce::String in { "USB_AUDIO" }; // "USB_AUDIO", "ANALOG" or "DIGITAL"
    juce::String out { "HEADPHONE" };// "HEADPHONE", "ANALOG" or "DIGITAL" ("NONE" in a group preset)
    bool in24dBu = true;
    bool adjA = true;
    bool adjD = true;
    double ainTrim = 0.0;
    double dinTrim = 0.0;
    double usbTrim = 0.0;
};

// "mon"
struct Z120MonitorValues
{
    double inPeakLeft = -100.0;
    double inPeakRight = -100.0;
    double outPeakLeft = -100.0;
    double outPeakRight = -100.0;
    double micRms = -100.0;
    double micPeak = -100.0;
    double dose = 0.0;
    double cpu = 0.0;
    bool inClip = false;
    bool outClip = false;
    bool micPlugged = false;
    double outSplRms = 0.0;
    juce::String power;              // "UP", "DOWN" or empty
};

// "ui"
struct Z120UiSettings
{
    int ledBr = 100;                 // percent
    int screenSaverT = 30;           // seconds
    bool ledSync = false;
};

// "dose"
struct Z120DoseSettings
{
    double dose = 0.0;
    juce::String stand { "MODE1" };
    juce::String weight { "A" };
};

// The one mutex of every settings record, in the adapter and in the group presets. Records
// are written and copied on the controller thread and on the message thread; a copy that
// overlapped a store would read texts while they are replaced. A leaf lock: nothing is called
// while it is held.
std::mutex& settingsRecordsMutex();

// A record that is only read and replaced whole, under the records mutex.
template <class Record>
class GuardedRecord
{
public:
    GuardedRecord() = default;
    explicit GuardedRecord (Record initial) : value (std::move (initial)) {}
    GuardedRecord (const GuardedRecord&) = delete;
    GuardedRecord& operator= (const GuardedRecord&) = delete;

    Record get() const
    {
        std::lock_guard<std::mutex> lock (settingsRecordsMutex());
        return value;
    }

    void set (const Record& record)
    {
        Record copy (record);   // the old value is released after the lock
        std::lock_guard<std::mutex> lock (settingsRecordsMutex());
        std::swap (value, copy);
        ++stores;
    }

    // Changes fields of the stored record in one step, so that a store on another thread
    // between a copy and its store cannot be lost. `change` only assigns fields: it runs
    // under the records mutex.
    template <class Change>
    void update (Change&& change)
    {
        std::lock_guard<std::mutex> lock (settingsRecordsMutex());
        change (value);
        ++stores;
    }

    // How often the record was stored: a reply read while this changed may predate a store.
    uint64_t storeCount() const
    {
        std::lock_guard<std::mutex> lock (settingsRecordsMutex());
        return stores;
    }

private:
    Record value;
    uint64_t stores = 0;
};
