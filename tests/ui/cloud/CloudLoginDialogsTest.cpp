/*
 * Drives the cloud's login, organization and user-information dialogs against a simulated cloud
 * server and checks their texts, focus, message boxes and effect on the controller. The fixture
 * starts the controller, connects it to the server and puts an account service on that server; the
 * tests then open a dialog, act on its controls and pump the message loop until the effect shows.
 * Boxes are read from the rig's scripted prompts, which keep adding up until a test clears them,
 * so the order of logins and clears matters. Safe pointers tell when a dialog has been deleted.
 */
#include "cloud/Utils.h"
#include "platform/DefaultProgram.h"
#include "core/MainController.h"
#include "sim/cloud/CloudLoginService.h"
#include "support/core/CloudStandInRig.h"
#include "support/ui/PageRig.h"
#include "ui/cloud/CloudLogin.h"
#include "ui/cloud/CloudOrganizationSelector.h"
#include "ui/cloud/CloudUserInfo.h"
#include "ui/common/DialogUtilities.h"
#include "ui/common/PageHeaderIcons.h"

#include <gtest/gtest.h>

#include <memory>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
using Account = sim::CloudLoginService::Account;
using Organization = sim::CloudLoginService::Organization;
using Kind = uitest::ScriptedPrompts::Kind;

// Compared as a whole with the box text. A wrong password and an absent one-time code both lead to
// this same text, so the box does not say which of the two was at fault.
const juce::String kWrongPassword = "Invalid Email or Password. Please ensure that your Email and Password match on: localhost\r\n\r\n"
                                    "If you have configured two-factor authentication, check the two-factor authentication box and give the input.";
// The logout test expects all of these to read back empty; a key that a login newly stores belongs
// in this list too.
const char* const kStoredLoginKeys[] { "LoginID", "AccessToken", "RefreshToken", "RefreshExpiresIn", "OrganizationID", "OrganizationName" };

// Counts the messages of one broadcaster.
struct MessageCounter : juce::ChangeListener
{
    // Listens from construction to destruction, so the broadcaster must outlive the counter.
    // Change messages are delivered later on the message loop and several sends before a delivery
    // arrive as one, so count tells deliveries, not sends, and needs a pump before it is read.
    explicit MessageCounter (juce::ChangeBroadcaster& source) : broadcaster (source) { broadcaster.addChangeListener (this); }
    ~MessageCounter() override { broadcaster.removeChangeListener (this); }
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    juce::ChangeBroadcaster& broadcaster;
    int count = 0;
};

// Feeds the text as one key press per character, so the editor's own key handling runs as it does
// for a user. New text goes in at the caret.
void typeInto (juce::TextEditor& editor, const juce::String& text)
{
    editor.grabKeyboardFocus();
    for (const juce::juce_wchar c : text)
        editor.keyPressed (juce::KeyPress ((int) c, juce::ModifierKeys(), c));
    uitest::pump (30);   // the editor tells its text change asynchronously
}

// Backspace removes the character before the caret, so the caret must stand at the end of the
// text, as it does after typeInto. From the start of a non-empty text nothing would be removed and
// the loop would not end.
void eraseAll (juce::TextEditor& editor)
{
    while (! editor.isEmpty())
        editor.keyPressed (juce::KeyPress (juce::KeyPress::backspaceKey));
    uitest::pump (30);
}

// The controller on a simulated network, beside the cloud stand-in and its account service.
class CloudLoginDialogs : public ::testing::Test
{
protected:
    // The controller has to run before the cloud can be connected to it, and the server has to be
    // up before an account service is put on it. A failed ASSERT here keeps the test body from
    // running.
    void SetUp() override
    {
        ASSERT_TRUE (rig.start (uitest::PageRig::AddressOne::referenceController));
        ASSERT_TRUE (cloud.started);
        cloud.connect (rig.controller());
        useAccount ({});
    }
    void TearDown() override
    {
        // The chooser is installed through a static function and would outlast this fixture, so a
        // later test's login could still open it.
        Utils::installOrganizationChooser ({});
        for (juce::Component* dialog : { (juce::Component*) login.getComponent(), (juce::Component*) userInfo.getComponent() })
            uicommon::closeDialogOf (dialog);
        // Gives the closing dialogs time to go while the controller they refer to still exists.
        uitest::pump (50);
    }

