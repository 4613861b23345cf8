/*
 * Reads and writes an adapter's block of "key:value" lines in a setup stream, and keeps a copy of
 * the adapter's state with which a read can be undone. Reading takes one line at a time up to the
 * end line and looks each key up in a table whose entry changes the adapter at once, so a block
 * that breaks off has already changed it. A caller that wants to go back must therefore take
 * setupBlockState before readSetupRecord and hand it to restoreSetupBlockState afterwards. Writing
 * puts out a fixed list of lines that is shorter than the table: connector, output trim and user
 * EQ keys are read here but not written.
 */
#include "Adapter.h"

#include "devices/DeviceRecord.h"
#include "platform/TextDecoding.h"

#include <utility>


namespace
{
// The adapter block's separator line is as long as a node block's.
const char* const kAdapterHyphenLine = "------------------------------------------------";
// The reader compares the text before the colon with devicerecord::kDataEndKey, so the two must
// stay the same word or a written block is never seen to end.
const char* const kDataEndLine = "Data_End: ";

// Replaces the record whole with a changed copy.
template <class Record, class Change>
void update (GuardedRecord<Record>& record, Change change)
{
    // Starting from the record as it stands keeps what earlier keys of the block set: "ainTrim"
    // after "adjA" changes one field and leaves the other.
    Record copy = record.get();
    change (copy);
    record.set (copy);
}

double number (const juce::String& value)
{
    return devicerecord::parseDotDouble (value);
}

// Any integer but 0 counts as on, so "2" and "-1" both give true. "HPUserEQEnabled" does not come
// through here but through parseFlag.
bool integerFlag (const juce::String& value)
{
    return devicerecord::parseInteger (value) != 0;
}

// One key of the block and what it sets.
struct BlockKey
{
    const char* key;
    // A plain function pointer, so the table's lambdas can capture nothing: whatever an entry
    // needs must come from the adapter or the value text.
    void (*apply) (Adapter&, const juce::String&);
};

// Keys must match exactly, case included. A field that gets a key here also belongs in
// setupBlockState and restoreSetupBlockState, otherwise undoing a read leaves the value from the
// block in place.
const BlockKey kBlockKeys[] = {
    { "Model", [] (Adapter& a, const juce::String& v) { a.model.set (v); } },
    { "Serial", [] (Adapter& a, const juce::String& v) { a.serialNumber = devicerecord::parseInteger (v); } },
    { "Name", [] (Adapter& a, const juce::String& v) { a.name.set (v); } },
    { "Uniq_ID", [] (Adapter& a, const juce::String& v) { a.uniqueId = v; } },
    { "Barcode", [] (Adapter& a, const juce::String& v) { a.barcode.set (v); } },
    { "Type", [] (Adapter& a, const juce::String& v) { a.type.set (v); } },
    { "Hardware_Version", [] (Adapter& a, const juce::String& v) { a.hardwareVersion.set (v); } },
    { "DSP_Sw_Version", [] (Adapter& a, const juce::String& v) { a.dspSwVersion.set (v); } },
    { "Micro_Sw_Version", [] (Adapter& a, const juce::String& v) { a.microSwVersion.set (v); } },
    { "MicrophoneSerial", [] (Adapter& a, const juce::String& v) { a.microphoneSerial.set (v); } },
    { "MicrophoneSensitivity", [] (Adapter& a, const juce::String& v) { a.setMicrophoneSensitivity (number (v)); } },
    { "MicrophoneSensitivityCorrection",
      [] (Adapter& a, const juce::String& v) { a.setMicrophoneSensitivityCorrection (number (v)); } },

    // Files in use spell the output key "ConnectoOut"; "ConnectorOut" is not read here.
    { "ConnectorIn", [] (Adapter& a, const juce::String& v) { update (a.conn, [&] (auto& r) { r.in = v; }); } },
    { "ConnectoOut", [] (Adapter& a, const juce::String& v) { update (a.conn, [&] (auto& r) { r.out = v; }); } },
    { "in24dBu", [] (Adapter& a, const juce::String& v) { update (a.conn, [&] (auto& r) { r.in24dBu = integerFlag (v); }); } },
    { "adjA", [] (Adapter& a, const juce::String& v) { update (a.conn, [&] (auto& r) { r.adjA = integerFlag (v); }); } },
    { "adjD", [] (Adapter& a, const juce::String& v) { update (a.conn, [&] (auto& r) { r.adjD = integerFlag (v); }); } },
    { "ainTrim", [] (Adapter& a, const juce::String& v) { update (a.conn, [&] (auto& r) { r.ainTrim = number (v); }); } },
    { "dinTrim", [] (Adapter& a, const juce::String& v) { update (a.conn, [&] (auto& r) { r.dinTrim = number (v); }); } },
    { "usbTrim", [] (Adapter& a, const juce::String& v) { update (a.conn, [&] (auto& r) { r.usbTrim = number (v); }); } },

    { "aoutTrim", [] (Adapter& a, const juce::String& v) { update (a.aout, [&] (auto& r) { r.trim = number (v); }); } },
    { "aoutLGain", [] (Adapter& a, const juce::String& v) { update (a.aout, [&] (auto& r) { r.lGain = number (v); }); } },
    { "aoutRGain", [] (Adapter& a, const juce::String& v) { update (a.aout, [&] (auto& r) { r.rGain = number (v); }); } },
    { "doutTrim", [] (Adapter& a, const juce::String& v) { update (a.dout, [&] (auto& r) { r.trim = number (v); }); } },
    { "doutLGain", [] (Adapter& a, const juce::String& v) { update (a.dout, [&] (auto& r) { r.lGain = number (v); }); } },
    { "doutRGain", [] (Adapter& a, const juce::String& v) { update (a.dout, [&] (auto& r) { r.rGain = number (v); }); } },
    { "hpoutTrim", [] (Adapter& a, const juce::String& v) { update (a.hp, [&] (auto& r) { r.trim = number (v); }); } },
    { "hpoutLGain", [] (Adapter& a, const juce::String& v) { update (a.hp, [&] (auto& r) { r.lGain = number (v); }); } },
    { "hpoutRGain", [] (Adapter& a, const juce::String& v) { update (a.hp, [&] (auto& r) { r.rGain = number (v); }); } },

    { "HPUserEQEnabled",
      [] (Adapter& a, const juce::String& v) { update (a.ueq, [&] (auto& r) { r.enabled = devicerecord::parseFlag (v); }); } },
    { "HPUserEQFreq1", [] (Adapter& a, const juce::String& v) { update (a.ueq, [&] (auto& r) { r.channel.bands[0].fc = number (v); }); } },
    { "HPUserEQGain1", [] (Adapter& a, const juce::String& v) { update (a.ueq, [&] (auto& r) { r.channel.bands[0].g = number (v); }); } },
    { "HPUserEQQ1", [] (Adapter& a, const juce::String& v) { update (a.ueq, [&] (auto& r) { r.channel.bands[0].q = number (v); }); } },
    { "HPUserEQFreq2", [] (Adapter& a, const juce::String& v) { update (a.ueq, [&] (auto& r) { r.channel.bands[1].fc = number (v); }); } },
    { "HPUserEQGain2", [] (Adapter& a, const juce::String& v) { update (a.ueq, [&] (auto& r) { r.channel.bands[1].g = number (v); }); } },
    { "HPUserEQQ2", [] (Adapter& a, const juce::String& v) { update (a.ueq, [&] (auto& r) { r.channel.bands[1].q = number (v); }); } },
    // The tilt: half of it on each slope band.
    { "HPUserEQSlope",
      [] (Adapter& a, const juce::String& v) {
          // A slope of 3 stores 1.5 in both bands[2] and bands[3]; their other values stay as they
          // were.
          update (a.ueq, [&] (auto& r) { r.channel.bands[2].g = r.channel.bands[3].g = number (v) / 2.0; });
      } },

    { "XPos", [] (Adapter& a, const juce::String& v) { a.xPos = devicerecord::parseInteger (v); } },
    { "YPos", [] (Adapter& a, const juce::String& v) { a.yPos = devicerecord::parseInteger (v); } },
    { "ZPos", [] (Adapter& a, const juce::String& v) { a.zPos = devicerecord::parseInteger (v); } },
};

// Null for a key the table does not hold, which readSetupRecord takes as "skip this line". The
// pointer goes into the static table and stays valid.
const BlockKey* findBlockKey (const juce::String& key)
{
    for (const auto& entry : kBlockKeys)
        if (key == entry.key)
            return &entry;
    return nullptr;
}
} // namespace

