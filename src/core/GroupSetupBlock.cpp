/*
 * Writes a group preset as lines of keys and values and reads it back. One table from
 * blockFields() serves both directions: writeSetupRecord() walks it in order, while
 * readSetupRecord() looks up each key it meets, so plain keys may arrive in another order. Shelves
 * and members span several lines and have readers of their own. Values go into the group as their
 * lines are read, so a block that breaks off leaves the group partly changed, and the caller has
 * to heed the result.
 */
#include "GroupRecord.h"

#include "SetupDocumentText.h"
#include "devices/DeviceRecord.h"
#include "devices/ModelFactory.h"
#include "devices/UnKnowDevice.h"
#include "platform/SafeName.h"

#include <charconv>
#include <cmath>

namespace
{
using setupdocument::decimal;
using setupdocument::flag;
using setupdocument::integer;

// Written on the shelf's key line; reading goes by the key alone and ignores this value.
const char* const kShelfOn = "1";

// printf's "%.1f" in the "C" locale; a value that is not finite as 0.
juce::String oneDecimal (double value)
{
    // Otherwise the text would be "nan" or "inf", which is no number with one decimal.
    if (! std::isfinite (value))
        value = 0.0;
    // The largest finite double has 309 digits before the point, so with sign, point and one
    // decimal it takes 312 characters and the conversion cannot run out of room.
    char buffer[400];
    const auto result = std::to_chars (buffer, buffer + sizeof (buffer), value, std::chars_format::fixed, 1);
    // to_chars writes no terminating zero, so the length must come from the returned pointer: 2.0
    // gives "2.0", three characters.
    return juce::String (buffer, (size_t) (result.ptr - buffer));
}

double dotDouble (const juce::String& value)
{
    return devicerecord::parseDotDouble (value);
}

// On for every integer but 0, so "2" reads as true just as "1" does.
bool numberFlag (const juce::String& value)
{
    return devicerecord::parseInteger (value) != 0;
}

// Changes one field of a controller record: the other fields are written back as they stood when
// the copy was taken.
template <class Record, class Change>
void update (GuardedRecord<Record>& record, Change change)
{
    Record copy = record.get();
    change (copy);
    record.set (copy);
}

} // namespace

bool GroupRecord::writeLine (juce::OutputStream& out, const juce::String& key, const juce::String& value)
{
    return devicerecord::writeLine (out, key, value);
}

// The key comes back without its colon, which the comparisons with "Class" and "Group_End" below
// rely on. False is taken by the callers as the end of the stream.
bool GroupRecord::readLine (juce::InputStream& in, juce::String& key, juce::String& value)
{
    return devicerecord::readLineIfAny (in, key, value);
}