    // Puts a fresh service on the same server. A test that needs another account calls this again
    // before it logs in, and reads the password back through service->account().
    void useAccount (Account account) { service = std::make_unique<sim::CloudLoginService> (*cloud.server, std::move (account)); }
    MainController& controller() { return rig.controller(); }

    // The login dialog as the opener shows it.
    CloudLogin& openLogin()
    {
        // The window shown below owns the dialog and deletes it on closing. The safe pointer then
        // turns null, which is how the tests see that the window went.
        auto* dialog = new CloudLogin (controller());
        login = dialog;
        (void) uicommon::showDialogWindow (dialog, "Hovrin Cloud Login", 800, 650);
        // The dialog keeps the focus in the e-mail field for its first half second, while the
        // display tells its window of the focus: a test acts after that, as the user does.
        EXPECT_TRUE (uitest::pumpUntil ([dialog] { return dialog->emailEditor.hasKeyboardFocus (true); }));
        // 600 ms outlasts the half second in which the dialog holds the focus; a click or key sent
        // earlier could lose the focus to the e-mail field again.
        uitest::pump (600);
        return *dialog;
    }
    CloudUserInfo& openUserInfo()
    {
        // Unlike openLogin this returns without pumping, so whatever the dialog does later on the
        // message loop has not happened yet.
        auto* dialog = new CloudUserInfo (controller());
        userInfo = dialog;
        (void) uicommon::showDialogWindow (dialog, "Hovrin Cloud Login Info", 800, 650);
        return *dialog;
    }

    // Replaces both texts and notifies the listeners as an edit would. The texts go in untrimmed,
    // so a caller can pass blanks to see what the dialog makes of them.
    void fillIn (CloudLogin& dialog, const juce::String& email, const juce::String& password)
    {
        dialog.emailEditor.setText (email, juce::sendNotification);
        dialog.passwordEditor.setText (password, juce::sendNotification);
    }

    // Clicks Login and waits until the login's boxes came or the window went.
    void clickLogin (CloudLogin& dialog, size_t boxesBefore)
    {
        // triggerClick only posts the click, so nothing has happened when it returns. boxesBefore
        // is the number of boxes already recorded: after one failed login a test passes 1, and the
        // wait ends with the second box or with the deletion of the dialog.
        dialog.loginButton.triggerClick();
        EXPECT_TRUE (uitest::pumpUntil ([&] { return rig.prompts.shown.size() > boxesBefore || login == nullptr; }, 30000));
        uitest::pump (50);
    }

    // Logs in through the dialog with the account's own password.
    void logInThroughTheDialog()
    {
        CloudLogin& dialog = openLogin();
        fillIn (dialog, "user@localhost", juce::String (service->account().password));
        clickLogin (dialog, rig.prompts.shown.size());
        // A failed ASSERT leaves only this helper; the calling test goes on and fails at its own
        // checks.
        ASSERT_TRUE (controller().loggedIn.load());
    }

    // Reads the rig's own settings, not whatever appProperties points to. A key that is not there
    // gives the default, so a caller cannot tell an absent key from an emptied one.
    juce::String stored (const char* key) { return rig.properties.getValue (key, {}); }

    // The order of these members matters. The cloud uses the rig's folder and the service uses the
    // cloud's server, so each is built after what it needs and destroyed before it.
    uitest::PageRig rig;
    controllertest::CloudStandInRig cloud { rig.controllerRig.folders.root };
    std::unique_ptr<sim::CloudLoginService> service;
    // Neither pointer owns its dialog; both turn null when the dialog is deleted.
    juce::Component::SafePointer<CloudLogin> login;
    juce::Component::SafePointer<CloudUserInfo> userInfo;
};

