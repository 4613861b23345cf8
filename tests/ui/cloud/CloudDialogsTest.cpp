/*
 * Presses a page header's cloud icon twice, first logged out and then logged in, and checks the
 * name, title and size of the dialogs the host was asked for. The real cloud makers are put into
 * the rig before the header is built, and the host's record of its dialogs is what gets compared.
 */
#include "ui/cloud/CloudDialogMakers.h"
#include "ui/cloud/CloudLogin.h"
#include "ui/cloud/CloudUserInfo.h"
#include "support/ui/PageRig.h"
#include "ui/common/PageHeaderIcons.h"

#include "core/MainController.h"

#include <gtest/gtest.h>

namespace TAV_FILE_ID
{
namespace
{
TEST (CloudDialogs, TheHeaderOpensTheCloudsOwnDialogs)
{
    uitest::PageRig rig;
    ASSERT_TRUE (rig.start (uitest::PageRig::AddressOne::referenceController));
    const auto dialogs = cloud::makeCloudDialogs();
    rig.cloudDialogs.login = dialogs.makeLogin;
    rig.cloudDialogs.userInfo = dialogs.makeUserInfo;

    juce::Component page;
    PageHeaderIcons icons (page, rig.controller());
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    // The handler is called directly, so the event itself has to name the icon as the component
    // that was pressed.
    const juce::MouseEvent leftPress (source, {}, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f, 0.0f,
                                      0.0f, 0.0f, &icons.cloudIcon, &icons.cloudIcon, now, {}, now, 1, false);
    icons.mouseDown (leftPress);
    // No login takes place: the flag alone decides that the second press asks for CloudUserInfo.
    rig.controller().loggedIn.store (true);
    icons.mouseDown (leftPress);

    ASSERT_EQ (rig.host.dialogs.size(), 2u);
    EXPECT_EQ (rig.host.dialogs[0].className, "CloudLogin");
    EXPECT_EQ (rig.host.dialogs[0].title, "Hovrin Cloud Login");
    EXPECT_EQ (rig.host.dialogs[0].width, 800);
    EXPECT_EQ (rig.host.dialogs[0].height, 650);
    EXPECT_EQ (rig.host.dialogs[1].className, "CloudUserInfo");
    EXPECT_EQ (rig.host.dialogs[1].title, "Hovrin Cloud Login Info");
}
} // namespace
} // namespace TAV_FILE_ID
