// The road of a user who logs in to the cloud from the Services menu and out again, on the
// program started as the launch script starts it: the simulated studio and the cloud stand-in.
#include "app/AppGlobals.h"
#include "core/MainController.h"
#include "support/app/CloudStandInProcess.h"
#include "support/app/FirstRoad.h"
#include "support/app/UserHands.h"
#include "ui/cloud/CloudLogin.h"
#include "ui/cloud/CloudOrganizationSelector.h"
#include "ui/cloud/CloudUserInfo.h"

namespace
{
using namespace apptest;

constexpr int kServicesMenu = 4;   // File, Group Preset, Setup, Settings, Services, Help

juce::MenuBarComponent* menuBar (ProgramFixture& program)
{
    return program.mainContent() != nullptr ? screen::find<juce::MenuBarComponent> (*program.mainContent()) : nullptr;
}

// The text of the Services menu's first item, as the menu would show it now.
juce::String firstServicesItem (ProgramFixture& program)
{
    auto* bar = menuBar (program);
    auto* model = bar != nullptr ? bar->getModel() : nullptr;
    if (model == nullptr)
        return {};
    const auto menu = model->getMenuForIndex (kServicesMenu, model->getMenuBarNames()[kServicesMenu]);
    for (juce::PopupMenu::MenuItemIterator items (menu); items.next();)
        if (! items.getItem().isSeparator)
            return items.getItem().text;
    return {};
}

// Opens the Services menu with a click on its name, where the bar lays it out.
void openServicesMenu (ProgramFixture& program)
{
    auto* bar = menuBar (program);
    auto* model = bar != nullptr ? bar->getModel() : nullptr;
    if (model == nullptr)
        { ADD_FAILURE() << "no menu bar"; return; }
    const auto names = model->getMenuBarNames();
    int x = 0;
    for (int index = 0; index < kServicesMenu; ++index)
        x += bar->getLookAndFeel().getMenuBarItemWidth (*bar, index, names[index]);
    x += bar->getLookAndFeel().getMenuBarItemWidth (*bar, kServicesMenu, names[kServicesMenu]) / 2;
    hands::clickAt (*bar, { x, bar->getHeight() / 2 });
}

// The Services menu opened and its first item taken with the keys.
std::vector<RoadStep> servicesItemOne (ProgramFixture& program, const juce::String& expectedText)
{
    auto* p = &program;
    return { { "Services reads \"" + expectedText + "\"",
               [p, expectedText] { return screen::topModal() == nullptr && firstServicesItem (*p) == expectedText; },
               [p] { openServicesMenu (*p); } },
             { "its first item", [] { return dynamic_cast<juce::DialogWindow*> (screen::topModal()) == nullptr && screen::topModal() != nullptr; },
               [] {
                   auto* menu = screen::topModal();
                   hands::press (*menu, juce::KeyPress (juce::KeyPress::downKey));
                   hands::press (*menu, juce::KeyPress (juce::KeyPress::returnKey));
               } } };
}

// The content of the open dialog window titled `title`, when it is of the kind.
template <typename Kind>
Kind* dialogContent (const juce::String& title)
{
    auto* window = dynamic_cast<juce::DialogWindow*> (screen::topModal());
    if (window == nullptr || window->getName() != title)
        return nullptr;
    return dynamic_cast<Kind*> (window->getContentComponent());
}

juce::AlertWindow* boxTitled (const juce::String& title)
{
    auto* box = dynamic_cast<juce::AlertWindow*> (screen::topModal());
    return box != nullptr && box->getName() == title ? box : nullptr;
}

RoadStep okOnBox (const juce::String& title)
{
    return { "OK on \"" + title + "\"",
             [title] {
                 auto* box = boxTitled (title);
                 return box != nullptr && screen::findButton (*box, "OK") != nullptr;
             },
             [title] { hands::click (*screen::findButton (*boxTitled (title), "OK")); } };
}

// The row of the chooser that shows the organization's name; null while none does.
juce::ToggleButton* chooserRow (const juce::String& name)
{
    auto* chooser = dialogContent<CloudOrganizationSelector> ("Select account");
    if (chooser == nullptr)
        return nullptr;
    for (auto& row : chooser->rows)
        if (row.name->getText() == name && row.toggle->isShowing())
            return row.toggle.get();
    return nullptr;
}

class CloudLoginRoad : public ProgramFixture
{
};
} // namespace

TEST_F (CloudLoginRoad, LogsInToTheStudioFromTheServicesMenuAndOutAgain)
{
    const CloudStandInProcess standIn (juce::File (CLOUD_STANDIN), root.at ("cloud-standin"));
    ASSERT_TRUE (standIn.isReady()) << "the cloud stand-in did not start";
    const juce::String email = standIn.emailAddress();
    const juce::String password = standIn.password();
    ASSERT_TRUE (email.isNotEmpty() && password.isNotEmpty()) << "account.json holds no account";
    ASSERT_TRUE (startProgram ("--simulate=auto --cloud=" + standIn.cloudSettings().getFullPathName()));

    auto road = servicesItemOne (*this, "Login to MyHovrin");
    road.push_back ({ "the login dialog, its account typed", [] { return dialogContent<CloudLogin> ("Hovrin Cloud Login") != nullptr; },
                      [email, password] {
                          auto* login = dialogContent<CloudLogin> ("Hovrin Cloud Login");
                          EXPECT_EQ (login->getWidth(), 800);
                          EXPECT_EQ (login->getHeight(), 650);
                          hands::typeInto (login->emailEditor, email);
                          hands::typeInto (login->passwordEditor, password);
                      } });
    road.push_back ({ "Login",
                      [email, password] {
                          auto* login = dialogContent<CloudLogin> ("Hovrin Cloud Login");
                          return login != nullptr && login->emailEditor.getText() == email && login->passwordEditor.getText() == password;
                      },
                      [] { hands::click (dialogContent<CloudLogin> ("Hovrin Cloud Login")->loginButton); } });
    road.push_back ({ "the chooser's \"Stand-in Studio\"", [] { return chooserRow ("Stand-in Studio") != nullptr; },
                      [] { hands::click (*chooserRow ("Stand-in Studio")); } });
    road.push_back ({ "Select",
                      [] {
                          auto* studio = chooserRow ("Stand-in Studio");
                          return studio != nullptr && studio->getToggleState();
                      },
                      [] { hands::click (dialogContent<CloudOrganizationSelector> ("Select account")->selectButton); } });
    road.push_back (okOnBox ("Logged in"));
    for (auto& step : servicesItemOne (*this, "MyHovrin (standin)"))
        road.push_back (std::move (step));
    road.push_back ({ "Logout in the user information",
                      [] {
                          auto* info = dialogContent<CloudUserInfo> ("Hovrin Cloud Login Info");
                          return info != nullptr && info->logoutButton.isShowing();
                      },
                      [email] {
                          auto* info = dialogContent<CloudUserInfo> ("Hovrin Cloud Login Info");
                          EXPECT_EQ (info->accountValue.getText(), "Stand-in Studio");
                          EXPECT_EQ (info->emailValue.getText(), email);
                          hands::click (info->logoutButton);
                      } });
    road.push_back (okOnBox ("Logged Out"));
    road.push_back ({ "Services reads \"Login to MyHovrin\" again",
                      [this] { return screen::topModal() == nullptr && firstServicesItem (*this) == "Login to MyHovrin"; },
                      {} });

    juce::String failure;
    ASSERT_TRUE (walkRoad (std::move (road), failure)) << failure;
    EXPECT_FALSE (mainController->loggedIn.load());
    stopProgram();
}