TEST_F (CloudLoginDialogs, LoginDialogShowsItsTextsAndLaysOutAt800By650)
{
    CloudLogin& dialog = openLogin();
    EXPECT_EQ (dialog.heading.getText(), "Please log in by using your MyHovrin account.");
    EXPECT_EQ (dialog.keepLoggedInCaption.getText(), "Keep me logged-in to the Hovrin Cloud (30 days)");
    EXPECT_EQ (dialog.emailPlaceholder.getText(), "Email Address");
    EXPECT_EQ (dialog.passwordPlaceholder.getText(), "Password");
    EXPECT_EQ (dialog.codePlaceholder.getText(), "One-time Code");
    EXPECT_EQ (dialog.portalAddress.getText(), "localhost");
    EXPECT_EQ (dialog.showPasswordCaption.getText(), "Show password");
    EXPECT_EQ (dialog.twoFactorCaption.getText(), "Two-factor authentication");
    EXPECT_EQ (dialog.loginButton.getButtonText(), "Login");
    EXPECT_EQ (dialog.cancelButton.getButtonText(), "Cancel");
    EXPECT_TRUE (dialog.keepLoggedInToggle.getToggleState());
    // 0x2022 is the bullet character, so the password starts out hidden.
    EXPECT_EQ (dialog.passwordEditor.getPasswordCharacter(), (juce::juce_wchar) 0x2022);
    EXPECT_FALSE (dialog.codeEditor.isVisible());
    EXPECT_FALSE (dialog.codeEditor.isEnabled());
    EXPECT_FALSE (dialog.codePlaceholder.isVisible());

    // The rectangles below hold for this size alone, so a different size ends the test here
    // instead of failing each of them.
    ASSERT_EQ (dialog.getWidth(), 800);
    ASSERT_EQ (dialog.getHeight(), 650);
    EXPECT_EQ (dialog.emailEditor.getBounds(), juce::Rectangle<int> (219, 185, 352, 28));
    EXPECT_EQ (dialog.portalAddress.getBounds(), juce::Rectangle<int> (297, 476, 184, 32));
    EXPECT_EQ (dialog.loginButton.getBounds(), juce::Rectangle<int> (640, 610, 150, 32));
    EXPECT_TRUE (uitest::pumpUntil ([&] { return dialog.emailEditor.hasKeyboardFocus (true); }));
    EXPECT_TRUE (uitest::saveScreenshot (dialog, "cloud-login"));
}

// The one-time code is typed while its editor shows, the editor is hidden again by the toggle, and
// the login request is then read on the server. The code must still be in it, so hiding the editor
// neither empties it nor holds its text back.
TEST_F (CloudLoginDialogs, PlaceholdersFollowTheTextAndTheCodeIsSentWhateverTheToggle)
{
    CloudLogin& dialog = openLogin();
    typeInto (dialog.emailEditor, "u");
    EXPECT_FALSE (dialog.emailPlaceholder.isVisible());
    eraseAll (dialog.emailEditor);
    EXPECT_TRUE (dialog.emailPlaceholder.isVisible());

    dialog.showPasswordToggle.triggerClick();
    uitest::pump (50);
    // A password character of 0 makes a text editor show plain text.
    EXPECT_EQ (dialog.passwordEditor.getPasswordCharacter(), 0);
    EXPECT_TRUE (uitest::pumpUntil ([&] { return dialog.passwordEditor.hasKeyboardFocus (true); }));
    dialog.showPasswordToggle.triggerClick();
    uitest::pump (50);
    EXPECT_EQ (dialog.passwordEditor.getPasswordCharacter(), (juce::juce_wchar) 0x2022);

    dialog.twoFactorToggle.triggerClick();
    uitest::pump (50);
    EXPECT_TRUE (dialog.codeEditor.isVisible());
    EXPECT_TRUE (dialog.codeEditor.isEnabled());
    EXPECT_TRUE (uitest::pumpUntil ([&] { return dialog.codeEditor.hasKeyboardFocus (true); }));
    EXPECT_TRUE (dialog.codePlaceholder.isVisible());
    typeInto (dialog.codeEditor, "654321");
    // Switching two-factor off hides the editor and its placeholder and hands the focus back to
    // the password, but leaves the six digits in place.
    dialog.twoFactorToggle.triggerClick();
    uitest::pump (50);
    EXPECT_FALSE (dialog.codeEditor.isVisible());
    EXPECT_FALSE (dialog.codePlaceholder.isVisible());
    EXPECT_TRUE (uitest::pumpUntil ([&] { return dialog.passwordEditor.hasKeyboardFocus (true); }));

    typeInto (dialog.emailEditor, "user@localhost");
    typeInto (dialog.passwordEditor, "wrong");
    // Return in the password editor logs in.
    EXPECT_TRUE (dialog.passwordEditor.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    ASSERT_TRUE (uitest::pumpUntil ([&] { return ! rig.prompts.shown.empty(); }, 30000));
    // A copy of the request list, so that begin and end belong to one container and the iterator
    // found below stays valid. The path is matched by its ending part because the service's root
    // path stands before it.
    const auto logins = cloud.server->requests();
    const auto sent = std::find_if (logins.begin(), logins.end(), [] (const auto& r) { return r.path.find ("/user-login.php") != std::string::npos; });
    ASSERT_NE (sent, logins.end());
    EXPECT_EQ (sent->field ("totp"), "654321");
}

// Builds an event without pressed buttons that names the component as its target. The tests pass
// it straight to the dialog's handlers, which tell by that component what the mouse is on.
juce::MouseEvent mouseOn (juce::Component& component)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (source, {}, juce::ModifierKeys(), 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &component, &component, now, {}, now, 1, false);
}

