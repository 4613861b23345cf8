#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class MainController;

// The logged-in user's dialog: the account and its organization as they were when it opened,
// and logging out (locally; the login check afterwards runs behind a progress window).
class CloudUserInfo : public juce::Component, private juce::Button::Listener
{
public:
    explicit CloudUserInfo (MainController& controller);
    ~CloudUserInfo() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // "Personal" for the private organization or none, otherwise its name.
    static juce::String accountText (const juce::String& organizationName);

    juce::Label headline;
    juce::GroupComponent groupBox;
    juce::Label accountCaption, accountValue;
    juce::Label firstNameCaption, firstNameValue;
    juce::Label lastNameCaption, lastNameValue;
    juce::Label screenNameCaption, screenNameValue;
    juce::Label emailCaption, emailValue;
    juce::TextButton logoutButton { "Logout" };
    juce::TextButton cancelButton { "Cancel" };

private:
    void buttonClicked (juce::Button* button) override;
    void logOut();

    MainController& controller;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CloudUserInfo)
};