// The block's keys in written order, but for the shelves and the members, which stand where
// their markers stand. "hpoutTrim:" is written twice.
std::vector<GroupRecord::BlockField> GroupRecord::blockFields()
{
    using namespace devicerecord;
    // These setters hold references to the group's own fields, so the table must not outlive the
    // group it was built from.
    auto text = [] (juce::String& field) { return [&field] (const juce::String& v) { field = v; }; };
    auto textFlag = [] (bool& field) { return [&field] (const juce::String& v) { field = parseFlag (v); }; };
    auto whole = [] (int& field) { return [&field] (const juce::String& v) { field = parseInteger (v); }; };
    auto single = [] (float& field) { return [&field] (const juce::String& v) { field = parseNumber (v); }; };

    // Fields of the controller records, each record replaced whole.
    auto connectorText = [this] (juce::String Z120ConnectorSettings::*f) {
        // The member pointer picks the field, so one setter serves several keys. Each line read
        // replaces the record once.
        return [this, f] (const juce::String& v) { update (connector, [&] (auto& r) { r.*f = v; }); };
    };
    auto connectorFlag = [this] (bool Z120ConnectorSettings::*f) {
        return [this, f] (const juce::String& v) { update (connector, [&] (auto& r) { r.*f = numberFlag (v); }); };
    };
    auto connectorTrim = [this] (double Z120ConnectorSettings::*f) {
        return [this, f] (const juce::String& v) { update (connector, [&] (auto& r) { r.*f = dotDouble (v); }); };
    };
    auto outputLevel = [] (GuardedRecord<Z120OutputSettings>& record, double Z120OutputSettings::*f) {
        // The record is captured by reference, which lets the analog and the digital output share
        // this setter; both are members of the group and live as long as it does.
        return [&record, f] (const juce::String& v) { update (record, [&] (auto& r) { r.*f = dotDouble (v); }); };
    };
    auto headphoneLevel = [this] (double Z120HeadphoneSettings::*f) {
        return [this, f] (const juce::String& v) { update (headphone, [&] (auto& r) { r.*f = dotDouble (v); }); };
    };
    auto userEqBand = [this] (int band, double Z120Filter::*f) {
        return [this, band, f] (const juce::String& v) {
            // The band index counts from 0, so "HPUserEQFreq1:" goes to band 0. Frequency, gain
            // and Q arrive on separate lines, and in between the record holds a mix of new and old
            // values.
            update (userEq, [&] (auto& r) { r.channel.bands[(size_t) band].*f = dotDouble (v); });
        };
    };

    // Snapshots for the writers of the controller keys. The group's own values are instead fetched
    // when a writer runs, so a table kept across a change would write old controller values beside
    // new group values; build a new one for each write.
    const Z120ConnectorSettings conn = connector.get();
    const Z120OutputSettings aout = analogOut.get();
    const Z120OutputSettings dout = digitalOut.get();
    const Z120HeadphoneSettings hp = headphone.get();
    const Z120UserEq ueq = userEq.get();
    const Z120UiSettings uiSettings = ui.get();
    // This refers to a local, but the writers below capture it by value and so own a copy of the
    // bands. Capturing it by reference would leave them dangling once the table is returned.
    const auto& bands = ueq.channel.bands;

    // A row without a reader is written but passed over on reading. The two shelf rows have no
    // writer either and only mark a place: writeSetupRecord() must catch their keys first, since
    // calling an empty std::function throws.
    return {
        { "Group_Name:", [this] { return groupName; },
          [this] (const juce::String& v) {
              setName (v);
              // Kept so that the document opens; folder operations never use such a name.
              if (! platform::isSafeFileName (groupName.toStdString()))
                  juce::Logger::writeToLog ("\tGroup name is not a safe folder name; its folder is not used: " + groupName);
          } },
        { devicerecord::kHyphenLine, [] { return juce::String(); }, {} },
        { "Group_Calibrated:", [this] { return calibrationText; }, text (calibrationText) },
        { "Calibration_Description:", [this] { return description; }, text (description) },
        { "FitOra_Cloud:", [this] { return flag (cloudCalibration); }, textFlag (cloudCalibration) },
        { "Session_ID:", [this] { return sessionId; }, text (sessionId) },
        { "ReferenceLevelActive:", [this] { return flag (referenceLevelActive); }, textFlag (referenceLevelActive) },
        { "Loudness_Signal_Level:", [this] { return integer (loudnessSignalLevel); }, whole (loudnessSignalLevel) },
        { "Loudness_Target_Level:", [this] { return integer (loudnessTargetLevel); }, whole (loudnessTargetLevel) },
        { "Loudness_Calibrated_Level:", [this] { return decimal (loudnessCalibratedLevel); }, single (loudnessCalibratedLevel) },
        { "VolumePreset1:", [this] { return decimal (volumePreset1); }, single (volumePreset1) },
        { "VolumePreset2:", [this] { return decimal (volumePreset2); }, single (volumePreset2) },
        { "SubwooferBypass:", [this] { return flag (subwooferBypass); }, textFlag (subwooferBypass) },
        { "Video_Delay:", [this] { return integer (videoDelay); }, whole (videoDelay) },
        { "Group_Sensitivity:", [this] { return oneDecimal (groupSensitivity); },
          [this] (const juce::String& v) { groupSensitivity = (float) parseDotDecimal (v); } },
        { "Group_Microphone_Serial:", [this] { return microphoneSerialText; }, text (microphoneSerialText) },
        { "Group_Crossover:", [this] { return integer (crossover); }, whole (crossover) },
        { "Group_Crossover_GlobalMode:", [this] { return flag (crossoverGlobalMode); }, textFlag (crossoverGlobalMode) },
        { "Group_BE_XOMin:", [this] { return integer (bassExtensionXoMin); }, whole (bassExtensionXoMin) },
        { "Group_BE_XOMax:", [this] { return integer (bassExtensionXoMax); }, whole (bassExtensionXoMax) },
        { "Group_BE_Mode:", [this] { return integer (bassExtensionMode); }, whole (bassExtensionMode) },
        { "GroupDelayCompensation:", [this] { return integer (delayCompensation); }, whole (delayCompensation) },
        { "Group_RoomProfile:", [this] { return integer (roomProfile); }, whole (roomProfile) },
        { "Group_RoomProfile_MidRange:", [this] { return integer (roomProfileMidRange); }, whole (roomProfileMidRange) },
        { "Group_RoomProfile_Strength:", [this] { return integer (roomProfileStrength); }, whole (roomProfileStrength) },
        { "Group_LP_Shelve:", {}, {} },
        { "Group_HP_Shelve:", {}, {} },
        { "Group_SymmetricalEQ:", [this] { return integer (symmetricalEq); }, whole (symmetricalEq) },
        { "Group_Audio:", [this] { return integer (groupAudio); }, whole (groupAudio) },
        { "Z120DATA:", [] { return juce::String(); }, {} },
        { "UILedBr:", [uiSettings] { return integer (uiSettings.ledBr); },
          [this] (const juce::String& v) { update (ui, [&] (auto& r) { r.ledBr = parseInteger (v); }); } },
        { "UILedSync:", [uiSettings] { return flag (uiSettings.ledSync); },
          [this] (const juce::String& v) { update (ui, [&] (auto& r) { r.ledSync = numberFlag (v); }); } },
        { "UIScreenSaver:", [uiSettings] { return integer (uiSettings.screenSaverT); },
          [this] (const juce::String& v) { update (ui, [&] (auto& r) { r.screenSaverT = parseInteger (v); }); } },
        { "ConnectorIn:", [conn] { return conn.in; }, connectorText (&Z120ConnectorSettings::in) },
        { "ConnectorOut:", [conn] { return conn.out; }, connectorText (&Z120ConnectorSettings::out) },
        { "in24dBu:", [conn] { return flag (conn.in24dBu); }, connectorFlag (&Z120ConnectorSettings::in24dBu) },
        { "adjA:", [conn] { return flag (conn.adjA); }, connectorFlag (&Z120ConnectorSettings::adjA) },
        { "adjD:", [conn] { return flag (conn.adjD); }, connectorFlag (&Z120ConnectorSettings::adjD) },
        { "ainTrim:", [conn] { return decimal (conn.ainTrim); }, connectorTrim (&Z120ConnectorSettings::ainTrim) },
        { "dinTrim:", [conn] { return decimal (conn.dinTrim); }, connectorTrim (&Z120ConnectorSettings::dinTrim) },
        { "usbTrim:", [conn] { return decimal (conn.usbTrim); }, connectorTrim (&Z120ConnectorSettings::usbTrim) },
        { "aoutTrim:", [aout] { return decimal (aout.trim); }, outputLevel (analogOut, &Z120OutputSettings::trim) },
        { "aoutLGain:", [aout] { return decimal (aout.lGain); }, outputLevel (analogOut, &Z120OutputSettings::lGain) },
        { "aoutRGain:", [aout] { return decimal (aout.rGain); }, outputLevel (analogOut, &Z120OutputSettings::rGain) },
        { "doutTrim:", [dout] { return decimal (dout.trim); }, outputLevel (digitalOut, &Z120OutputSettings::trim) },
        { "doutLGain:", [dout] { return decimal (dout.lGain); }, outputLevel (digitalOut, &Z120OutputSettings::lGain) },
        { "doutRGain:", [dout] { return decimal (dout.rGain); }, outputLevel (digitalOut, &Z120OutputSettings::rGain) },
        { "hpoutSn:", [hp] { return hp.sn; },
          [this] (const juce::String& v) { update (headphone, [&] (auto& r) { r.sn = v; }); } },
        { "hpoutEqBp:", [hp] { return flag (hp.eqbp); },
          [this] (const juce::String& v) { update (headphone, [&] (auto& r) { r.eqbp = parseFlag (v); }); } },
        { "hpoutTrim:", [hp] { return decimal (hp.trim); }, headphoneLevel (&Z120HeadphoneSettings::trim) },
        { "hpoutTrim:", [hp] { return decimal (hp.trim); }, headphoneLevel (&Z120HeadphoneSettings::trim) },
        { "hpoutLGain:", [hp] { return decimal (hp.lGain); }, headphoneLevel (&Z120HeadphoneSettings::lGain) },
        { "hpoutRGain:", [hp] { return decimal (hp.rGain); }, headphoneLevel (&Z120HeadphoneSettings::rGain) },
        { "hpoutSPL1Vrms:", [hp] { return decimal (hp.spl1vrms); }, headphoneLevel (&Z120HeadphoneSettings::spl1vrms) },
        { "HPUserEQEnabled:", [ueq] { return flag (ueq.enabled); },
          [this] (const juce::String& v) { update (userEq, [&] (auto& r) { r.enabled = parseFlag (v); }); } },
        { "HPUserEQFreq1:", [bands] { return decimal (bands[0].fc); }, userEqBand (0, &Z120Filter::fc) },
        { "HPUserEQGain1:", [bands] { return decimal (bands[0].g); }, userEqBand (0, &Z120Filter::g) },
        { "HPUserEQQ1:", [bands] { return decimal (bands[0].q); }, userEqBand (0, &Z120Filter::q) },
        { "HPUserEQFreq2:", [bands] { return decimal (bands[1].fc); }, userEqBand (1, &Z120Filter::fc) },
        { "HPUserEQGain2:", [bands] { return decimal (bands[1].g); }, userEqBand (1, &Z120Filter::g) },
        { "HPUserEQQ2:", [bands] { return decimal (bands[1].q); }, userEqBand (1, &Z120Filter::q) },
        // The tilt: twice the first slope band's gain, read back as half on each slope band.
        { "HPUserEQSlope:", [bands] { return decimal (2.0 * bands[2].g); },
          [this] (const juce::String& v) {
              // A slope of 3 puts 1.5 on both bands and is written back as 2.0 * 1.5 = 3. Only
              // band 2 is written, so a different gain on band 3 would not survive saving and
              // loading.
              update (userEq, [&] (auto& r) { r.channel.bands[2].g = r.channel.bands[3].g = dotDouble (v) / 2.0; });
          } },
    };
}

