#include "SetupModel.h"

#include "SetupStamp.h"
#include "adapter/Adapter.h"
#include "SetupDocumentText.h"
#include "devices/DeviceRecord.h"
#include "node/NodeRecord.h"

#include <map>

namespace
{
using setupdocument::decimal;
using setupdocument::flag;
using setupdocument::integer;

const char* const kBannerRule = "--------------------------------------------------";

// Buffered in memory and handed over whole, so the caller's stream sees one write.
class DocumentBuffer : public juce::MemoryOutputStream
{
public:
    DocumentBuffer() : juce::MemoryOutputStream (1 << 20) {}
};
} // namespace

void SetupModel::setStamp (const juce::String& appVersion)
{
    const juce::Time time = setupstamp::now();
    version = appVersion + " [" + setupstamp::dateText (time) + " " + setupstamp::timeText (time) + "]";
}

bool SetupModel::writeLine (juce::OutputStream& out, const juce::String& key, const juce::String& value)
{
    return devicerecord::writeLine (out, key, value);
}

// The header after the adapter block, in written order. Keys read by a rule of their own
// ("Magic", "AdapterData", "Adapter_SW_Version", "Header_End") are not in it.
std::vector<SetupModel::HeaderField> SetupModel::headerFields()
{
    using namespace devicerecord;
    auto text = [] (juce::String& field) { return [&field] (const juce::String& v) { field = v; }; };
    auto textFlag = [] (bool& field) { return [&field] (const juce::String& v) { field = parseFlag (v); }; };
    auto whole = [] (int& field) { return [&field] (const juce::String& v) { field = parseInteger (v); }; };

    return {
        { "Setup_Name: ", [this] { return setupName; }, text (setupName) },
        { "RoomWidth: ", [this] { return decimal (roomWidth); }, [this] (const juce::String& v) { roomWidth = parseFloat (v); } },
        { "RoomLenght: ", [this] { return decimal (roomLength); }, [this] (const juce::String& v) { roomLength = parseFloat (v); } },
        { "RoomHeight: ", [this] { return decimal (roomHeight); }, [this] (const juce::String& v) { roomHeight = parseFloat (v); } },
        { "Created: ", [this] { return created; }, text (created) },
        { "Modified: ", [this] { return modified; }, text (modified) },
        { " ", [] { return juce::String(); }, {} },
        { "LayoutStyle: ", [this] { return layoutStyle; }, text (layoutStyle) },
        { "GridSize: ", [this] { return integer (gridSize); }, whole (gridSize) },
        { "TAVTheme: ", [this] { return theme; }, text (theme) },
        { "Devices: ", [this] { return integer ((int) nodes.size()); }, whole (deviceCount) },
        { "MicReferenceLevel: ", [this] { return integer (micReferenceLevel); }, whole (micReferenceLevel) },
        { "LEDOFF: ", [this] { return integer (ledOff); }, whole (ledOff) },
        { "Volume: ", [this] { return decimal (volume); }, [this] (const juce::String& v) { volume = (float) parseFloat (v); } },
        { "VolumeMute:", [this] { return flag (volumeMute); }, {} },
        { "VolumeDim:", [this] { return flag (volumeDim); }, {} },
        { "SubwooferBypass:", [this] { return flag (subwooferBypass); }, {} },
        { "Volume_Max_Limit: ", [this] { return decimal (volumeMaxLimit); },
          [this] (const juce::String& v) { setMaxLevelLimit ((float) parseFloat (v)); } },
        { "PowerMateKnopEnabled: ", [this] { return flag (powerMateKnobEnabled != 0); },
          [this] (const juce::String& v) {
              powerMateKnobEnabled = parseFlag (v) ? 1 : 0;
              if (powerMateKnobEnabled != 0)
                  createPowerMate();
          } },
        { "RFRemoteEnabled: ", [this] { return flag (rfRemoteEnabled); }, textFlag (rfRemoteEnabled) },
        { "LevelPanelEnabled: ", [this] { return flag (levelPanelEnabled); }, textFlag (levelPanelEnabled) },
        { "AutomaticPowerUp: ", [this] { return flag (automaticPowerUp); }, textFlag (automaticPowerUp) },
        { "AutomaticShutDown: ", [this] { return flag (automaticShutDown); }, textFlag (automaticShutDown) },
        { "ShutDownGroupOffDevices: ", [this] { return flag (shutDownGroupOffDevices); }, textFlag (shutDownGroupOffDevices) },
        { "SignalDetectionEnabled: ", [this] { return flag (signalDetectionEnabled); }, textFlag (signalDetectionEnabled) },
        { "SystemPowerStatus: ", [this] { return integer (systemPowerStatus); }, whole (systemPowerStatus) },
        { "ShowInfoType: ", [this] { return integer (showInfoType); }, whole (showInfoType) },
        { "SoundDoseWarningOff: ", [this] { return flag (soundDoseWarningOff); },
          [this] (const juce::String& v) { soundDoseWarningOff = parseInteger (v) != 0; } },
        { "StartupLevel: ", [this] { return decimal (startupLevel); },
          [this] (const juce::String& v) { startupLevel = (float) parseFloat (v); } },
        { "StartupLevelEnabled: ", [this] { return flag (startupLevelEnabled); }, textFlag (startupLevelEnabled) },
        { "SystemSensitivity: ", [this] { return decimal (systemSensitivity); },
          [this] (const juce::String& v) { systemSensitivity = (float) parseFloat (v); } },
        { "ZPSDelay: ", [this] { return integer (zpsDelay); }, whole (zpsDelay) },
        { "ZPSSensitivity: ", [this] { return integer (zpsSensitivity); }, whole (zpsSensitivity) },
        { "LEDDisable: ", [this] { return integer (ledDisable); }, whole (ledDisable) },
        { "InputMode: ", [this] { return integer (inputMode); }, whole (inputMode) },
        { "Groups: ", [this] { return integer ((int) groups.size()); }, whole (groupsAnnounced) },
        { "Active_Group: ", [this] { return integer (activeGroup); }, whole (activeGroup) },
    };
}

