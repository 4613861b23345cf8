#include "CloudDialogMakers.h"
#include "CloudLogin.h"
#include "CloudUserInfo.h"

CloudLogin::CloudLogin()
{
    setName ("Hovrin Cloud Login");
}

CloudUserInfo::CloudUserInfo()
{
    setName ("Hovrin Cloud Login Info");
}

namespace cloud
{
uicommon::CloudDialogs makeCloudDialogs()
{
    uicommon::CloudDialogs dialogs;
    dialogs.makeLogin = [] { return std::unique_ptr<juce::Component> (new CloudLogin()); };
    dialogs.makeUserInfo = [] { return std::unique_ptr<juce::Component> (new CloudUserInfo()); };
    return dialogs;
}
} // namespace cloud
