#pragma once

#include "calibration/CalibrationOwner.h"
#include "calibration/MeasuredGroup.h"

#include <juce_core/juce_core.h>

#include <functional>

class MainController;

namespace cloud
{
// What the end of a cloud job does to the open setup; the program's acts on the controller.
class FitOra2ResultTarget
{
public:
    virtual ~FitOra2ResultTarget() = default;

    [[nodiscard]] virtual juce::String currentSetupPath() const = 0;
    [[nodiscard]] virtual juce::String setupFilesFolder() const = 0;
    [[nodiscard]] virtual bool hasWooferExtension() const = 0;
    // The setup written to `path` (its data folder not duplicated), which becomes the current one.
    [[nodiscard]] virtual bool writeSetup (const juce::String& path) = 0;
    // Whether the group the run measured is still the active one; when not, the user is told
    // groupNotActiveText and nothing is applied.
    [[nodiscard]] virtual bool measuredGroupIsActive() const = 0;
    [[nodiscard]] virtual juce::String groupNotActiveText() const = 0;
    // False when the file held a result for no member of the group: then nothing was applied.
    [[nodiscard]] virtual bool applyResults (const juce::File& resultFile) = 0;
    // The working folder's files into the current setup's group folder.
    virtual void copyFiles() = 0;
};

class ControllerResultTarget : public FitOra2ResultTarget
{
public:
    ControllerResultTarget (MainController& mainController, const calibration::MeasuredGroup& runGroup)
        : controller (mainController), measuredGroup (runGroup)
    {
    }

    juce::String currentSetupPath() const override;
    juce::String setupFilesFolder() const override;
    bool hasWooferExtension() const override;
    bool writeSetup (const juce::String& path) override;
    bool measuredGroupIsActive() const override { return measuredGroup.isActive(); }
    juce::String groupNotActiveText() const override { return measuredGroup.notAppliedText(); }
    bool applyResults (const juce::File& resultFile) override;
    void copyFiles() override;

private:
    MainController& controller;
    const calibration::MeasuredGroup& measuredGroup;
};

// The setup's name in a path the Save As chooser gave: after the last separator, before the
// last dot that follows it (".rux" and a folder give an empty name).
[[nodiscard]] juce::String fitOra2SetupName (const juce::File& chosen);

// The boxes and the chooser at the end of a job. The windows' layer shows them; the completion
// only decides which comes next and what follows the answer.
class FitOra2CompletionPrompts
{
public:
    virtual ~FitOra2CompletionPrompts() = default;

    virtual void showAborted() = 0;
    // The job's error.txt, as received.
    virtual void showFailure (const juce::String& errorText) = 0;
    virtual void showResultMissing() = 0;
    // The result names no loudspeaker of the measured group.
    virtual void showResultForNoMember() = 0;
    // True: measure the woofer extension now; false: skip it.
    [[nodiscard]] virtual bool askContinueToWooferExtension() = 0;
    // True: apply the result to the group preset.
    [[nodiscard]] virtual bool askSaveToGroupPreset() = 0;
    // A path for the unnamed setup whose `fitOra2SetupName` is a valid file name, asked again after each
    // refused name; empty when the user cancelled.
    [[nodiscard]] virtual juce::String chooseSetupPath (const juce::String& setupFilesFolder) = 0;
    virtual void showSaveFailed() = 0;
    // The run's group is no longer the active one: the result was not applied.
    virtual void showGroupNotActive (const juce::String& text) = 0;
};

// The end of a cloud FitOra 2 job, on the message thread: ends a cancelled job's session, shows
// a failure, or applies the result to the setup (saving an unnamed setup first) and goes on to
// the woofer-extension measurement or confirms the owner page.
class FitOra2Completion
{
public:
    using DisplayMessage = std::function<void (const juce::String& text, int seconds)>;

    FitOra2Completion (FitOra2ResultTarget& target, FitOra2CompletionPrompts& prompts, calibration::CalibrationOwner& owner,
                       juce::File workingFolder, int positionCount, DisplayMessage display);

    // `resultExtracted`: the job's extraction brought totav.json (see FitOra2JobDriver::Outcome).
    void complete (bool userPressedCancel, bool resultExtracted);

    // After a stopped job's worker ended: the client it left in cloudFitOra2Instance, if any,
    // reports "WaitingCanceled" (queued) or "CalCanceled", ends its session on a fresh cancel
    // token (each request bounded by its time-out) and is deleted. Message thread.
    static void endCancelledJob();

private:
    void applyToNamedSetup();
    void saveThenApply();
    // False, with the user told, when the run's group is no longer active.
    [[nodiscard]] bool measuredGroupStillActive();
    // False, with the box shown and nothing copied, when the result was for no member or the
    // run's group is no longer active.
    [[nodiscard]] bool applyAndCopy();

    FitOra2ResultTarget& target;
    FitOra2CompletionPrompts& prompts;
    calibration::CalibrationOwner& owner;
    const juce::File workingFolder;
    const int positionCount;
    const DisplayMessage display;
};
} // namespace cloud
