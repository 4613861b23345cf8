#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class MainController;

// The dialog in which the user logs in to the Hovrin Cloud: e-mail address, password, an
// optional one-time code, and whether the login is kept. The login runs on a worker behind a
// cancellable progress window.
class CloudLogin : public juce::Component, private juce::Timer, private juce::Button::Listener
{
public:
    static constexpr juce::juce_wchar kPasswordCharacter = 0x2022;

    explicit CloudLogin (MainController& controller);
    ~CloudLogin() override;

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    // True when neither the e-mail address nor the password is empty; otherwise an "Error" box
    // says which is missing.
    bool ValidateFields();

    juce::TextEditor passwordEditor;
    juce::TextEditor emailEditor;
    juce::TextButton loginButton { "Login" };
    juce::TextButton cancelButton { "Cancel" };
    juce::ToggleButton keepLoggedInToggle;
    juce::Label heading;
    juce::Label keepLoggedInCaption;
    juce::Label emailPlaceholder;
    juce::Label passwordPlaceholder;
    juce::Label portalAddress;
    juce::Label portalCaption;
    juce::ToggleButton showPasswordToggle;
    juce::Label showPasswordCaption;
    juce::TextEditor codeEditor;
    juce::Label codePlaceholder;
    juce::ToggleButton twoFactorToggle;
    juce::Label twoFactorCaption;

private:
    void parentHierarchyChanged() override;
    void timerCallback() override;
    void buttonClicked (juce::Button* button) override;

    void showPasswordClicked();
    void twoFactorClicked();
    void startLogin();
    void loginFinished (const juce::String& result, bool cancelled);
    juce::TextEditor* editorOf (const juce::Component* placeholder);
    void setPortalHighlighted (bool highlighted);

    MainController& controller;
    bool loginRunning = false;
    int focusTicksLeft = 10;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CloudLogin)
};
