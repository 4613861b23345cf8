#include "Gen1FirmwareUpdater.h"

#include "FirmwareCatalogue.h"

int Gen1FirmwareUpdater::getUpdateState (const juce::String&, juce::String& statusText)
{
    statusText = firmware::kNoUpdateText;
    return firmware::kNoUpdate;
}

bool Gen1FirmwareUpdater::lookupGen1FirmwareImage (const juce::String& versionText, juce::String& imageName)
{
    return firmware::lookupGen1FirmwareImage (versionText, imageName);
}
