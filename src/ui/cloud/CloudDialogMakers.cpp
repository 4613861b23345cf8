/*
 * Supplies two factories that build the login and user-information dialogs on demand, so a holder
 * of the makers needs neither dialog class, only juce::Component.
 */
#include "CloudDialogMakers.h"
#include "CloudLogin.h"
#include "CloudUserInfo.h"

namespace cloud
{
uicommon::CloudDialogs makeCloudDialogs()
{
    uicommon::CloudDialogs dialogs;
    dialogs.makeLogin = [] (MainController& controller) { return std::unique_ptr<juce::Component> (new CloudLogin (controller)); };
    dialogs.makeUserInfo = [] (MainController& controller) {
        return std::unique_ptr<juce::Component> (new CloudUserInfo (controller));
    };
    return dialogs;
}
} // namespace cloud
