/*
 * Answers for one node whether the update list shows it, which image it would get, and how that
 * image name is shortened for a row.
 */
#include "FirmwareUpdateList.h"

#include "devices/DeviceModel.h"
#include "node/FirmwareUpdaterSeam.h"
#include "node/NodeRecord.h"

namespace firmware
{
bool isListedForUpdate (NodeRecord& node)
{
    juce::String unusedStatusText;
    const int state = node.getFirmwareUpdateState (unusedStatusText);
    const DeviceModel* model = node.model();
    return model != nullptr && model->getGroupOn() && node.online() && (state == 0 || state == 1);
}

juce::String availableImageName (NodeRecord& node)
{
    juce::String imageName ("Not available");
    const juce::String versionText = node.versionText();
    // The first-generation lookup writes imageName only on success, so the default text survives a
    // miss.
    if (auto* gen1 = node.updaterGen1())
        (void) gen1->lookupGen1FirmwareImage (versionText, imageName);
    else if (auto* gen2 = node.updaterGen2())
        (void) gen2->lookupImage (versionText, imageName);
    return imageName;
}

juce::String shownImageName (const juce::String& imageName)
{
    const int swAt = imageName.indexOf ("sw");
    if (swAt < 0)
        return {};
    // Searching "_bin" only from "sw" onwards ignores an earlier one: "a_bin_sw12_bin" gives
    // "sw12".
    const juce::String fromSw = imageName.substring (swAt);
    const int binAt = fromSw.indexOf ("_bin");
    return binAt < 0 ? fromSw : fromSw.substring (0, binAt);
}
} // namespace firmware
