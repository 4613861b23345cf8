#pragma once

#include "node/FirmwareUpdaterSeam.h"

#include <mutex>

// One second-generation device's updater: answers the firmware state check and the image
// lookup. The upload itself is not built yet: prepare refuses, so nothing is ever sent.
class Gen2FirmwareUpdater : public Gen2UpdaterSeam
{
public:
    int getUpdateState (const juce::String& versionText, juce::String& statusText) override;
    [[nodiscard]] bool lookupImage (const juce::String& versionText, juce::String& imageName) override;
    bool isBusy() const override { return false; }
    [[nodiscard]] bool prepare (std::atomic<int>* address, const juce::String& imageName, hovHNetEngine* engine,
                                juce::ThreadWithProgressWindow* window) override;
    [[nodiscard]] bool start() override;

    // The result of the most recent lookup (copies: a check on the message thread may run
    // while an upload reads them).
    juce::String stateText() const;
    juce::String modelName() const;

private:
    mutable std::mutex textLock;   // leaf lock around the two texts
    juce::String stateText_;
    juce::String modelName_;
};
