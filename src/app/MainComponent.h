#pragma once

#include "ui/common/ShellHost.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The main window's content and the shell's host while it lives. Its menus and page switching
// come with their own work; until then it shows the background, keeps the window's title and
// holds the page given to it as its one child.
class MainComponent : public juce::Component, public ShellHost
{
public:
    MainComponent();
    ~MainComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    void setContentComponent (juce::Component* page) override;
    void showMainView() override {}
    juce::Component* currentPage() override;
    juce::Component& component() override { return *this; }
    // "TAV  " and the version, " (" environment ")" when the cloud environment is not "prod",
    // and " [ " setup file name or "New" " ]". Sets it as the name of the top-level window
    // holding this component, and returns it.
    juce::String makeVersionText() override;

private:
    std::unique_ptr<juce::Component> page;
};
