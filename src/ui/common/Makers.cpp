/*
 * Two tables, one for pages and one for window contents, map a kind to the function that builds
 * its component. Registering and making go through two shared templates, so both tables follow the
 * same rules. The firmware update window takes the same path and then hands its content to a
 * dialog.
 */
#include "Makers.h"

#include "ShellHost.h"

#include <map>

namespace uicommon
{
namespace
{
// Message thread only.
std::map<PageKind, Maker>& pageMakers()
{
    // Built at the first call, so a registration made during static initialisation still finds a
    // constructed map.
    static std::map<PageKind, Maker> makers;
    return makers;
}

std::map<ContentKind, Maker>& contentMakers()
{
    static std::map<ContentKind, Maker> makers;
    return makers;
}

template <typename Kind>
void registerMaker (std::map<Kind, Maker>& makers, Kind kind, Maker maker)
{
    // A second maker for a kind replaces the first, and erasing a kind that has none does nothing.
    if (maker)
        makers[kind] = std::move (maker);
    else
        makers.erase (kind);
}

template <typename Kind>
std::unique_ptr<juce::Component> make (const std::map<Kind, Maker>& makers, Kind kind, const char* what,
                                       MainController& controller, const MakerArguments& arguments)
{
    const auto found = makers.find (kind);
    if (found == makers.end())
    {
        juce::Logger::writeToLog (juce::String ("No maker for ") + what + " " + juce::String ((int) kind));
        return nullptr;
    }
    return found->second (controller, arguments);
}
} // namespace

void registerPageMaker (PageKind kind, Maker maker)
{
    registerMaker (pageMakers(), kind, std::move (maker));
}

void registerContentMaker (ContentKind kind, Maker maker)
{
    registerMaker (contentMakers(), kind, std::move (maker));
}

std::unique_ptr<juce::Component> makePage (PageKind kind, MainController& controller, const MakerArguments& arguments)
{
    return make (pageMakers(), kind, "page", controller, arguments);
}

std::unique_ptr<juce::Component> makeContent (ContentKind kind, MainController& controller, const MakerArguments& arguments)
{
    return make (contentMakers(), kind, "content", controller, arguments);
}

void showFirmwareUpdateWindow (MainController& controller)
{
    constexpr int kFirmwareWindowWidth = 800, kFirmwareWindowHeight = 650;
    auto content = makeContent (ContentKind::firmwareUpdateWindow, controller);
    // Null also when a registered maker itself returned nothing, in which case no log line is
    // written here.
    if (content == nullptr)
        return;
    showDialog (content.release(), TRANS ("Hovrin Firmware Update"), kFirmwareWindowWidth, kFirmwareWindowHeight);
}
} // namespace uicommon
