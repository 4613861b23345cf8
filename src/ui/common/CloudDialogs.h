#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace uicommon
{
// How the page headers reach the cloud's login and user-information dialogs, which sit in a
// higher layer: the application installs the makers at start.
struct CloudDialogs
{
    std::function<std::unique_ptr<juce::Component>()> makeLogin;
    std::function<std::unique_ptr<juce::Component>()> makeUserInfo;
};

// Empty makers remove them.
void installCloudDialogs (CloudDialogs dialogs);
const CloudDialogs& cloudDialogs();
} // namespace uicommon
