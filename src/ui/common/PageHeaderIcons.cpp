/*
 * Keeps the two header pictures, their tooltips and their mouse handling in step with the
 * controller's power, connection and login state. The pictures are recoloured in place when an
 * update method runs, and the page then repaints and draws them through paintPictures. Mouse
 * events on the icons lead back to those update methods or to a cloud dialog. The page and the
 * controller are held by reference, so both must outlive this object.
 */
#include "PageHeaderIcons.h"

#include "BinaryData.h"
#include "CloudDialogs.h"
#include "DelayedCall.h"
#include "ShellHost.h"
#include "ThemeColours.h"
#include "core/MainController.h"

namespace
{
constexpr int kArmSignalDetectionDelayMs = 3000;
const juce::Colour kFigureLoggedIn (0xFFD3D3D3);
const juce::Colour kFigureLoggedOut (0xFF000000);

std::unique_ptr<juce::Drawable> picture (const char* data, int size)
{
    return juce::Drawable::createFromImageData (data, (size_t) size);
}
} // namespace

PageHeaderIcons::PageHeaderIcons (juce::Component& owner, MainController& mainController)
    : page (owner),
      controller (mainController),
      cloud (picture (BinaryData::logged_online_icon_svg, BinaryData::logged_online_icon_svgSize)),
      power (picture (BinaryData::PowerON3_svg, BinaryData::PowerON3_svgSize))
{
    page.addAndMakeVisible (cloudIcon);
    page.addAndMakeVisible (powerIcon);
    // With false, events from children nested in an icon are not reported, so eventComponent is
    // the icon itself and can be compared by address in the handlers.
    cloudIcon.addMouseListener (this, false);
    powerIcon.addMouseListener (this, false);
}

PageHeaderIcons::~PageHeaderIcons()
{
    cloudIcon.removeMouseListener (this);
    powerIcon.removeMouseListener (this);
}

juce::Colour PageHeaderIcons::buttonColour() const
{
    return page.findColour (juce::TextButton::buttonColourId);
}

juce::Colour PageHeaderIcons::greenColour() const
{
    return page.findColour (themeGreenColourId);
}

void PageHeaderIcons::updatePowerIcon (bool toggle)
{
    if (toggle)
    {
        // Only status 1 counts as on; any other value makes the toggle power the system up.
        if (controller.getSystemPowerStatus() == 1)
        {
            controller.setPower (false, "tav");
        }
        else
        {
            controller.setPower (true, "tav");
            // The page may be gone when this runs; the controller outlives every page.
            MainController* const arming = &controller;
            uicommon::callAfterDelay (kArmSignalDetectionDelayMs, [arming] { arming->armSignalDetection(); });
        }
    }

    // Read again after the switch, so the picture shows what the controller reports now and not
    // what was requested.
    const bool on = controller.getSystemPowerStatus() == 1;
    // Null when the image data gave no drawable; the tooltip is still set. replaceColour changes
    // only parts that have exactly the first colour, so each state swaps out the other state's
    // colour, and repeating a state changes nothing.
    if (power != nullptr)
    {
        if (on)
            (void) power->replaceColour (buttonColour(), greenColour());
        else
            (void) power->replaceColour (greenColour(), buttonColour());
    }
    page.repaint();
    powerIcon.setTooltip (TRANS (on ? "Power down system" : "Power up system"));
}

void PageHeaderIcons::updateCloudIcon()
{
    // Each flag is read once, so picture and tooltip agree even if a flag changes meanwhile.
    const bool online = controller.cloudOnline.load();
    const bool loggedIn = controller.loggedIn.load();
    if (cloud != nullptr)
    {
        if (online)
            (void) cloud->replaceColour (buttonColour(), greenColour());
        else
            (void) cloud->replaceColour (greenColour(), buttonColour());
        if (loggedIn)
            (void) cloud->replaceColour (kFigureLoggedOut, kFigureLoggedIn);
        else
            (void) cloud->replaceColour (kFigureLoggedIn, kFigureLoggedOut);
    }

    const char* tip = loggedIn ? (online ? "Logged in and Online" : "Logged in and Offline")
                               : (online ? "Non logged in and Online" : "Non logged in and Offline");
    cloudIcon.setTooltip (TRANS (tip));
    page.repaint();
}

void PageHeaderIcons::placeWizardHeader (juce::Component& stepList, int pageWidth)
{
    // For a page 1000 wide the list spans 275 to 725, the cloud icon 920 to 950 and the power icon
    // 960 to 990. Below a width of 610 the list runs into the cloud icon.
    stepList.setBounds (pageWidth / 2 - 225, 0, 450, 50);
    cloudIcon.setBounds (pageWidth - 80, 16, 30, 30);
    powerIcon.setBounds (pageWidth - 40, 16, 30, 30);
}

void PageHeaderIcons::paintPictures (juce::Graphics& g) const
{
    // The icon bounds are relative to the page, so g must be the page's own graphics context.
    if (cloud != nullptr)
        cloud->drawWithin (g, cloudIcon.getBounds().toFloat(), juce::RectanglePlacement::centred, 1.0f);
    if (power != nullptr)
        power->drawWithin (g, powerIcon.getBounds().toFloat(), juce::RectanglePlacement::centred, 1.0f);
}

void PageHeaderIcons::mouseDown (const juce::MouseEvent& e)
{
    if (! e.mods.isLeftButtonDown() || e.mods.isRightButtonDown())
        return;
    if (e.eventComponent == &powerIcon)
        updatePowerIcon (true);
    else if (e.eventComponent == &cloudIcon)
        openCloudDialog();
}

void PageHeaderIcons::mouseEnter (const juce::MouseEvent& e)
{
    if (e.eventComponent != &cloudIcon)
        return;
    controller.checkInternetConnection();
    updateCloudIcon();
}

void PageHeaderIcons::openCloudDialog()
{
    const auto& dialogs = uicommon::cloudDialogs();
    // Either dialog maker may be unset. A logged-in user without a user-information maker gets no
    // dialog, not the login one.
    if (controller.loggedIn.load())
    {
        if (dialogs.makeUserInfo)
            (void) showDialog (dialogs.makeUserInfo (controller).release(), TRANS ("Hovrin Cloud Login Info"), 800, 650);
    }
    else if (dialogs.makeLogin)
    {
        (void) showDialog (dialogs.makeLogin (controller).release(), TRANS ("Hovrin Cloud Login"), 800, 650);
    }
}
