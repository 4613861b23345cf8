#include "Gen2FirmwareUpdater.h"

#include "FirmwareCatalogue.h"

int Gen2FirmwareUpdater::getUpdateState (const juce::String& versionText, juce::String& statusText)
{
    juce::String scratchImage;
    (void) lookupImage (versionText, scratchImage);
    statusText = stateText();
    return firmware::updateStateOf (statusText);
}

bool Gen2FirmwareUpdater::lookupImage (const juce::String& versionText, juce::String& imageName)
{
    const auto result = firmware::lookupGen2FirmwareImage (versionText);
    imageName = result.imageName;
    std::lock_guard<std::mutex> lock (textLock);
    stateText_ = result.stateText;
    modelName_ = result.modelName;
    return result.found;
}

bool Gen2FirmwareUpdater::prepare (std::atomic<int>*, const juce::String&, hovHNetEngine*, juce::ThreadWithProgressWindow*)
{
    return false;
}

bool Gen2FirmwareUpdater::start()
{
    return false;   // nothing was prepared
}

juce::String Gen2FirmwareUpdater::stateText() const
{
    std::lock_guard<std::mutex> lock (textLock);
    return stateText_;
}

juce::String Gen2FirmwareUpdater::modelName() const
{
    std::lock_guard<std::mutex> lock (textLock);
    return modelName_;
}
