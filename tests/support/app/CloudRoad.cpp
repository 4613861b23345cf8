/*
 * Builds scripted walks through the program's cloud menus and dialogs, as lists of steps that pair
 * a condition on the screen with an action by mouse or key. Building a list clicks nothing: the
 * work sits in lambdas that run later, step by step. Conditions and actions look their menu, box
 * or dialog up anew, so no pointer to a window is carried from one step to the next. Actions use
 * what they find without testing it for null in most places, so an action may run only once its
 * own condition has held. The fixture passed in must outlive the list.
 */
#include "CloudRoad.h"

#include "UserHands.h"
#include "ui/cloud/CloudLogin.h"
#include "ui/cloud/CloudOpen.h"
#include "ui/cloud/CloudOrganizationSelector.h"
#include "ui/cloud/CloudSupport.h"
#include "ui/cloud/ProductRegistration.h"

namespace apptest
{
namespace
{
// Counted from zero. Both the place of the click and the lookup of the menu's items rest on it, so
// it has to change when a menu is added or removed before Services.
constexpr int kServicesMenu = 4;   // File, Group Preset, Setup, Settings, Services, Help

juce::MenuBarComponent* menuBar (ProgramFixture& program)
{
    // Null while the program has no main content yet, or no bar in it; the callers test for that
    // before they go on.
    return program.mainContent() != nullptr ? screen::find<juce::MenuBarComponent> (*program.mainContent()) : nullptr;
}

// Opens the Services menu with a click on its name, where the bar lays it out.
void openServicesMenu (ProgramFixture& program)
{
    auto* bar = menuBar (program);
    auto* model = bar != nullptr ? bar->getModel() : nullptr;
    // ADD_FAILURE records the failure but does not leave the function, so the return is what keeps
    // the code below from using a null bar.
    if (model == nullptr)
        { ADD_FAILURE() << "no menu bar"; return; }
    const auto names = model->getMenuBarNames();
    // The widths of the names to the left are added up, then half of the Services name, so the
    // click lands in its middle. With names 40, 100, 60 and 70 wide and a Services name of 80, x
    // is 270 + 40 = 310.
    int x = 0;
    for (int index = 0; index < kServicesMenu; ++index)
        x += bar->getLookAndFeel().getMenuBarItemWidth (*bar, index, names[index]);
    x += bar->getLookAndFeel().getMenuBarItemWidth (*bar, kServicesMenu, names[kServicesMenu]) / 2;
    hands::clickAt (*bar, { x, bar->getHeight() / 2 });
}

// The row of the chooser that shows the organization's name; null while none does.
juce::ToggleButton* chooserRow (const juce::String& name)
{
    auto* chooser = dialogContent<CloudOrganizationSelector> ("Select account");
    if (chooser == nullptr)
        return nullptr;
    // The first match wins when two rows share a name. A row whose toggle is not showing is passed
    // over, so the row returned is one a user could click.
    for (auto& row : chooser->rows)
        if (row.name->getText() == name && row.toggle->isShowing())
            return row.toggle.get();
    return nullptr;
}
} // namespace

// Asks the bar's model for the menu instead of opening it, so a condition can call this repeatedly
// without anything popping up on the screen. Separators before the first item are passed over.
// Without a menu bar, or with no item besides separators, the text is empty.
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

namespace
{
// The Services menu opened once its first item reads `expectedText`, and the item `downPresses`
// key presses down (separators are passed over) taken.
std::vector<RoadStep> servicesItem (ProgramFixture& program, const juce::String& expectedText, const juce::String& item, int downPresses)
{
    // The lambdas outlive this call, so they hold the texts by copy and the fixture by pointer.
    auto* p = &program;
    return { { "Services reads \"" + expectedText + "\"",
               [p, expectedText] { return screen::topModal() == nullptr && firstServicesItem (*p) == expectedText; },
               [p] { openServicesMenu (*p); } },
             { item, [] { return dynamic_cast<juce::DialogWindow*> (screen::topModal()) == nullptr && screen::topModal() != nullptr; },
               [downPresses] {
                   // The condition above lets through a modal component that is not a dialog
                   // window, which here is the menu just opened. The first Down reaches the first
                   // item, so 1 takes the first and 2 the second; Return then triggers it. The
                   // counts given by the callers follow the order of the menu's items.
                   auto* menu = screen::topModal();
                   for (int i = 0; i < downPresses; ++i)
                       hands::press (*menu, juce::KeyPress (juce::KeyPress::downKey));
                   hands::press (*menu, juce::KeyPress (juce::KeyPress::returnKey));
               } } };
}

// Compares only the start, because what follows the parenthesis names the account. The logged-out
// text "Login to MyHovrin" does not start this way, so it gives false.
bool loggedInServices (ProgramFixture& program)
{
    return firstServicesItem (program).startsWith ("MyHovrin (");
}
} // namespace

std::vector<RoadStep> servicesItemOne (ProgramFixture& program, const juce::String& expectedText)
{
    return servicesItem (program, expectedText, "its first item", 1);
}

std::vector<RoadStep> reportOrderWithoutCalibration (ProgramFixture& program)
{
    // The text "MyHovrin (the user)" ends up only in the step's label: the next line replaces the
    // condition that would have compared it, so any logged-in account will do.
    auto road = servicesItem (program, "MyHovrin (the user)", "its \"KORVE Report Order\"", 2);
    road.front().ready = [p = &program] { return screen::topModal() == nullptr && loggedInServices (*p); };
    // The framework keeps a box's message to itself: the status check's box is the warning under
    // the order's title.
    road.push_back ({ "the warning \"KORVE Order\"",
                      [] {
                          auto* box = screen::boxTitled ("KORVE Order");
                          return box != nullptr && box->getAlertType() == juce::MessageBoxIconType::WarningIcon;
                      },
                      [] {} });
    // The step before only waits for the warning and presses nothing, so the box is still open for
    // this one to close.
    road.push_back (okOnBox ("KORVE Order"));
    return road;
}

std::vector<RoadStep> reportOrderPlaced (ProgramFixture& program)
{
    auto road = servicesItem (program, "MyHovrin (the user)", "its \"KORVE Report Order\"", 2);
    // Replaced for the same reason as in the road without a calibration: the account's name is not
    // known here.
    road.front().ready = [p = &program] { return screen::topModal() == nullptr && loggedInServices (*p); };
    // A failed status check warns under the same title; the question is what a calibration brings.
    road.push_back ({ "\"Yes\" to the question \"KORVE Order\"",
                      [] {
                          // A warning under this title does not meet the condition, so a failed
                          // status check stops the road here and is not answered with "Yes".
                          auto* box = screen::boxTitled ("KORVE Order");
                          return box != nullptr && box->getAlertType() != juce::MessageBoxIconType::WarningIcon
                                 && screen::findButton (*box, "Yes") != nullptr;
                      },
                      [] {
                          auto* box = screen::boxTitled ("KORVE Order");
                          // The condition lets any icon but the warning through; this check
                          // narrows it to the question icon. It does not stop the click when it
                          // fails.
                          EXPECT_EQ (box->getAlertType(), juce::MessageBoxIconType::QuestionIcon);
                          hands::click (*screen::findButton (*box, "Yes"));
                      } });
    road.push_back ({ "the information box \"KORVE order\"",
                      [] {
                          // A refusal meets the condition too, so the road need not wait for an
                          // information box that will not come; this step's action then reports
                          // it. The titles "KORVE Order" and "KORVE order" differ only in the case
                          // of one letter, and the lookups depend on that.
                          if (auto* refused = screen::boxTitled ("KORVE Order"); refused != nullptr && refused->getAlertType() == juce::MessageBoxIconType::WarningIcon)
                              return true;   // the step after fails on it
                          auto* box = screen::boxTitled ("KORVE order");
                          return box != nullptr && box->getAlertType() == juce::MessageBoxIconType::InfoIcon;
                      },
                      [] { EXPECT_EQ (screen::boxTitled ("KORVE Order"), nullptr) << "the order was refused"; } });
    road.push_back (okOnBox ("KORVE order"));
    return road;
}

std::vector<RoadStep> registerProductsFromServicesMenu (ProgramFixture& program, size_t rowCount)
{
    // Three presses of Down: the account, the report order, then the registration.
    auto road = servicesItem (program, "MyHovrin (the user)", "its \"Product Registration\"", 3);
    road.front().ready = [p = &program] { return screen::topModal() == nullptr && loggedInServices (*p); };
    road.push_back ({ "the dialog lists the devices, ticked",
                      [rowCount] {
                          // The number of rows has to match exactly, so a list that is still
                          // filling, or one with a device too many, does not pass.
                          auto* dialog = dialogContent<ProductRegistration> ("Hovrin Product Registration");
                          if (dialog == nullptr || dialog->rows.size() != rowCount)
                              return false;
                          // One row that is unticked or not showing holds the step back, so
                          // Register is clicked only with the whole list selected.
                          for (const auto& row : dialog->rows)
                              if (! row->toggle.getToggleState() || ! row->toggle.isShowing())
                                  return false;
                          return true;
                      },
                      [] {
                          auto* dialog = dialogContent<ProductRegistration> ("Hovrin Product Registration");
                          EXPECT_EQ (dialog->getWidth(), 800);
                          EXPECT_EQ (dialog->getHeight(), 650);
                          hands::click (dialog->registerButton);
                      } });
    road.push_back ({ "the box that tells the products pre-registered",
                      [] {
                          auto* box = screen::boxTitled ("Product Registration");
                          return box != nullptr && box->getAlertType() == juce::MessageBoxIconType::InfoIcon;
                      },
                      [] {} });
    road.push_back (okOnBox ("Product Registration"));
    // Waits until no modal component is left. A road that follows needs this as well, since
    // opening a menu starts from a screen without one.
    road.push_back ({ "the dialog closed", [] { return screen::topModal() == nullptr; }, [] {} });
    return road;
}

// The title is captured by copy because the step is used after this call has ended. The condition
// asks for the box and for its "OK" button, and the action relies on both when it dereferences
// them.
RoadStep okOnBox (const juce::String& title)
{
    return { "OK on \"" + title + "\"",
             [title] {
                 auto* box = screen::boxTitled (title);
                 return box != nullptr && screen::findButton (*box, "OK") != nullptr;
             },
             [title] { hands::click (*screen::findButton (*screen::boxTitled (title), "OK")); } };
}

std::vector<RoadStep> logInFromServicesMenu (ProgramFixture& program, const juce::String& email, const juce::String& password)
{
    // Here the exact text is compared, so the road starts only while nobody is logged in.
    auto road = servicesItemOne (program, "Login to MyHovrin");
    road.push_back ({ "the login dialog, its account typed", [] { return dialogContent<CloudLogin> ("Hovrin Cloud Login") != nullptr; },
                      [email, password] {
                          // The size checks are EXPECTs, so a wrong size is reported and the
                          // typing still goes ahead.
                          auto* login = dialogContent<CloudLogin> ("Hovrin Cloud Login");
                          EXPECT_EQ (login->getWidth(), 800);
                          EXPECT_EQ (login->getHeight(), 650);
                          hands::typeInto (login->emailEditor, email);
                          hands::typeInto (login->passwordEditor, password);
                      } });
    road.push_back ({ "Login",
                      [email, password] {
                          // Reads both editors back before Login is clicked, so the click cannot
                          // go out with an account typed only in part.
                          auto* login = dialogContent<CloudLogin> ("Hovrin Cloud Login");
                          return login != nullptr && login->emailEditor.getText() == email && login->passwordEditor.getText() == password;
                      },
                      [] { hands::click (dialogContent<CloudLogin> ("Hovrin Cloud Login")->loginButton); } });
    road.push_back ({ "the chooser's \"Stand-in Studio\"", [] { return chooserRow ("Stand-in Studio") != nullptr; },
                      [] { hands::click (*chooserRow ("Stand-in Studio")); } });
    road.push_back ({ "Select",
                      [] {
                          // The row has to be ticked before Select is clicked; the click in the
                          // step before is what should tick it.
                          auto* studio = chooserRow ("Stand-in Studio");
                          return studio != nullptr && studio->getToggleState();
                      },
                      [] { hands::click (dialogContent<CloudOrganizationSelector> ("Select account")->selectButton); } });
    road.push_back (okOnBox ("Logged in"));
    return road;
}

namespace
{
// The File menu opened with a click on its name, and the item `upPresses` places from its
// bottom (Exit the first) taken with the keys.
std::vector<RoadStep> fileMenuItemFromTheBottom (ProgramFixture& program, const juce::String& item, int upPresses)
{
    // Counting from the bottom keeps the number of presses independent of the items further up in
    // the menu. Items added below the wanted one do change it.
    auto* p = &program;
    std::vector<RoadStep> road;
    road.push_back ({ "open the File menu", [p] { return p->currentPage() != nullptr && screen::topModal() == nullptr; },
                      [p] {
                          auto* bar = screen::find<juce::MenuBarComponent> (*p->mainContent());
                          if (bar == nullptr)
                              { ADD_FAILURE() << "no menu bar"; return; }
                          // No widths need adding up for the first menu: a point 12 pixels from
                          // the left edge already lies on its name.
                          hands::clickAt (*bar, { 12, bar->getHeight() / 2 });   // "File", the first menu
                      } });
    road.push_back ({ item, [] { return screen::topModal() != nullptr; },
                      [upPresses] {
                          // The first Up goes to the last item, so 1 takes Exit and 3 takes the
                          // third item from the bottom.
                          auto* menu = screen::topModal();
                          for (int i = 0; i < upPresses; ++i)
                              hands::press (*menu, juce::KeyPress (juce::KeyPress::upKey));
                          hands::press (*menu, juce::KeyPress (juce::KeyPress::returnKey));
                      } });
    return road;
}
} // namespace

std::vector<RoadStep> saveToCloudFromFileMenu (ProgramFixture& program)
{
    auto road = fileMenuItemFromTheBottom (program, "Save to Cloud (from the bottom: Exit, Import Setup..., Save to Cloud)", 3);
    // Presses nothing and only requires that the progress window is seen before the road goes on
    // to the result.
    road.push_back ({ "the \"Save to Cloud\" progress window", [] { return screen::boxTitled ("Save to Cloud") != nullptr; }, [] {} });
    // The framework keeps a box's message to itself: the saved setup's box is the one without a
    // title and with the information icon (a failed save warns under a title).
    road.push_back ({ "the box that tells the setup saved",
                      [] {
                          auto* box = screen::boxTitled ({});
                          return box != nullptr && box->getAlertType() == juce::MessageBoxIconType::InfoIcon;
                      },
                      [] {} });
    road.push_back (okOnBox ({}));
    return road;
}

std::vector<RoadStep> openFromCloudFromFileMenu (ProgramFixture& program, const juce::String& fileName)
{
    auto road = fileMenuItemFromTheBottom (program, "Open from Cloud (from the bottom: Exit, Import Setup..., Save to Cloud, Open from Cloud)", 4);
    road.push_back ({ "the listed setup's name clicked",
                      [fileName] {
                          // Only the first row is looked at, so the setup has to be listed first;
                          // further down the list it does not meet the condition.
                          auto* dialog = dialogContent<CloudOpen> ("Open from Cloud");
                          return dialog != nullptr && dialog->rows.names[0].isShowing() && dialog->rows.names[0].getText() == fileName;
                      },
                      [] {
                          auto* dialog = dialogContent<CloudOpen> ("Open from Cloud");
                          EXPECT_EQ (dialog->getWidth(), 800);
                          EXPECT_EQ (dialog->getHeight(), 650);
                          hands::click (dialog->rows.names[0]);
                      } });
    // The click on the name should tick the row's toggle. Open waits for that tick, so it is not
    // pressed with nothing selected.
    road.push_back ({ "Open", [] {
                          auto* dialog = dialogContent<CloudOpen> ("Open from Cloud");
                          return dialog != nullptr && dialog->rows.toggles[0].getToggleState();
                      },
                      [] { hands::click (dialogContent<CloudOpen> ("Open from Cloud")->openButton); } });
    road.push_back ({ "the box that tells the setup downloaded",
                      [] {
                          // The icon is tested before OK is pressed, because the step that presses
                          // it looks only at the title and the button.
                          auto* box = screen::boxTitled ({});
                          return box != nullptr && box->getAlertType() == juce::MessageBoxIconType::InfoIcon;
                      },
                      [] {} });
    road.push_back (okOnBox ({}));
    return road;
}
std::vector<RoadStep> supportRequestFromServicesMenu (ProgramFixture& program, const juce::String& description)
{
    // Opens the menu itself and does not go through servicesItem, because that would tie the road
    // to the text of the first item. This one starts whatever that item reads, once a page is up
    // and nothing modal is open.
    auto* p = &program;
    std::vector<RoadStep> road;
    road.push_back ({ "open the Services menu", [p] { return p->currentPage() != nullptr && screen::topModal() == nullptr; },
                      [p] { openServicesMenu (*p); } });
    // Its items: the account, the report order, the registration and, below a separator, "Get Support".
    road.push_back ({ "Get Support", [] { return dynamic_cast<juce::DialogWindow*> (screen::topModal()) == nullptr && screen::topModal() != nullptr; },
                      [] {
                          auto* menu = screen::topModal();
                          // The separator takes no press of its own: the account is 1, the order
                          // 2, the registration 3 and "Get Support" 4.
                          for (int i = 0; i < 4; ++i)
                              hands::press (*menu, juce::KeyPress (juce::KeyPress::downKey));
                          hands::press (*menu, juce::KeyPress (juce::KeyPress::returnKey));
                      } });
    road.push_back ({ "the support dialog, the problem described and the policy agreed to",
                      [] {
                          auto* dialog = dialogContent<CloudSupport> ("TAV Support");
                          return dialog != nullptr && dialog->descriptionEditor.isShowing();
                      },
                      [description] {
                          auto* dialog = dialogContent<CloudSupport> ("TAV Support");
                          EXPECT_EQ (dialog->getWidth(), 800);
                          EXPECT_EQ (dialog->getHeight(), 650);
                          hands::typeInto (dialog->descriptionEditor, description);
                          hands::click (dialog->consentToggle);
                      } });
    road.push_back ({ "Send",
                      [description] {
                          // Send is clicked only when the description reads back whole and the
                          // button is enabled, so a click on a disabled button cannot pass for a
                          // sent request.
                          auto* dialog = dialogContent<CloudSupport> ("TAV Support");
                          return dialog != nullptr && dialog->descriptionEditor.getText() == description && dialog->sendButton.isEnabled();
                      },
                      [] { hands::click (dialogContent<CloudSupport> ("TAV Support")->sendButton); } });
    road.push_back (okOnBox ("Support Request Sent"));
    return road;
}
} // namespace apptest
