#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The main window's content. Its menus and pages come with their own work; until then it
// shows the background and keeps the window's title.
class MainComponent : public juce::Component
{
public:
    MainComponent();
    ~MainComponent() override;

    void paint (juce::Graphics& g) override;
};

// The one MainComponent; null while the main window does not exist.
MainComponent* getMainComponent();

// Makes the main window's title: "TAV  " and the version, " (" environment ")" when the cloud
// environment is not "prod", and " [ " setup file name or "New" " ]". Sets it as the name of the
// top-level window holding MainComponent, and returns it.
juce::String makeVersionText();