bool SetupModel::writeFile (juce::OutputStream* out)
{
    if (out == nullptr)
        return false;

    const Lock lock (nodeListLock);
    const juce::String stamp = "Calibrated " + setupstamp::dateText (setupstamp::now());
    if (created.isEmpty())
        created = stamp;
    modified = stamp;

    DocumentBuffer buffer;
    if (! writeDocument (buffer))
        return false;
    if (! out->write (buffer.getData(), buffer.getDataSize()))
        return false;
    out->flush();
    // A file stream reports a failed flush only through its status.
    if (auto* file = dynamic_cast<juce::FileOutputStream*> (out))
        return file->getStatus().wasOk();
    return true;
}

bool SetupModel::writeHeaderValuesInto (const juce::MemoryBlock& document, const juce::StringArray& keys,
                                        juce::OutputStream& out)
{
    const Lock lock (nodeListLock);
    std::vector<HeaderField> wanted;
    for (auto& field : headerFields())
        if (field.read && keys.contains (juce::String (field.writtenKey).upToFirstOccurrenceOf (":", false, false)))
            wanted.push_back (std::move (field));
    const auto fieldOf = [&wanted] (const juce::String& key) -> const HeaderField* {
        for (const auto& field : wanted)
            if (key == juce::String (field.writtenKey).upToFirstOccurrenceOf (":", false, false))
                return &field;
        return nullptr;
    };

    // The lines as the reader splits them; the adapter block's keys are the adapter's own.
    const auto* bytes = static_cast<const char*> (document.getData());
    juce::MemoryInputStream in (document, false);
    juce::MemoryOutputStream changed;
    juce::StringArray written;
    bool inAdapterBlock = false;
    bool ok = true;
    juce::String key, value;
    while (! in.isExhausted())
    {
        const auto start = (size_t) in.getPosition();
        (void) readLine (in, key, value);
        const auto end = (size_t) in.getPosition();
        if (key == "Header_End")
        {
            for (const auto& field : wanted)
                if (! written.contains (field.writtenKey))
                    ok = writeLine (changed, field.writtenKey, field.write()) && ok;
            ok = changed.write (bytes + start, document.getSize() - start) && ok;
            // A damaged document (a stray "Header_End" in its adapter block, say) could take the
            // values where the reader never looks: only what reads back as written is a write.
            return ok && headerReadsBack (changed, wanted) && out.write (changed.getData(), changed.getDataSize());
        }
        const HeaderField* field = inAdapterBlock ? nullptr : fieldOf (key);
        if (key == "AdapterData")
            inAdapterBlock = true;
        else if (key == devicerecord::kDataEndKey)
            inAdapterBlock = false;
        if (field != nullptr)
        {
            ok = writeLine (changed, field->writtenKey, field->write()) && ok;
            written.addIfNotAlreadyThere (field->writtenKey);
        }
        else
        {
            ok = changed.write (bytes + start, end - start) && ok;
        }
    }
    return false;
}

bool SetupModel::headerReadsBack (const juce::MemoryOutputStream& document, const std::vector<HeaderField>& fields)
{
    // Each key's last value in the header, as the reader leaves it.
    std::map<juce::String, juce::String> values;
    juce::MemoryInputStream in (document.getData(), document.getDataSize(), false);
    const auto passAdapterBlock = [this] (juce::InputStream& block) {
        if (adapter != nullptr)
            (void) Adapter::readSetupRecordLines (block, {});
    };
    if (! readHeaderLines (in, passAdapterBlock, [&values] (const juce::String& key, const juce::String& value) { values[key] = value; }))
        return false;

    for (const auto& field : fields)
    {
        // The key and value of the field's line as written, split as the reader splits it.
        juce::MemoryOutputStream line;
        (void) writeLine (line, field.writtenKey, field.write());
        juce::MemoryInputStream lineIn (line.getData(), line.getDataSize(), false);
        juce::String key, value;
        (void) readLine (lineIn, key, value);
        const auto found = values.find (key);
        if (found == values.end() || found->second != value)
            return false;
    }
    return true;
}

bool SetupModel::writeDocument (juce::OutputStream& out)
{
    bool ok = true;
    auto line = [&out, &ok] (const juce::String& key, const juce::String& value) {
        ok = writeLine (out, key, value) && ok;
    };

    for (const char* banner : { kBannerRule, " ", "TAV generated file.", "DO NOT EDIT MANUALLY !", " ", kBannerRule, " " })
        line (banner, {});
    line ("Magic: ", kMagic);
    line ("TAV_Version: ", version);
    line ("AdapterData: ", "Data");
    if (adapter != nullptr)
        (void) adapter->writeSetupRecord (out);   // always true; the memory stream cannot refuse

    for (const auto& field : headerFields())
        line (field.writtenKey, field.write());
    line ("Header_End: ", {});
    line (" ", {});

    for (const auto& node : nodes)
        ok = node->writeSetupRecord (out) && ok;
    for (const auto& group : groups)
        ok = group->writeSetupRecord (out) && ok;
    return ok;
}
