#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class MainController;

// The level panel: the small always-on-top window that pops up while the user is not looking
// at the program, showing the level in large digits, the active group preset, the microphone
// level and the system status, with the daily toggles. It follows the controller's
// notifications and, with a delay above 0, leaves (deleting itself) once its time is up and
// the mouse is elsewhere.
class InfoPanel : public juce::Component,
                  public juce::Timer,
                  public juce::ChangeListener,
                  public juce::Button::Listener
{
public:
    InfoPanel (MainController& controller, int delaySeconds);
    ~InfoPanel() override;

    void lookAndFeelChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override {}
    // Time is up: the panel stays while the mouse rests on it, else it hides and deletes itself.
    void timerCallback() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void buttonClicked (juce::Button* button) override;

    // Whether the mouse is over the panel or one of its children; tests script it.
    std::function<bool()> mouseIsOver = [this] { return isMouseOver (true); };

    const int delaySeconds;
    std::unique_ptr<juce::Drawable> logo;   // made again at every paint, for the theme of the moment
    juce::Label levelLabel, groupLabel, statusLabel, micLevelLabel;
    juce::Label micCaption, levelCaption, statusCaption, groupCaption;
    juce::TextButton muteButton, dimButton, preset1Button, preset2Button, bassManagementButton, calibrationButton;

private:
    void refresh();
    void updateLevel();
    void updateStatus();
    juce::String microphoneText();
    void setButtonColours();
    void applyPreset (int which);

    MainController& controller;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InfoPanel)
};
