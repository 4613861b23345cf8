#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class MainController;

// Lets a user whose e-mail address belongs to several organizations pick the one to log in
// with. Built from the organizations reply; "Select" leaves the chosen row's id and name in the
// controller's session, "Cancel" leaves the session as it is. Both close the dialog.
class CloudOrganizationSelector : public juce::Component, private juce::Button::Listener
{
public:
    static constexpr int kRowHeight = 24;
    static constexpr int kRadioGroup = 1;

    CloudOrganizationSelector (MainController& controller, const juce::String& organizationsReply);
    ~CloudOrganizationSelector() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // Shows a chooser for the reply in a modal dialog titled "Select account" (light grey, fixed
    // size, Escape does not close it) and returns when it is closed. Message thread; this is
    // the chooser the application hands to the login.
    static void runModal (MainController& controller, const juce::String& organizationsReply);

    // One row per "content" entry, in the reply's order, the first one chosen.
    void BuildAccountList (const juce::String& organizationsReply);
    // The id (as text) of the reply's entry at `row`, or "" when there is none.
    static juce::String GetSelectedAccount (const juce::String& organizationsReply, int row);

    struct Row
    {
        std::unique_ptr<juce::Label> name;
        std::unique_ptr<juce::ToggleButton> toggle;
    };

    juce::Label title;
    juce::Label separator;
    juce::Viewport viewport;
    juce::Component list;
    std::vector<Row> rows;
    juce::TextButton selectButton { "Select" };
    juce::TextButton cancelButton { "Cancel" };
    int numberOfOrganizations = 0;

private:
    void buttonClicked (juce::Button* button) override;
    void select();

    MainController& controller;
    const juce::String reply;
    juce::String chosenName;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CloudOrganizationSelector)
};