TEST_F (CloudLoginDialogs, PortalAddressOpensThePortalAndPlaceholdersHandTheFocusOn)
{
    std::vector<juce::StringArray> started;
    // Records the command line instead of starting a browser. The launcher is shared by the whole
    // program and holds a reference to the local list, so it must be taken out before the test
    // returns.
    platform::setProgramLauncher ([&] (const juce::StringArray& arguments) {
        started.push_back (arguments);
        return true;
    });
    CloudLogin& dialog = openLogin();
    dialog.mouseEnter (mouseOn (dialog.portalAddress));
    EXPECT_TRUE (dialog.portalAddress.getFont().isUnderlined());
    EXPECT_EQ (dialog.portalAddress.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    dialog.mouseExit (mouseOn (dialog.portalAddress));
    EXPECT_TRUE (dialog.portalAddress.getFont().isUnderlined()) << "until a placeholder is entered";
    EXPECT_EQ (dialog.portalAddress.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));
    dialog.mouseUp (mouseOn (dialog.portalAddress));
    // Taken out ahead of the ASSERT, whose early return would otherwise leave the launcher
    // pointing at a dead list.
    platform::setProgramLauncher ({});
    ASSERT_EQ (started.size(), 1u);
    // The address is the last argument, whatever program and options come before it.
    EXPECT_EQ (started[0][started[0].size() - 1], "https://localhost");

    dialog.mouseEnter (mouseOn (dialog.passwordPlaceholder));
    EXPECT_FALSE (dialog.portalAddress.getFont().isUnderlined());
    dialog.mouseUp (mouseOn (dialog.passwordPlaceholder));
    EXPECT_TRUE (uitest::pumpUntil ([&] { return dialog.passwordEditor.hasKeyboardFocus (true); }));
}

// Runs the three refused combinations through one open dialog and then checks that the server
// heard nothing, so the refusal comes before any network traffic.
TEST_F (CloudLoginDialogs, EmptyFieldsAreRefusedWithoutARequest)
{
    struct Row
    {
        juce::String email, password, message;
    };
    // The second row shows that trimming comes before the check: three blanks count as an empty
    // address, and the box then names the address alone because the password is there.
    const Row rows[] {
        { "", "", "Email Address and Password cannot be empty!" },
        { "   ", "secret", "Email Address cannot be empty!" },
        { "user@localhost", "", "Password cannot be empty!" },
    };
    CloudLogin& dialog = openLogin();
    cloud.server->clearRequests();
    for (const auto& row : rows)
    {
        // Emptied for each row, so that the wait sees this row's box and index 0 is that box.
        rig.prompts.shown.clear();
        fillIn (dialog, row.email, row.password);
        dialog.loginButton.triggerClick();
        ASSERT_TRUE (uitest::pumpUntil ([&] { return ! rig.prompts.shown.empty(); })) << row.message;
        EXPECT_EQ (rig.prompts.shown[0].title, "Error");
        EXPECT_EQ (rig.prompts.shown[0].text, row.message);
        EXPECT_EQ (rig.prompts.shown[0].icon, juce::MessageBoxIconType::WarningIcon);
        EXPECT_EQ (dialog.emailEditor.getText(), row.email.trim()) << "trimmed into the editor";
    }
    EXPECT_TRUE (cloud.server->requests().empty());
}

