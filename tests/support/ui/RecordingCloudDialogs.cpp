/*
 * Installs cloud dialog makers that count each call and forward it to the replaceable login and
 * userInfo functions; the destructor installs an empty set.
 */
#include "RecordingCloudDialogs.h"

namespace uitest
{
RecordingCloudDialogs::RecordingCloudDialogs()
{
    login = [] (MainController&) { return std::make_unique<juce::Component> ("CloudLogin"); };
    userInfo = [] (MainController&) { return std::make_unique<juce::Component> ("CloudUserInfo"); };

    uicommon::CloudDialogs dialogs;
    // login is read when the dialog is made, so a test can replace it after construction.
    dialogs.makeLogin = [this] (MainController& controller) {
        ++loginsMade;
        return login (controller);
    };
    dialogs.makeUserInfo = [this] (MainController& controller) {
        ++userInfosMade;
        return userInfo (controller);
    };
    uicommon::installCloudDialogs (std::move (dialogs));
}

RecordingCloudDialogs::~RecordingCloudDialogs()
{
    uicommon::installCloudDialogs ({});
}
} // namespace uitest
