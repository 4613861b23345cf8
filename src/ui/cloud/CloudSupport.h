#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class MainController;

// The dialog where a logged-in user describes a problem for the support team, chooses what goes
// with it (the current setup, one picture of the room) and agrees to the privacy policy; Send
// hands copies of it all to a CloudSupportThread and closes the dialog.
class CloudSupport : public juce::Component, private juce::Button::Listener
{
public:
    static constexpr int kMaxDescriptionLength = 1000;
    static constexpr juce::int64 kMaxImageBytes = 15728640;

    explicit CloudSupport (MainController& controller);
    ~CloudSupport() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void parentHierarchyChanged() override;

    // False, after the "Error" box, when the description is empty.
    bool ValidateRequest();

    // What the dialog holds.
    [[nodiscard]] bool imageAttached() const { return isImageAttached; }
    [[nodiscard]] juce::String imagePath() const { return chosenImagePath; }

    // Draws the placeholder and, over it, the current picture, each fitted and centred.
    class ImageArea : public juce::Component
    {
    public:
        explicit ImageArea (const CloudSupport& owner) : dialog (owner) {}
        void paint (juce::Graphics& g) override;

    private:
        const CloudSupport& dialog;
    };

    juce::Label setupCaption;
    juce::ToggleButton setupToggle;
    juce::Label imageCaption;
    ImageArea imageArea { *this };
    juce::TextButton removeImageButton { "X" };
    juce::Label characterCounter;
    juce::TextEditor descriptionEditor;
    juce::Label descriptionPlaceholder;
    juce::Label consentText;
    juce::ToggleButton consentToggle;
    juce::TextButton cancelButton;
    juce::TextButton sendButton;

private:
    void buttonClicked (juce::Button* button) override;
    // The dialog listens to the mouse on the image area, the placeholder, the remove-image
    // button and the consent text (children included).
    void mouseUp (const juce::MouseEvent& event) override;
    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;

    void descriptionChanged();
    void chooseImage();
    void removeImage();
    void send();
    [[nodiscard]] bool isOver (const juce::MouseEvent& event, const juce::Component& target) const;

    MainController& controller;
    const juce::String privacyPolicyAddress;

    juce::Image placeholderPicture;
    juce::Image currentPicture;
    bool isImageAttached = false;
    juce::String chosenImagePath { "NoPath" };
    bool focusGiven = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CloudSupport)
};