void GroupRecord::writeShelf (juce::OutputStream& out, const char* key, const FilterBand& shelf, bool& ok)
{
    // The call stands left of && so that a line is still attempted after an earlier one failed;
    // the other way round, the first failure would skip the rest. The result can only go from true
    // to false.
    ok = writeLine (out, key, kShelfOn) && ok;
    // The next three lines are read back by position, so their order must match readShelf(). The
    // filter type is not written; on reading, the shelf keeps the one it has.
    ok = writeLine (out, "Frequency:", decimal (shelf.frequency)) && ok;
    ok = writeLine (out, "Gain:", decimal (shelf.gain)) && ok;
    // Written as a whole number because readShelf() parses it as an integer.
    ok = writeLine (out, "SR:", integer (DeviceModel::wholeNumber (shelf.sampleRate))) && ok;
}

bool GroupRecord::writeSetupRecord (juce::OutputStream& out)
{
    bool ok = true;
    for (const auto& field : blockFields())
    {
        // The written form, colon included; the reader compares keys without it.
        const juce::String key (field.writtenKey);
        if (key == "Group_LP_Shelve:")
            writeShelf (out, field.writtenKey, lowShelf, ok);
        else if (key == "Group_HP_Shelve:")
            writeShelf (out, field.writtenKey, highShelf, ok);
        else
            ok = writeLine (out, key, field.write()) && ok;
    }

    // Must come before the member records, because the reader uses this count to know how many
    // "Class" lines to take.
    ok = writeLine (out, "Group_Nodes:", integer ((int64_t) members.size())) && ok;
    // A spacer line: its key matches nothing the reader looks for.
    ok = writeLine (out, " ", {}) && ok;
    for (const auto& member : members)
        ok = member->writeSetupRecord (out) && ok;
    // Without this line readSetupRecord() reports the block as incomplete.
    ok = writeLine (out, "Group_End:", {}) && ok;
    ok = writeLine (out, " ", {}) && ok;
    return ok;
}