void Adapter::writeSetupLine (juce::OutputStream& out, const juce::String& key, const juce::String& value)
{
    // A refused line is not reported here: the setup writer checks its stream once at the end.
    (void) devicerecord::writeLine (out, key, value);
}

// False means that the stream did not move, not that the line was useless: a blank line or one
// without a colon still returns true, so the caller reads on.
bool Adapter::readSetupLine (juce::InputStream& in, juce::String& key, juce::String& value)
{
    // A line without a colon, such as the hyphen separator, leaves both as one space. No table key
    // and no trimmed key text equals that, so such a line changes nothing.
    key = " ";
    value = " ";
    const juce::int64 start = in.getPosition();
    const juce::String line = platform::readExternalLine (in).trim();
    // Only the first colon splits: "Name:A:B" gives the key "Name" and the value "A:B".
    const int colon = line.indexOfChar (':');
    if (colon >= 0)
    {
        // Tabs go from anywhere in the key, but a space before the colon stays: "Name :x" gives
        // "Name ", which matches no entry.
        key = line.substring (0, colon).removeCharacters ("\t");
        // The rest after the first colon is every further piece joined again with colons.
        value = line.substring (colon + 1).trim();
    }
    return in.getPosition() != start;
}

// The result is true even if the stream refused a line, so it says nothing about whether the block
// was written.
bool Adapter::writeSetupRecord (juce::OutputStream& out)
{
    using namespace devicerecord;
    // The order here is the order in the file. The end line has to follow every key, because the
    // reader stops there and would leave later ones unread. The blank line after it is not
    // consumed by readSetupRecordLines and stays for whoever reads the stream next.
    const std::pair<juce::String, juce::String> lines[] = {
        { "Model:", model.get() },
        { kAdapterHyphenLine, {} },
        { "Type:", type.get() },
        { "Name:", name.get() },
        { "Barcode:", barcode.get() },
        { "Hardware_Version:", hardwareVersion.get() },
        { "DSP_Sw_Version:", dspSwVersion.get() },
        { "Micro_Sw_Version:", microSwVersion.get() },
        { "MicrophoneSerial:", microphoneSerial.get() },
        { "MicrophoneSensitivity:", formatDecimal (microphoneSensitivity()) },
        { "MicrophoneSensitivityCorrection:", formatDecimal (microphoneSensitivityCorrection()) },
        { "XPos:", formatInteger (xPos) },
        { "YPos:", formatInteger (yPos) },
        { "ZPos:", formatInteger (zPos) },
        { kDataEndLine, {} },
        { " ", {} },
    };
    for (const auto& [key, value] : lines)
        writeSetupLine (out, key, value);
    return true;
}

