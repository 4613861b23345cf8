/*
 * Builds the dialog that shows who is logged in to the cloud and offers a logout. The constructor
 * reads the user state from the controller and fills the value labels from it; setSize then
 * triggers resized(), which places the children. Either button ends in buttonClicked, which closes
 * the dialog, with logOut run first for the logout button. The destructor notifies the
 * controller's state listeners, so they hear of the dialog's end however it was closed.
 */
#include "CloudUserInfo.h"

#include "cloud/Utils.h"
#include "core/MainController.h"
#include "ui/common/DialogUtilities.h"
#include "ui/common/Prompts.h"
#include "ui/common/RunWithProgress.h"

namespace
{
constexpr float kUserInfoFontHeight = 15.0f;
// Compared with the organization name from the user state, so it stays untranslated; accountText
// translates the text it returns instead.
constexpr const char* kPrivateOrganizationName = "Private Organization";
} // namespace

CloudUserInfo::CloudUserInfo (MainController& controllerToUse) : controller (controllerToUse)
{
    setName ("Hovrin Cloud Login Info");
    // Label and start text side by side, so that one loop can style and add them. The value texts
    // are placeholders: each is overwritten below from the user state, and an empty field there
    // leaves its label empty.
    const std::pair<juce::Label*, juce::String> texts[] {
        { &headline, TRANS ("You are logged in to the Hovrin Cloud.") },
        { &accountCaption, TRANS ("User Account:") },         { &accountValue, TRANS ("Personal") },
        { &firstNameCaption, TRANS ("First Name:") },         { &firstNameValue, TRANS ("First Name") },
        { &lastNameCaption, TRANS ("Last Name:") },           { &lastNameValue, TRANS ("Last Name") },
        { &screenNameCaption, TRANS ("Screen Name:") },       { &screenNameValue, TRANS ("Screen Name") },
        { &emailCaption, TRANS ("Email Address:") },          { &emailValue, TRANS ("Email Address") },
    };
    addAndMakeVisible (groupBox);
    groupBox.setText (TRANS ("User Information"));
    for (const auto& [label, text] : texts)
    {
        label->setText (text, juce::dontSendNotification);
        label->setFont (juce::Font (kUserInfoFontHeight, juce::Font::plain));
        label->setJustificationType (juce::Justification::centredLeft);
        addAndMakeVisible (label);
    }
    logoutButton.setButtonText (TRANS ("Logout"));
    cancelButton.setButtonText (TRANS ("Cancel"));
    for (juce::TextButton* button : { &logoutButton, &cancelButton })
    {
        addAndMakeVisible (button);
        button->addListener (this);
    }

    // Taken once into a local, so the five values come from the same state even if the login
    // changes meanwhile. The labels do not follow later changes.
    const CloudUserState user = controller.cloudUser.get();
    accountValue.setText (accountText (user.organizationName), juce::dontSendNotification);
    firstNameValue.setText (user.firstName, juce::dontSendNotification);
    lastNameValue.setText (user.lastName, juce::dontSendNotification);
    screenNameValue.setText (user.userName, juce::dontSendNotification);
    emailValue.setText (user.emailAddress, juce::dontSendNotification);
    setSize (600, 400);
}

CloudUserInfo::~CloudUserInfo()
{
    // sendChangeMessage only queues the notification, so listeners run later from the message
    // loop, when this object is already gone.
    controller.controllerStateChanged.sendChangeMessage();
}

juce::String CloudUserInfo::accountText (const juce::String& organizationName)
{
    // The match is exact and case-sensitive: "" and "Private Organization" both give the
    // translated "Personal", while "private organization" would be shown as it stands.
    if (organizationName.isEmpty() || organizationName == kPrivateOrganizationName)
        return TRANS ("Personal");
    return organizationName;
}

void CloudUserInfo::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void CloudUserInfo::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    headline.setBounds (12, 16, 328, 24);
    // Centred with 16 pixels free on either side: at width 600 it starts at 300 - 284 = 16 and is
    // 568 wide.
    groupBox.setBounds (w / 2 - (w - 32) / 2, 61, w - 32, 291);
    const std::pair<juce::Label*, juce::Label*> rows[] { { &accountCaption, &accountValue },
                                                         { &firstNameCaption, &firstNameValue },
                                                         { &lastNameCaption, &lastNameValue },
                                                         { &screenNameCaption, &screenNameValue },
                                                         { &emailCaption, &emailValue } };
    // One top per entry of rows, in the same order; a row added there needs its top here, as the
    // loop counts by rows. The last row ends at 316, inside the group box, which ends at 352.
    const int rowTops[] { 104, 149, 194, 243, 292 };
    for (size_t i = 0; i < std::size (rows); ++i)
    {
        rows[i].first->setBounds (35, rowTops[i], 150, 24);
        rows[i].second->setBounds (158, rowTops[i], 240, 24);
    }
    logoutButton.setBounds (w - 160, h - 40, 150, 32);
    cancelButton.setBounds (10, h - 40, 150, 32);
}

void CloudUserInfo::buttonClicked (juce::Button* button)
{
    // The close below follows for both buttons, and also after a failed logout. Whatever logOut
    // starts must therefore not depend on this dialog.
    if (button == &logoutButton)
        logOut();
    uicommon::closeDialogOf (this);
}

void CloudUserInfo::logOut()
{
    // Clearing the stored login decides the outcome. If it fails, no login check is started and
    // the failure box is the sole result.
    if (! Utils::ClearStoredLogin())
    {
        uicommon::prompts().showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, TRANS ("Logout Failed"),
                                                 TRANS ("Could not log out from your Cloud account!"));
        return;
    }
    uicommon::prompts().showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, TRANS ("Logged Out"),
                                             TRANS ("You logged out from your Cloud account!"));
    // The stored login is gone, so the check ends logged out; a cancel only cuts its requests short.
    MainController* const session = &controller;
    // The worker captures the controller pointer and not this, because buttonClicked closes the
    // dialog right after logOut returns. The empty last argument means that nothing is left to do
    // when the check ends.
    uicommon::runWithProgress (
        TRANS ("Logout"), true,
        [session] (platform::ProgressReporter&, std::shared_ptr<platform::HttpCancelToken> token) {
            session->checkCloudLogin (std::move (token));
        },
        {});
}
