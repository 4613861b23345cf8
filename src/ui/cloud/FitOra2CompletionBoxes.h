#pragma once

#include "calibration/CalibrationOwner.h"
#include "cloud/FitOra2Completion.h"

namespace cloud
{
// The end of a cloud job as the user sees it: every box through Prompts, over the owner page.
class FitOra2CompletionBoxes : public FitOra2CompletionPrompts
{
public:
    explicit FitOra2CompletionBoxes (calibration::CalibrationOwner& ownerPage) : owner (ownerPage) {}

    void showAborted() override;
    void showFailure (const juce::String& errorText) override;
    void showResultMissing() override;
    void showResultForNoMember() override;
    bool askContinueToWooferExtension() override;
    bool askSaveToGroupPreset() override;
    juce::String chooseSetupPath (const juce::String& setupFilesFolder) override;
    void showSaveFailed() override;
    void showGroupNotActive (const juce::String& text) override;

private:
    calibration::CalibrationOwner& owner;
};
} // namespace cloud
