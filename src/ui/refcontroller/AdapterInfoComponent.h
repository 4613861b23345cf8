#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

class Adapter;

// The USB network adapter's information popup, shown in a call-out box from its layout cell or
// the monitor control panel: whether it is online, its wired potentiometer, the measurement
// microphone, the remote-control commands it received and its firmware, with the button that
// starts its firmware update. Values are read afresh twice a second; the firmware state, the
// button and the microphone serial number keep what they were when the popup opened.
class AdapterInfoComponent : public juce::Component, public juce::Timer, public juce::Button::Listener
{
public:
    enum Row
    {
        modelRow,
        statusRow,
        potentiometerRow,
        levelRow,
        microphoneRow,
        serialRow,
        peakRow,
        rmsRow,
        remoteCommandsRow,
        lastCommandRow,
        firmwareVersionRow,
        rowCount
    };

    AdapterInfoComponent (Adapter& adapter, juce::Component* opener);
    ~AdapterInfoComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;
    void buttonClicked (juce::Button* button) override;

    juce::Label& value (Row row) { return *values[(size_t) row]; }
    juce::Label& caption (Row row) { return *captions[(size_t) row]; }
    juce::Label& titleLabel() { return *title; }
    juce::TextButton& updateButton() { return *update; }
    int getFirmwareState() const { return firmwareState; }

    // The potentiometer level as the popup writes it: the shortest decimal of at most six
    // significant digits, whatever the process locale ("-12.5", "-20", "0").
    static juce::String levelText (double dB);

private:
    void askForFirmwareUpdate();

    Adapter& adapter;
    [[maybe_unused]] juce::Component* opener;   // not owned
    int firmwareState = -1;

    std::unique_ptr<juce::Label> title;
    std::unique_ptr<juce::Label> separator;
    std::array<std::unique_ptr<juce::Label>, rowCount> captions;
    std::array<std::unique_ptr<juce::Label>, rowCount> values;
    std::unique_ptr<juce::TextButton> update;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AdapterInfoComponent)
};
