#pragma once

#include "node/FirmwareUpdaterSeam.h"

// One first-generation loudspeaker's updater: answers the state check (never an update) and
// finds the image of its chain. Flashing is not built yet: no image stream opens, so no
// flash ever starts.
class Gen1FirmwareUpdater : public Gen1UpdaterSeam
{
public:
    int getUpdateState (const juce::String& versionText, juce::String& statusText) override;
    bool lookupGen1FirmwareImage (const juce::String& versionText, juce::String& imageName) override;

    void setEngine (hovHNetEngine*) override {}
    void setWindow (platform::ProgressReporter*) override {}
    void setNode (NodeRecord*) override {}
    void clearFailed() override {}
    void fillStoredSettings() override {}
    [[nodiscard]] bool openImageStream (const juce::String&) override { return false; }
    [[nodiscard]] bool loadImage() override { return false; }
    void setSerialText (const juce::String&) override {}
    void run() override {}
    // Nothing is ever flashed yet.
    bool hasFailed() const override { return true; }
};
