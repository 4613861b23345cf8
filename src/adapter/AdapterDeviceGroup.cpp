// The reference controller's device, group, store and display sections, and the push of the
// active group preset's settings when it is connected or the group changes.
#include "Adapter.h"

#include "hnet/DeviceWord.h"

#include <vector>

namespace
{
constexpr const char* kDeviceSection = "dev";
constexpr const char* kGroupSection = "group";
constexpr const char* kPowerReboot = "REBOOT";
constexpr const char* kPowerDown = "DOWN";

std::vector<juce::String> textsOf (const std::array<juce::String, 4>& names)
{
    return { names.begin(), names.end() };
}
} // namespace

bool Adapter::queryDevice()
{
    const auto section = querySection (kDeviceSection);
    if (! section)
        return false;

    Z120DeviceInfo fresh;
    const jsonsection::Reader reader (*section);
    reader.read ("sn", fresh.sn);
    reader.read ("fwVer", fresh.fwVer);
    reader.read ("hwVer", fresh.hwVer);

    bool changed = false;
    dev.update ([&] (Z120DeviceInfo& stored) {
        changed = stored.sn != fresh.sn || stored.fwVer != fresh.fwVer || stored.hwVer != fresh.hwVer;
        if (changed)
        {
            // The power request is the program's own: the reply never carries it.
            stored.sn = fresh.sn;
            stored.fwVer = fresh.fwVer;
            stored.hwVer = fresh.hwVer;
        }
    });
    return changed;
}

void Adapter::setPower (Z120DeviceInfo info)
{
    if (info.power != kPowerReboot && info.power != kPowerDown)
        return;
    if (generation() != AdapterReferenceController)
        return;

    jsonsection::Writer members;
    members.add ("power", info.power);
    (void) sendSection (kDeviceSection, members);   // a text member: always sent
    // The controller restarts or goes down: re-probed and left offline until the controller
    // thread connects it again and pushes the group settings.
    connect (false);
}

bool Adapter::queryGroup()
{
    const auto section = querySection (kGroupSection);
    if (! section)
        return false;

    int active = 0;
    jsonsection::Reader (*section).read ("active", active);
    if (active == 0)
        return false;

    group.update ([active] (Z120GroupSettings& stored) { stored.active = active; });
    // Every reported group change activates the group again, the same number included. The
    // query has released the adapter lock: the activation sends through it.
    if (auto* l = link.load())
        l->activateGroup (active);
    return true;
}

void Adapter::setGroup (Z120GroupSettings settings, bool force)
{
    jsonsection::Writer members;
    group.update ([&] (Z120GroupSettings& stored) {
        if (force || settings.active != stored.active)
        {
            members.add ("active", settings.active);
            stored.active = settings.active;
        }
        if (force || settings.name != stored.name)
        {
            members.add ("name", textsOf (settings.name));
            stored.name = settings.name;
        }
    });
    (void) sendSection (kGroupSection, members);   // no number that could be non-finite
}

void Adapter::storeParams()
{
    jsonsection::Writer members;
    members.add ("params", std::vector<juce::String> { "ALL" });
    (void) sendSection ("store", members);
}

void Adapter::showMessage (juce::String text, int seconds)
{
    jsonsection::Writer members;
    members.add ("dur", seconds);
    members.add ("msg", text);
    (void) sendSection ("display", members);
}

// Each message is an exchange of its own under the adapter lock; the setup's values are copied
// through the link first, so nothing here holds the controller's lock while it sends.
bool Adapter::pushGroupSettings()
{
    if (engine == nullptr)
        return true;
    const int found = engine->probeAdapter();
    auto* l = link.load();
    if (found != AdapterReferenceController || l == nullptr)
        return true;
    const auto setup = l->groupPushValues();
    if (! setup)
        return true;

    Z120GroupSettings groupSettings;
    groupSettings.active = setup->activeGroup;
    groupSettings.name = setup->groupNames;
    setGroup (groupSettings, true);

    auto volume = vol.get();
    volume.level = hnet::toSingle (volume.level);
    volume.max = setup->maxLevelLimit;
    volume.start = setup->startupLevel;
    if (setup->group)
        volume.presetLevel = setup->group->presetLevel;
    setVolume (volume, true);

    auto audioSettings = audio.get();
    audioSettings.bmEnabled = setup->hasBassManagedSubwoofer;
    audioSettings.bmState = setup->hasBassManagedSubwoofer && audioSettings.bmState;
    setAudio (audioSettings, true);

    if (setup->group)
    {
        setUserEq (setup->group->userEq, true);
        setAnalogOutLevels (setup->group->analogOut, true);
        setDigitalOutLevels (setup->group->digitalOut, true);
    }

    // Read back what the controller holds; the results are not needed.
    queryVolume();
    queryAudio();
    queryMicrophone();
    queryDose();
    queryDevice();
    queryUi();

    if (setup->group)
    {
        setConnectors (setup->group->connectors, true);
        setHeadphone (setup->group->headphone, true);
    }
    return true;
}
