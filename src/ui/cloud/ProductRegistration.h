#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class MainController;

// Pre-registers the setup's devices with the product registry: every device online and placed
// in the layout is listed, ticked, and "Register" sends the ticked serials with the user's
// e-mail address behind a cancellable progress window. Only a registration the registry took
// for a known customer closes the dialog; every failure leaves it as it was.
class ProductRegistration : public juce::Component, private juce::Button::Listener
{
public:
    static constexpr int kRowHeight = 24;
    static constexpr int kListWidth = 400;

    explicit ProductRegistration (MainController& controller);
    ~ProductRegistration() override;

    // Lists the devices online and placed, in node-list order, each ticked.
    void FillProductList();

    void paint (juce::Graphics& g) override;
    void resized() override;

    struct Row
    {
        juce::Label model;
        juce::Label serial;
        juce::ToggleButton toggle;
        juce::Label separator;
    };

    juce::Label heading;
    juce::Label separator;
    juce::Label modelCaption;
    juce::Label serialCaption;
    juce::TextButton registerButton { "Register" };
    juce::TextButton cancelButton { "Cancel" };
    juce::Viewport listViewport;
    juce::Component listComponent;
    std::vector<std::unique_ptr<Row>> rows;
    juce::StringArray modelTexts;
    juce::StringArray serialTexts;

private:
    void buttonClicked (juce::Button* button) override;
    void registerTicked();
    // What the registry answered: the boxes, and the dialog closed after a registration it took.
    void registrationAnswered (bool opened, int status, bool customerExists);

    MainController& controller;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProductRegistration)
};
