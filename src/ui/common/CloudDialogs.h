#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class MainController;

namespace uicommon
{
// How the page headers reach the cloud's login and user-information dialogs, which sit in a
// higher layer: the application installs the makers at start.
struct CloudDialogs
{
    using Maker = std::function<std::unique_ptr<juce::Component> (MainController& controller)>;
    Maker makeLogin;
    Maker makeUserInfo;
};

// Empty makers remove them.
void installCloudDialogs (CloudDialogs dialogs);
const CloudDialogs& cloudDialogs();
} // namespace uicommon
