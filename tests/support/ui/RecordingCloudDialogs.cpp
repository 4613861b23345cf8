#include "RecordingCloudDialogs.h"

namespace uitest
{
RecordingCloudDialogs::RecordingCloudDialogs()
{
    login = [] { return std::make_unique<juce::Component> ("CloudLogin"); };
    userInfo = [] { return std::make_unique<juce::Component> ("CloudUserInfo"); };

    uicommon::CloudDialogs dialogs;
    dialogs.makeLogin = [this] {
        ++loginsMade;
        return login();
    };
    dialogs.makeUserInfo = [this] {
        ++userInfosMade;
        return userInfo();
    };
    uicommon::installCloudDialogs (std::move (dialogs));
}

RecordingCloudDialogs::~RecordingCloudDialogs()
{
    uicommon::installCloudDialogs ({});
}
} // namespace uitest