// Both blocks use one dialog: the refused login must leave it open for the second to succeed in.
// Boxes add up across them, which is why the second click passes 1 and looks at index 1.
TEST_F (CloudLoginDialogs, LoginOutcomesShowTheirBoxes)
{
    {
        CloudLogin& dialog = openLogin();
        fillIn (dialog, "user@localhost", "wrong");
        clickLogin (dialog, 0);
        ASSERT_EQ (rig.prompts.shown.size(), 1u);
        EXPECT_EQ (rig.prompts.shown[0].title, "Login failed");
        EXPECT_EQ (rig.prompts.shown[0].text, kWrongPassword);
        EXPECT_NE (login, nullptr) << "the dialog stays open";
        EXPECT_FALSE (controller().loggedIn.load());
    }
    {
        MessageCounter online (controller().onlineStateChanged);
        CloudLogin& dialog = *login;
        // The toggle starts switched on, so switching it off shows that the dialog's choice
        // reaches keepLoggedIn.
        dialog.keepLoggedInToggle.setToggleState (false, juce::dontSendNotification);
        // The blanks around the address must be trimmed before sending, or the account would not
        // match.
        fillIn (dialog, " user@localhost ", juce::String (service->account().password));
        clickLogin (dialog, 1);
        ASSERT_EQ (rig.prompts.shown.size(), 2u);
        EXPECT_EQ (rig.prompts.shown[1].title, "Logged in");
        EXPECT_EQ (rig.prompts.shown[1].text, "You are now logged in to the Hovrin Cloud.");
        EXPECT_EQ (rig.prompts.shown[1].icon, juce::MessageBoxIconType::InfoIcon);
        EXPECT_TRUE (uitest::pumpUntil ([&] { return login == nullptr; })) << "the window goes";
        EXPECT_TRUE (controller().loggedIn.load());
        EXPECT_FALSE (controller().keepLoggedIn.load());
        // A lower bound, since a login may deliver more than one online-state message.
        EXPECT_GE (online.count, 1);
    }
}

// The right password without the code is refused with the wrong-password text; adding the code
// lets the same dialog log in. The two-factor toggle is not touched, so the code goes out from an
// editor that is still hidden.
TEST_F (CloudLoginDialogs, OneTimeCodeIsCheckedByTheAccount)
{
    Account account;
    account.oneTimeCode = "123456";
    useAccount (account);
    CloudLogin& dialog = openLogin();
    fillIn (dialog, "user@localhost", juce::String (service->account().password));
    clickLogin (dialog, 0);
    ASSERT_EQ (rig.prompts.shown.size(), 1u);
    EXPECT_EQ (rig.prompts.shown[0].text, kWrongPassword);

    dialog.codeEditor.setText ("123456", juce::sendNotification);
    clickLogin (dialog, 1);
    ASSERT_EQ (rig.prompts.shown.size(), 2u);
    EXPECT_EQ (rig.prompts.shown[1].title, "Logged in");
    EXPECT_TRUE (controller().loggedIn.load());
}

// The server takes the login request but holds its answer, which keeps the progress window up long
// enough to cancel it. The cancelled login must show no box, leave the user logged out and keep
// the dialog open.
TEST_F (CloudLoginDialogs, CancelWhileTheLoginIsHeldShowsNothing)
{
    sim::CloudRoute held;
    held.held = true;
    cloud.server->setRoute ("POST", std::string (sim::CloudLoginService::kLoginRootPath) + "/user-login.php", held);
    CloudLogin& dialog = openLogin();
    fillIn (dialog, "user@localhost", juce::String (service->account().password));
    dialog.loginButton.triggerClick();
    // Waits for the request to arrive, so that the cancel meets a login already under way and not
    // one still to start.
    ASSERT_TRUE (uitest::pumpUntil ([&] { return ! cloud.server->requests().empty(); }));
    // While the login runs, the progress window is the modal component, in front of the login
    // dialog.
    auto* window = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "Hovrin Cloud Login");
    EXPECT_TRUE (uitest::cancelProgressWindow (*window));
    // Leaves time for a late box to appear before the check that there is none.
    uitest::pump (200);
    EXPECT_TRUE (rig.prompts.shown.empty());
    EXPECT_FALSE (controller().loggedIn.load());
    EXPECT_NE (login, nullptr);
}

