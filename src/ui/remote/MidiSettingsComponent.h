#pragma once

#include "remote/MidiFunctions.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <vector>

class MidiHandler;

// The MIDI settings dialog: MIDI on or off, the input and output devices, the channel, the
// volume step and one row per remote function (enable, CC or PC, number, CC type), with the
// handler's log of received messages. Every change is written to the user settings at once and
// announced, so the handler works with it while the dialog is open; Confirm keeps the changes
// (refusing a number two functions share), every other way out writes back what was stored
// when the dialog opened.
//
// The handler must outlive the dialog: the dialog listens to its log and device list.
class MidiSettingsComponent : public juce::Component,
                              public juce::ChangeListener,
                              public juce::Button::Listener,
                              public juce::Slider::Listener,
                              public juce::ComboBox::Listener
{
public:
    explicit MidiSettingsComponent (MidiHandler& handler);
    ~MidiSettingsComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void buttonClicked (juce::Button* button) override;
    void sliderValueChanged (juce::Slider* slider) override;
    void comboBoxChanged (juce::ComboBox* comboBox) override;

    // The widgets of one function row; a CC-only row has a value label where others have a type combo.
    struct FunctionRow
    {
        MidiFunction function;
        juce::ToggleButton* enable = nullptr;
        juce::ComboBox* command = nullptr;
        juce::Slider* number = nullptr;
        juce::ComboBox* type = nullptr;
        juce::Label* valueLabel = nullptr;
    };

    MidiHandler& handlerInUse() const { return handler; }

    // A function's widgets (for the dialog's owner and tests; the dialog keeps them).
    const FunctionRow& rowOf (MidiFunction function) const { return rows[(size_t) function]; }

    // In the order the settings are held, saved and restored.
    static const std::array<MidiFunction, kMidiFunctionCount>& heldRowOrder();

private:
    // What the user settings held when the dialog opened; written back unless confirmed.
    struct HeldValues
    {
        bool midiOn = false;
        juce::String inputDevice;
        juce::String outputDevice;
        int channel = 1;
        std::array<int, kMidiFunctionCount> numbers {};   // in held row order
        float stepSize = 0.5f;
        std::array<int, kMidiFunctionCount> types {};     // only the rows that keep a type
        std::array<int, kMidiFunctionCount> commands {};
        std::array<bool, kMidiFunctionCount> enables {};
    };

    template <typename Widget>
    Widget& own();
    juce::Label& makeLabel (const juce::String& text, bool bold, const juce::String& tooltip);
    juce::Slider& makeSlider (double minimum, double maximum, double step, const juce::String& tooltip);
    juce::ComboBox& makeCombo (const juce::String& nothingSelectedText, const juce::String& tooltip);
    juce::ToggleButton& makeToggle (const juce::String& text, const juce::String& tooltip);
    juce::TextButton& makeTextButton (const juce::String& text, const juce::String& tooltip);
    void makeWidgets();
    FunctionRow& row (MidiFunction function) { return rows[(size_t) function]; }

    void loadSettings();
    void loadDeviceLists();
    void saveSettings();
    void restoreSettings();
    void confirm();
    void showLog();

    MidiHandler& handler;
    bool confirmed = false;
    HeldValues held;

    // Every widget, in creation order, which is also the order they are deleted in.
    std::vector<std::unique_ptr<juce::Component>> widgets;
    std::array<FunctionRow, kMidiFunctionCount> rows {};   // by MidiFunction
    juce::ToggleButton* enableToggle = nullptr;
    juce::ComboBox* inputCombo = nullptr;
    juce::ComboBox* outputCombo = nullptr;
    juce::Slider* channelSlider = nullptr;
    juce::Slider* stepSlider = nullptr;
    juce::Label* commandLogLabel = nullptr;
    juce::TextEditor* commandLog = nullptr;
    juce::TextButton* confirmButton = nullptr;
    juce::TextButton* cancelButton = nullptr;
    // The identifier of each device combo item, by item id (the output's id 1 is "No output").
    std::vector<juce::String> inputIdentifiers;
    std::vector<juce::String> outputIdentifiers;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiSettingsComponent)
};