void GroupRecord::readShelf (juce::InputStream& in, FilterBand& shelf)
{
    // The keys are not compared, so three lines are used up whatever they hold. If the stream ends
    // sooner, the remaining values stay as they were.
    juce::String key, value;
    if (readLine (in, key, value))
        shelf.frequency = parseNumber (value);
    if (readLine (in, key, value))
        shelf.gain = parseNumber (value);
    if (readLine (in, key, value))
        shelf.sampleRate = devicerecord::parseInteger (value);
}

bool GroupRecord::readMembers (juce::InputStream& in, int32_t count, bool& ended)
{
    // Each member takes at least one line of at least one byte.
    if ((juce::int64) count > setupdocument::bytesLeft (in))
        return false;

    // Cleared only after the check, so a refused count leaves the present members in place. With a
    // count of 0 the loop does not run and the group ends up without members.
    members.clear();
    juce::String key, value;
    // The count is tested before a line is read, so after the last member the next line is still
    // there for the caller's loop.
    for (int32_t counted = 0; counted < count && readLine (in, key, value);)
    {
        // The count promised more members than the block holds; the caller must learn that the end
        // line is already used up.
        if (key == "Group_End")
        {
            ended = true;
            return true;
        }
        if (key != "Class")
            continue;

        // Counted before the record is read, so a member that fails still takes its place: with a
        // count of 3 and one failure, two members remain.
        ++counted;
        // The engine is handed over here, so the group needs its own before reading starts.
        auto model = ModelFactory::createForClassName (value, engine);
        if (auto* unknown = dynamic_cast<UnKnowDevice*> (model.get()))
            unknown->setRecordClassName (value);
        if (model->readSetupRecord (in))
            members.push_back (std::move (model));
    }
    // Also reached when the stream ran out; the caller's next readLine() then fails and the block
    // counts as unfinished.
    return true;
}

