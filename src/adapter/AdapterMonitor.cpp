// The reference controller's change flags and monitor values, read by every short poll pass.
#include "Adapter.h"

namespace
{
// Left and right of a two-element array; an element that is not there keeps its default.
void readPair (const juce::var* value, double& left, double& right)
{
    if (value == nullptr || ! value->isArray())
        return;
    if (value->size() > 0)
        left = platform::readJsonNumber ((*value)[0]).value;
    if (value->size() > 1)
        right = platform::readJsonNumber ((*value)[1]).value;
}
} // namespace

void Adapter::queryUpdates()
{
    auto* l = link.load();
    if (l != nullptr && l->isMeasurementRunning())
        return;
    const auto section = querySection ("upd");
    if (! section)
        return;

    struct Flag
    {
        const char* key;
        const char* change;
        bool (Adapter::*query)();
        bool raised = false;
    };
    Flag flags[] = {
        { "vol", "Volume", &Adapter::queryVolume },
        { "audio", "Audio", &Adapter::queryAudio },
        { "group", "Group", &Adapter::queryGroup },
        { "conn", "Connectors", &Adapter::queryConnectors },
        { "mic", "Microphone", &Adapter::queryMicrophone },
    };
    const jsonsection::Reader reader (*section);
    for (auto& flag : flags)
        reader.read (flag.key, flag.raised);

    // Each section is read to its end before the next flag is looked at.
    for (const auto& flag : flags)
    {
        if (! flag.raised)
            continue;
        lastChange.set (flag.change);
        (void) (this->*flag.query)();
    }
}

bool Adapter::queryMonitor()
{
    if (! online.load() || busy.load())
        return false;
    const auto section = querySection ("mon");
    if (! section)
        return false;

    Z120MonitorValues fresh;
    const jsonsection::Reader reader (*section);
    readPair (reader.find ("inPeak"), fresh.inPeakLeft, fresh.inPeakRight);
    readPair (reader.find ("outPeak"), fresh.outPeakLeft, fresh.outPeakRight);
    reader.read ("micRms", fresh.micRms);
    reader.read ("micPeak", fresh.micPeak);
    reader.read ("dose", fresh.dose);
    reader.read ("cpu", fresh.cpu);
    reader.read ("inClip", fresh.inClip);
    reader.read ("outClip", fresh.outClip);
    reader.read ("micPlugged", fresh.micPlugged);
    reader.read ("outSplRms", fresh.outSplRms);
    reader.read ("power", fresh.power);

    mon.set (fresh);
    microphonePresent.store (fresh.micPlugged ? 1 : 0);

    auto* l = link.load();
    if (l != nullptr && l->isMeasurementRunning())
        return false;

    // Every reply that carries a power event switches, not only a changed one.
    if (l != nullptr)
    {
        if (fresh.power.equalsIgnoreCase ("DOWN"))
            l->setPower (false, {});
        else if (fresh.power.equalsIgnoreCase ("UP"))
            l->setPower (true, {});
    }
    monitorUpdated.sendChangeMessage();
    return true;
}
