#pragma once

#include "FirstRoad.h"
#include "UserHands.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace apptest
{
// The Services menu opened with a click on its name, once it reads `expectedText` first, and its
// first item taken with the keys.
std::vector<RoadStep> servicesItemOne (ProgramFixture& program, const juce::String& expectedText);

// The text of the Services menu's first item, as the menu would show it now.
juce::String firstServicesItem (ProgramFixture& program);

// OK on the box titled `title` (an empty title too).
RoadStep okOnBox (const juce::String& title);

// Services > "Login to MyHovrin", the account typed into the login dialog, Login, "Stand-in
// Studio" chosen among the account's organizations, Select, and OK on "Logged in".
std::vector<RoadStep> logInFromServicesMenu (ProgramFixture& program, const juce::String& email, const juce::String& password);

// Services > "KORVE Report Order" before any calibration: its status check's warning box
// "KORVE Order", and OK on it.
std::vector<RoadStep> reportOrderWithoutCalibration (ProgramFixture& program);

// Services > "KORVE Report Order" after a calibration: "Yes" to its question "KORVE Order", the
// "KORVE Report Order" progress window, and OK on the information box "KORVE order" that tells
// the order placed.
std::vector<RoadStep> reportOrderPlaced (ProgramFixture& program);

// Services > "Product Registration": the dialog lists `rowCount` devices, all ticked; Register,
// and OK on the "Product Registration" box, after which the dialog has closed.
std::vector<RoadStep> registerProductsFromServicesMenu (ProgramFixture& program, size_t rowCount);

// File > "Save to Cloud" on the monitor control panel, its "Save to Cloud" progress window, and OK
// on the information box without a title that tells the setup saved.
std::vector<RoadStep> saveToCloudFromFileMenu (ProgramFixture& program);

// File > "Open from Cloud": the dialog lists `fileName` first; a click on its name, Open, and OK
// on the information box without a title that tells the setup downloaded.
std::vector<RoadStep> openFromCloudFromFileMenu (ProgramFixture& program, const juce::String& fileName);

// Services > "Get Support": `description` typed into the "TAV Support" dialog, the privacy policy
// agreed to, Send, the "Get Support" progress window, and OK on "Support Request Sent".
std::vector<RoadStep> supportRequestFromServicesMenu (ProgramFixture& program, const juce::String& description);

// The content of the open dialog window titled `title`, when it is of the kind.
template <typename Kind>
Kind* dialogContent (const juce::String& title)
{
    auto* window = dynamic_cast<juce::DialogWindow*> (screen::topModal());
    if (window == nullptr || window->getName() != title)
        return nullptr;
    return dynamic_cast<Kind*> (window->getContentComponent());
}
} // namespace apptest