bool GroupRecord::readSetupRecord (juce::InputStream& in)
{
    const auto fields = blockFields();
    // The keys in the form readLine() gives them, "Group_Name" for "Group_Name:", at the same
    // index as their rows.
    std::vector<juce::String> keys;
    keys.reserve (fields.size());
    for (const auto& field : fields)
        keys.push_back (juce::String (field.writtenKey).upToFirstOccurrenceOf (":", false, false));

    bool ended = false;
    bool delayCompensationRead = false;
    juce::String key, value;
    while (! ended && readLine (in, key, value))
    {
        // Keys that bring further lines are tested before the table, whose shelf rows have no
        // reader and would leave those lines unread.
        if (key == "Group_End")
            ended = true;
        else if (key == "Group_LP_Shelve")
            readShelf (in, lowShelf);
        else if (key == "Group_HP_Shelve")
            readShelf (in, highShelf);
        else if (key == "Group_Nodes")
        {
            // Leaves at once, with the values read so far kept and the delay compensation fallback
            // below not applied.
            if (! readMembers (in, devicerecord::parseInteger (value), ended))
                return false;
        }
        else
        {
            // Older blocks name the connectors as the records do.
            if (key == "InputConnector")
                key = "ConnectorIn";
            else if (key == "OutputConnector")
                key = "ConnectorOut";
            delayCompensationRead = delayCompensationRead || key == "GroupDelayCompensation";
            // The first row with a reader takes the line and unknown keys are passed over. A
            // repeated key overwrites, so both "hpoutTrim" lines go through the first of their
            // rows and the later one stands.
            for (size_t i = 0; i < fields.size(); ++i)
            {
                if (fields[i].read && key == keys[i])
                {
                    fields[i].read (value);
                    break;
                }
            }
        }
    }

    // A block without the key means 1, not the 2 a new group starts with, so the field's initial
    // value cannot stand in for a missing line.
    if (! delayCompensationRead)
        delayCompensation = 1;
    return ended;
}