// Hands each line before the end line to `take`, in file order, including blank and separator
// lines with their one-space key. An empty `take` just moves the stream past the block. False
// means the stream ran out or stalled before the end line came.
bool Adapter::readSetupRecordLines (juce::InputStream& in, const std::function<void (const juce::String&, const juce::String&)>& take)
{
    juce::String key, value;
    while (! in.isExhausted())
    {
        // A stream that stops giving bytes before its end would otherwise be read for ever.
        if (! readSetupLine (in, key, value))
            break;
        // Tested before `take` is called, so the end line is never handed on as a key.
        if (key == devicerecord::kDataEndKey)
            return true;
        if (take)
            take (key, value);
    }
    return false;
}

// Keys missing from the block leave their fields as they were, unknown keys are skipped, and of a
// repeated key the last one stands.
bool Adapter::readSetupRecord (juce::InputStream& in)
{
    const bool ended = readSetupRecordLines (in, [this] (const juce::String& key, const juce::String& value) {
        if (const BlockKey* entry = findBlockKey (key))
            entry->apply (*this, value);
    });

    // Done after the last line so that it wins wherever "ZPos" stood: a block with -1, -1 and 0
    // ends with zPos at 1. It also applies when the block broke off.
    if (xPos == -1 && yPos == -1)
        zPos = 1;
    return ended;
}

// Covers every field the key table can change, and the volume record besides.
Adapter::SetupBlockState Adapter::setupBlockState() const
{
    SetupBlockState state;
    state.model = model.get();
    state.name = name.get();
    state.uniqueId = uniqueId;
    state.barcode = barcode.get();
    state.type = type.get();
    state.hardwareVersion = hardwareVersion.get();
    state.dspSwVersion = dspSwVersion.get();
    state.microSwVersion = microSwVersion.get();
    state.microphoneSerial = microphoneSerial.get();
    state.serialNumber = serialNumber;
    state.microphoneSensitivity = microphoneSensitivity();
    state.microphoneSensitivityCorrection = microphoneSensitivityCorrection();
    state.xPos = xPos;
    state.yPos = yPos;
    state.zPos = zPos;
    state.conn = conn.get();
    state.vol = vol.get();
    state.hp = hp.get();
    state.aout = aout.get();
    state.dout = dout.get();
    state.ueq = ueq.get();
    return state;
}

// Undoes a read with the state taken before it. Plain records are simply set, while volume and
// connectors go through their setters, so the volume may also be sent to the controller.
void Adapter::restoreSetupBlockState (const SetupBlockState& state)
{
    model.set (state.model);
    name.set (state.name);
    uniqueId = state.uniqueId;
    barcode.set (state.barcode);
    type.set (state.type);
    hardwareVersion.set (state.hardwareVersion);
    dspSwVersion.set (state.dspSwVersion);
    microSwVersion.set (state.microSwVersion);
    microphoneSerial.set (state.microphoneSerial);
    serialNumber = state.serialNumber;
    setMicrophoneSensitivity (state.microphoneSensitivity);
    setMicrophoneSensitivityCorrection (state.microphoneSensitivityCorrection);
    // Directly: the position kept may be one setPosition refuses (a block may say "XPos:-5").
    xPos = state.xPos;
    yPos = state.yPos;
    zPos = state.zPos;
    hp.set (state.hp);
    aout.set (state.aout);
    dout.set (state.dout);
    ueq.set (state.ueq);
    // Put back whole: the copy was taken before the read, whose changes it undoes.
    auto volume = state.vol;
    // setVolume lets a field stored since the caller's copy keep its stored value. This mark makes
    // the old copy count in full, where its own earlier stamp could lose to newer stores.
    volume.takenAt = Z120VolumeSettings::kWhole;
    // Not forced: the message carries the fields that differ from the record, plus "ref", and goes
    // out only if generation() reports a reference controller.
    setVolume (volume, false);
    setConnectors (state.conn, false);
}
