#pragma once

#include "ComponentDrawableIcon.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class MainController;

// The cloud and power icons in the header of the layout page, the group page and the monitor
// control panel. The icons are children of the page, which places them and paints their
// pictures (paintPictures) at full opacity; a left press on the power icon switches the system
// power, one on the cloud icon opens the login or user-information dialog, and entering the
// cloud icon checks the cloud service's reachability first.
class PageHeaderIcons : public juce::MouseListener
{
public:
    PageHeaderIcons (juce::Component& page, MainController& controller);
    ~PageHeaderIcons() override;

    PageHeaderIcons (const PageHeaderIcons&) = delete;
    PageHeaderIcons& operator= (const PageHeaderIcons&) = delete;

    // With `toggle` the system power is switched first (power-up arms the signal detection
    // 3000 ms later); then the picture and tooltip follow the power status.
    void updatePowerIcon (bool toggle);
    // The picture and tooltip follow the cloud service's reachability and the login.
    void updateCloudIcon();
    // Draws both pictures, fitted and centred, into their icons' bounds.
    void paintPictures (juce::Graphics& g) const;
    // The setup wizard's header: its step list centred at the top, the icons at the right.
    void placeWizardHeader (juce::Component& stepList, int pageWidth);

    ComponentDrawableIcon cloudIcon;
    ComponentDrawableIcon powerIcon;
    juce::Drawable* cloudPicture() const { return cloud.get(); }
    juce::Drawable* powerPicture() const { return power.get(); }

    // The icons' mouse, heard directly: only a left press without the right button counts.
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseEnter (const juce::MouseEvent& e) override;

private:
    void openCloudDialog();
    juce::Colour buttonColour() const;
    juce::Colour greenColour() const;

    juce::Component& page;
    MainController& controller;
    std::unique_ptr<juce::Drawable> cloud;
    std::unique_ptr<juce::Drawable> power;
};