TEST_F (CloudLoginDialogs, ChooserListsTheOrganizationsAndStoresTheChosenRowsOwnEntry)
{
    {
        // The ids come once as a number and once as a string, and both must be accepted. "Private
        // Organization" is shown as "Personal Account" but stored under the name it was sent with.
        CloudOrganizationSelector chooser (controller(), R"({"content":[{"id":300,"name":"Private Organization"},{"id":"301","name":"Studio"}]})");
        ASSERT_EQ (chooser.rows.size(), 2u);
        EXPECT_EQ (chooser.rows[0].name->getText(), "Personal Account");
        EXPECT_TRUE (chooser.rows[0].toggle->getToggleState());
        EXPECT_FALSE (chooser.rows[1].toggle->getToggleState());
        EXPECT_EQ (chooser.rows[1].toggle->getRadioGroupId(), 1);
        EXPECT_EQ (chooser.title.getText(),
                   "It seems like this email is connected to several accounts.\nPlease select the account you want to log in:");
        EXPECT_TRUE (uitest::saveScreenshot (chooser, "cloud-organization-chooser"));
        chooser.selectButton.triggerClick();
        uitest::pump (50);
        EXPECT_EQ (controller().cloudUser.get().organizationId, "300");
        EXPECT_EQ (controller().cloudUser.get().organizationName, "Private Organization");
    }
    {
        // Two organizations share a name and differ in id. Choosing the second must store 8, which
        // a lookup by name could get wrong by finding 7 first.
        CloudOrganizationSelector chooser (controller(), R"({"content":[{"id":7,"name":"Studio"},{"id":8,"name":"Studio"}]})");
        chooser.rows[1].toggle->setToggleState (true, juce::sendNotification);
        EXPECT_FALSE (chooser.rows[0].toggle->getToggleState());
        chooser.selectButton.triggerClick();
        uitest::pump (50);
        EXPECT_EQ (controller().cloudUser.get().organizationId, "8");
    }
    {
        CloudOrganizationSelector chooser (controller(), R"({"content":[{"id":9,"name":"Other"},{"id":10,"name":"More"}]})");
        chooser.cancelButton.triggerClick();
        uitest::pump (50);
        // The 8 is left from the block before, since all three choosers share one controller.
        EXPECT_EQ (controller().cloudUser.get().organizationId, "8") << "Cancel touches nothing";
    }
}

// Login returns only after the chooser has closed, so the test's part is queued beforehand and
// runs from the message loop that turns while the chooser is modal. Escape must leave the chooser
// open; Cancel ends it, and the login then fails for want of an organization and stores nothing.
TEST_F (CloudLoginDialogs, ModalChooserOfTheLoginCancelledEndsWithoutOrganization)
{
    service->setOrganizations ({ { 1, "One" }, { 2, "Two" }, { 3, "Three" } });
    Utils::installOrganizationChooser (&CloudOrganizationSelector::runModal);
    // Starts as false and is checked after Login, so the test also fails when the queued part ran
    // without finding a chooser.
    bool escapeLeftItOpen = false;
    juce::MessageManager::callAsync ([&] {
        // The modal component may be the chooser or the window around it; in the second case the
        // chooser is the window's content.
        auto* chooser = dynamic_cast<CloudOrganizationSelector*> (juce::Component::getCurrentlyModalComponent());
        auto* window = dynamic_cast<juce::DialogWindow*> (juce::Component::getCurrentlyModalComponent());
        if (window != nullptr)
            chooser = dynamic_cast<CloudOrganizationSelector*> (window->getContentComponent());
        if (chooser == nullptr)
            return;
        EXPECT_EQ (window->getName(), "Select account");
        EXPECT_EQ (chooser->rows.size(), 3u);
        static_cast<juce::Component*> (window)->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        escapeLeftItOpen = window->isCurrentlyModal();
        chooser->cancelButton.triggerClick();
    });
    const juce::String result = Utils::Login (controller(), "user@localhost", juce::String (service->account().password), {});
    EXPECT_TRUE (escapeLeftItOpen);
    EXPECT_EQ (result, "User organization is missing!");
    EXPECT_EQ (stored ("LoginID"), "");
    EXPECT_EQ (stored ("OrganizationID"), "");
}

