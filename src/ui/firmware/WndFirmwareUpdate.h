#pragma once

#include "ComponentFirmware.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>

class MainController;

// The firmware update window's page: the devices that can be updated, and a sequencer that
// updates the ticked ones one after another, a step every second.
class WndFirmwareUpdate : public juce::Component, public juce::Button::Listener
{
public:
    explicit WndFirmwareUpdate (MainController& controller);
    ~WndFirmwareUpdate() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;

    // One step of the sequencer.
    void updateNextDevice();

    ComponentFirmwareContainer& list() { return *container; }
    juce::TextButton& updateButton() { return updateButtonComponent; }
    juce::TextButton& closeButton() { return closeButtonComponent; }

    static constexpr int kStepDelayMs = 1000;

private:
    void startSequence();
    void scheduleNextStep();
    void finishRow (ComponentFirmware& row);
    void finishSequence();
    // The devices of the running sequence that Close leaves not updated: those that failed,
    // and the ticked rows not started yet (or started and failed, their step not yet taken).
    juce::StringArray devicesLeftByClose() const;
    void closePage();

    MainController& controller;
    juce::Viewport viewport;
    juce::TextButton updateButtonComponent, closeButtonComponent, cancelButtonComponent;
    juce::Label deviceNameHeader, currentVersionHeader, versionAvailableHeader, updateHeader, statusHeader, helpLabel;
    std::unique_ptr<ComponentFirmwareContainer> container;

    int stepIndex = -1;
    int rowCount = 0;
    // The started row's update has not told its outcome yet.
    bool awaitingOutcome = false;
    bool lastOutcome = false;
    // From Yes until the sequence ends or the page is closed.
    bool sequencing = false;
    juce::StringArray notUpdated;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WndFirmwareUpdate)
};