TEST_F (CloudLoginDialogs, UserInformationShowsTheLoginAndLogsOut)
{
    EXPECT_EQ (CloudUserInfo::accountText (""), "Personal");
    EXPECT_EQ (CloudUserInfo::accountText ("Private Organization"), "Personal");
    EXPECT_EQ (CloudUserInfo::accountText ("Studio"), "Studio");

    logInThroughTheDialog();
    uitest::pump (100);
    // Drops the login's own box, so that index 0 below is the logout's.
    rig.prompts.shown.clear();
    CloudUserInfo& dialog = openUserInfo();
    EXPECT_EQ (dialog.accountValue.getText(), "Stand-in Studio");
    EXPECT_EQ (dialog.firstNameValue.getText(), "Stand");
    EXPECT_EQ (dialog.lastNameValue.getText(), "In");
    EXPECT_EQ (dialog.screenNameValue.getText(), "standin");
    EXPECT_EQ (dialog.emailValue.getText(), "user@localhost");
    EXPECT_TRUE (uitest::saveScreenshot (dialog, "cloud-user-info"));

    juce::Component page;
    PageHeaderIcons icons (page, controller());
    // Set by hand, so that the tooltip checked at the end depends on the logout and not on when
    // the controller last looked at the network.
    controller().cloudOnline.store (true);
    dialog.logoutButton.triggerClick();
    // The window's going and the end of the login are separate events, so the wait asks for both.
    ASSERT_TRUE (uitest::pumpUntil ([&] { return userInfo == nullptr && ! controller().loggedIn.load(); }, 30000));
    uitest::pump (200);
    for (const char* key : kStoredLoginKeys)
        EXPECT_EQ (stored (key), "") << key;
    ASSERT_FALSE (rig.prompts.shown.empty());
    EXPECT_EQ (rig.prompts.shown[0].title, "Logged Out");
    EXPECT_EQ (rig.prompts.shown[0].text, "You logged out from your Cloud account!");
    icons.updateCloudIcon();   // as the pages do on the online-state message
    EXPECT_EQ (icons.cloudIcon.getTooltip(), "Non logged in and Online");
}

// Settings whose "LoginID" cannot be emptied.
struct StickyLoginProperties : InMemoryAppProperties
{
    void setValue (const juce::String& key, const juce::var& value) override
    {
        if (key == "LoginID" && value.toString().isEmpty())
            return;
        InMemoryAppProperties::setValue (key, value);
    }
};

TEST_F (CloudLoginDialogs, FailedLogOutKeepsTheUserLoggedIn)
{
    controller().loggedIn.store (true);
    rig.properties.setValue ("LoginID", "5001");
    StickyLoginProperties sticky;
    sticky.setValue ("LoginID", "5001");
    // The settings are reached through a global pointer, aimed here at a local object. It is put
    // back before the first ASSERT, whose early return would leave it pointing at a destroyed
    // object.
    AppProperties* previous = appProperties;
    appProperties = &sticky;
    CloudUserInfo& dialog = openUserInfo();
    dialog.logoutButton.triggerClick();
    // The dialog must be gone before the settings are swapped back, so that the logout has run
    // against the sticky ones.
    EXPECT_TRUE (uitest::pumpUntil ([&] { return userInfo == nullptr; }));
    appProperties = previous;
    ASSERT_EQ (rig.prompts.shown.size(), 1u);
    EXPECT_EQ (rig.prompts.shown[0].title, "Logout Failed");
    EXPECT_EQ (rig.prompts.shown[0].text, "Could not log out from your Cloud account!");
    EXPECT_TRUE (controller().loggedIn.load());
}

TEST_F (CloudLoginDialogs, EachDialogsDestructionSendsOneStateChange)
{
    for (int kind = 0; kind < 2; ++kind)
    {
        MessageCounter changes (controller().controllerStateChanged);
        // Lets messages left from the round before arrive, then starts from zero. The count covers
        // opening as well as closing, so opening must send nothing if the total is to be 1.
        uitest::pump (50);
        changes.count = 0;
        if (kind == 0)
            openLogin().cancelButton.triggerClick();
        else
            openUserInfo().cancelButton.triggerClick();
        EXPECT_TRUE (uitest::pumpUntil ([&] { return login == nullptr && userInfo == nullptr; }));
        // The message follows the deletion through the loop, and a second one sent later would
        // still be caught here.
        uitest::pump (100);
        EXPECT_EQ (changes.count, 1) << kind;
    }
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
