/*
 * Drives the layout page against a simulated device network. A test seeds devices at given ring
 * and index positions, adjusts the setup or the reference controller, and then opens the page,
 * which reads that state while it is built. Checks compare the page's node lists and widgets with
 * the node records, the stored setup and the log of scripted prompts. Clicks and change notices
 * travel through the message loop, so they need a pump or dispatch before their effect is checked,
 * while combo changes sent with a synchronous notification take effect at once.
 */
#include "LayoutPageTestSupport.h"
#include "sim/SimReferenceController.h"
#include "ui/common/Makers.h"
#include "ui/common/HelpComponent.h"
#include "ui/layout/EditGroupComponent.h"

#include <set>
#include <utility>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
using layouttest::LayoutPageFixture;
using Kind = uitest::ScriptedPrompts::Kind;

constexpr uint32_t kFirst = 0x410301, kSecond = 0x410302, kThird = 0x410303;
constexpr uint32_t kUpperBox = 0x410304;
// Devices that join during a test count upwards from here, clear of the fixed ids 0x410301 to
// 0x410304.
constexpr uint32_t kFirstJoining = 0x410310;

// Adds helpers to the shared fixture for reading prompts, preparing the stored style and growing
// the network while a test runs.
class LayoutPage : public LayoutPageFixture
{
protected:
    // Keeps the order in which the prompts appeared, so one comparison against a list proves both
    // their number and their titles.
    juce::StringArray titlesShown()
    {
        juce::StringArray titles;
        for (const auto& shown : rig.prompts.shown)
            titles.add (shown.title);
        return titles;
    }

    // Writes to the setup directly and bypasses the page's selector, so call it before openPage to
    // choose the style the page starts from.
    void setStoredStyle (const juce::String& style)
    {
        rig.setup().layoutStyle = style;
    }

    // The device joins the network and the poll runs until it has taken it in.
    void joinAndTakeIn (uint32_t id)
    {
        rig.controllerRig.addDevice (id, "V830A");
        // The loop ends as soon as the node exists. Ten passes bound the wait, so a device that is
        // not taken in fails the expectation below instead of hanging the test.
        for (int pass = 0; pass < 10 && node (id) == nullptr; ++pass)
            rig.controllerRig.untilFullPass();
        EXPECT_NE (node (id), nullptr) << "the poll did not take device " << id << " in";
    }
};

TEST_F (LayoutPage, ControlsTextsTooltipsAndBounds)
{
    startWith ({});
    // Cancel stays hidden while no setup file is open, so a path is set to let the visibility
    // check in the loop below hold for that button too.
    rig.controller().currentSetupPath = "/some/setup.tav";
    auto& p = openPage (false);

    EXPECT_EQ (p.getComponentID(), "CreateLayout");
    EXPECT_EQ (p.hexGridHostKind(), HexGridHost::Kind::layoutPage);
    EXPECT_EQ (p.styleCaption.getText(), "Layout Style");
    EXPECT_EQ (p.devicesCaption.getText(), "Devices");
    EXPECT_EQ (p.unplacedCaption.getText(), "UnPlaced");
    EXPECT_EQ (p.notUsedCaption.getText(), "Not Used");
    EXPECT_EQ (p.styleSelector.getTooltip(), "Change and select a placement template.");
    EXPECT_EQ (p.styleSelector.getNumItems(), 18);

    // The rows hold references to the page's own buttons, so the table must not outlive the page.
    const struct
    {
        juce::TextButton& button;
        const char* text;
        const char* tooltip;
        juce::Rectangle<int> bounds;
    } buttons[] {
        { p.resetButton, "Reset Layout", "Clear the layout grid and send all the monitors and subwoofers back to the UnPlaced cell.",
          { 10, 336, 150, 32 } },
        { p.cancelButton, "Cancel", "Cancel the system layout definition.", { 10, 560, 150, 32 } },
        { p.confirmButton, "Confirm Layout", "Confirm the system layout and continue to the next phase.", { 740, 560, 150, 32 } },
    };
    for (const auto& b : buttons)
    {
        EXPECT_EQ (b.button.getButtonText(), b.text);
        EXPECT_EQ (b.button.getTooltip(), b.tooltip);
        EXPECT_EQ (b.button.getBounds(), b.bounds) << b.text;
        EXPECT_TRUE (b.button.isVisible()) << b.text;
    }

    // The side cells carry the pseudo rings -1 and -10, the same values a node has while it is
    // unplaced or not used.
    EXPECT_EQ (p.unplacedCell.ring(), -1);
    EXPECT_EQ (p.unplacedCell.getBounds(), juce::Rectangle<int> (84, 130, 97, 84));
    EXPECT_EQ (p.notUsedCell.ring(), -10);
    // The bounding boxes of the two side cells overlap, from x 84 to 107 and from y 172 to 214, so
    // a bounds test alone cannot tell which cell a point belongs to.
    EXPECT_EQ (p.notUsedCell.getBounds(), juce::Rectangle<int> (10, 172, 97, 84));
    EXPECT_EQ (p.stepList.getBounds(), juce::Rectangle<int> (225, 0, 450, 50));
    ASSERT_NE (p.grid(), nullptr);
    // The grid ends at x 730, which leaves 10 pixels before the Confirm button at 740.
    EXPECT_EQ (p.grid()->getBounds(), juce::Rectangle<int> (170, 40, 560, 560));

    // These controls exist and are filled in but stay invisible on this page, which is why their
    // texts, colours and bounds can still be checked below.
    for (juce::Component* hidden : std::initializer_list<juce::Component*> {
             &p.titleLabel, &p.helpButton, &p.layersCaption, &p.layerChip1, &p.layerChip2, &p.layerChip3 })
        EXPECT_FALSE (hidden->isVisible());
    EXPECT_EQ (p.titleLabel.getText(), "Edit Layout");
    EXPECT_EQ (p.layerChip2.label().getText(), "Layer 2");
    EXPECT_EQ (p.layerChip2.label().findColour (juce::Label::textColourId), juce::Colour (0xFFFFA500));
    EXPECT_EQ (p.layerChip2.getBounds(), juce::Rectangle<int> (742, 136, 150, 40));
}

TEST_F (LayoutPage, ListsAndCounters)
{
    // One device for each case: unplaced, not used, placed on ring 1, and an upper box that has no
    // lower box to go with it.
    startWith ({ { kFirst, "V830A", -1, -1, true },
                 { kSecond, "V830A", -10, -10, true },
                 { kThird, "V830A", 1, 0, true },
                 { kUpperBox, "RIDU870Z", -1, -1, true, "TOP-0042" } });
    // Puts the reference controller among the unplaced as well. The counter then reads 2, one node
    // plus the controller, while unplaced() holds a single node.
    rig.controllerRig.adapter().setPosition (-1, -1, 1);
    auto& p = openPage (false);

    EXPECT_EQ (p.unplaced(), (CreateLayoutComponent::NodeList { node (kFirst) })) << "a top unit without its bottom unit is left out";
    EXPECT_EQ (p.notUsed(), (CreateLayoutComponent::NodeList { node (kSecond) }));
    EXPECT_EQ (p.placed(), (CreateLayoutComponent::NodeList { node (kThird) }));
    EXPECT_EQ (p.unplacedCounter.getText(), "2") << "the unplaced reference controller counts";
    EXPECT_EQ (p.notUsedCounter.getText(), "1");
    // The cell reports the reference controller apart from its node, since the controller is not
    // part of the node lists.
    EXPECT_EQ (p.unplacedCell.referenceController(), &rig.controllerRig.adapter());
    EXPECT_EQ (p.notUsedCell.node(), node (kSecond));
    EXPECT_EQ (p.grid()->cellAt (1, 0)->node(), node (kThird));
}

TEST_F (LayoutPage, AStyleThatLeavesADeviceOutsideIsRefused)
{
    // Rings count from 0, so ring 3 is the outermost ring of the four-ring Medium grid and lies
    // outside the three-ring Stereo grid.
    startWith ({ { kFirst, "V830A", 3, 0, true }, { kSecond, "V830A", -1, -1, true }, { kThird, "V830A", -10, -10, true } });
    setStoredStyle ("Medium");
    auto& p = openPage (false);
    ASSERT_EQ (p.grid()->getRingCount(), 4);

    // The synchronous notification runs the page's handler before the call returns, so the prompt
    // and the rollback can be checked without pumping.
    p.styleSelector.setText ("Stereo", juce::sendNotificationSync);

    ASSERT_EQ (rig.prompts.shown.size(), 1u);
    EXPECT_EQ (rig.prompts.shown[0].title, "Devices outside of grid");
    EXPECT_EQ (rig.prompts.shown[0].text,
               "Current setup doesn't fit inside the selected layout style. Please select a compatible layout or rearrange your devices.");
    // A refused choice must leave the selector, the stored style and the grid on the old value
    // together, or the page would show a style the setup does not hold.
    EXPECT_EQ (p.styleSelector.getText(), "Medium");
    EXPECT_EQ (rig.setup().layoutStyle, "Medium");
    EXPECT_EQ (p.grid()->getRingCount(), 4);

    // Without the node on ring 3 the unplaced and unused nodes do not block the style.
    node (kFirst)->placeInLayout (-1, -1, -1, false);
    p.styleSelector.setText ("Stereo", juce::sendNotificationSync);
    // The prompt log is cumulative, so a count still at 1 means the second choice raised nothing
    // new.
    EXPECT_EQ (rig.prompts.shown.size(), 1u);
    EXPECT_EQ (rig.setup().layoutStyle, "Stereo");
    EXPECT_EQ (rig.setup().gridSize, 3);
    EXPECT_EQ (p.grid()->getRingCount(), 3);
}

TEST_F (LayoutPage, InitialStyle)
{
    startWith ({});
    // Stored names are resolved to the selector's own: "small" becomes "Small" and "2.1" becomes
    // "Stereo with sub". The mode matters too: with a grid size of 4 the third row gives Medium in
    // edit mode, while the last gives Stereo outside it.
    const struct
    {
        juce::String stored;
        bool editMode;
        int gridSize;
        juce::String style;
    } rows[] {
        { "small", false, 7, "Small" },
        { "2.1", false, 7, "Stereo with sub" },
        { "", true, 4, "Medium" },
        { "", true, 7, "Huge" },
        { "", false, 4, "Stereo" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.stored + " " + juce::String (row.gridSize));
        // Opening the page writes the resolved style back into the setup, so the style and the
        // grid size are set afresh for each row.
        setStoredStyle (row.stored);
        rig.setup().gridSize = row.gridSize;
        auto& p = openPage (row.editMode);
        EXPECT_EQ (rig.setup().layoutStyle, row.style);
        ASSERT_NE (p.grid(), nullptr);
    }
}

TEST_F (LayoutPage, AStoredStyleThatDoesNotFitLeavesNoGrid)
{
    // Ring 3 does not fit Stereo's three rings. At opening there is no earlier grid to keep, so
    // the page is left without one, and code that uses grid() must allow for null.
    startWith ({ { kFirst, "V830A", 3, 0, true } });
    setStoredStyle ("Stereo");
    auto& p = openPage (false);
    EXPECT_EQ (p.grid(), nullptr);
    EXPECT_EQ (titlesShown(), juce::StringArray ("Devices outside of grid"));
    EXPECT_FALSE (p.cancelButton.isVisible()) << "no setup file is open";
}

TEST_F (LayoutPage, WizardConfirm)
{
    // Confirm reaches the next page through the maker registered for its kind, so the test
    // supplies one that builds the real group page. The registration is not tied to the fixture,
    // hence the empty maker that replaces it at the end.
    uicommon::registerPageMaker (uicommon::PageKind::group, [] (MainController& controller, const uicommon::MakerArguments&) {
        return std::unique_ptr<juce::Component> (std::make_unique<EditGroupComponent> (controller));
    });
    startWith ({ { kFirst, "V830A", -1, -1, true }, { kSecond, "V830A", -1, -1, true } });
    // The controller stays unplaced to the end of the test, which lets the last step show that it
    // does not cause the question by itself.
    rig.controllerRig.adapter().setPosition (-1, -1, 1);

    auto& p = openPage (false);
    rig.host.setContentComponent (page.release());   // the host deletes it when the group page comes
    // triggerClick only posts the click, so the handler runs during the pump that follows.
    p.confirmButton.triggerClick();
    uitest::pump();
    EXPECT_EQ (titlesShown(), juce::StringArray ("Monitors need to be placed!"));
    EXPECT_EQ (rig.prompts.shown.back().text,
               "Monitors on the left side need to be placed in the grid before continuing. Drag the monitor icon to the grid cell "
               "that matches its location in the room, then drop it.");

    // Placing the node directly bypasses the page's drag and drop, so the page must refresh its
    // lists before Confirm looks at them.
    node (kFirst)->placeInLayout (1, 5, 0, false);
    p.updateDeviceLists();
    // Scripts a No for the question that the next Confirm raises about kSecond, which is still
    // unplaced.
    rig.prompts.answers = { false };
    p.confirmButton.triggerClick();
    uitest::pump();
    ASSERT_EQ (rig.prompts.shown.size(), 2u);
    EXPECT_EQ (rig.prompts.shown[1].kind, Kind::question);
    EXPECT_EQ (rig.prompts.shown[1].title, "Notification");
    EXPECT_EQ (rig.prompts.shown[1].text, "There are unplaced devices, are you sure you want to proceed?");
    EXPECT_EQ (rig.host.page.get(), &p) << "No stays";

    // Only the reference controller left unplaced: no question.
    node (kSecond)->placeInLayout (1, 1, 0, false);
    p.updateDeviceLists();
    p.confirmButton.triggerClick();
    uitest::pump();
    EXPECT_EQ (rig.prompts.shown.size(), 2u);
    // The start values differ from the expected 1 and true, so the checks prove that Confirm's
    // result was really read from the group.
    int value = 0;
    bool globalMode = false;
    group().getCrossover (value, globalMode);
    EXPECT_EQ (value, 1) << "no subwoofer: full band";
    EXPECT_TRUE (globalMode);
    ASSERT_NE (rig.host.page, nullptr);
    EXPECT_EQ (rig.host.page->getComponentID(), "EditGroup");
    // Clears the registration so that later tests in the same process do not build a group page
    // through it.
    uicommon::registerPageMaker (uicommon::PageKind::group, {});
}

TEST_F (LayoutPage, EditConfirmWritesTheSetup)
{
    startWith ({ { kFirst, "V830A", 1, 0, true } });
    const auto setupFile = rig.controllerRig.folders.at ("layout.tav");
    rig.controller().currentSetupPath = setupFile.getFullPathName();
    auto& p = openPage (true);

    p.confirmButton.triggerClick();
    uitest::pump();
    EXPECT_TRUE (setupFile.existsAsFile());
    // The counter runs on through the test: a successful save takes it to 1, the failed one leaves
    // it there, and Cancel takes it to 2.
    EXPECT_EQ (rig.host.mainViewShown, 1);

    // A setup path that cannot be written: the page stays with the edits.
    rig.controller().currentSetupPath = setupFile.getChildFile ("below-a-file.tav").getFullPathName();
    // The first Confirm left a regular file at setupFile, so a path beneath it cannot be created
    // and the save is bound to fail.
    p.confirmButton.triggerClick();
    uitest::pump();
    EXPECT_EQ (rig.host.mainViewShown, 1);
    ASSERT_FALSE (rig.prompts.shown.empty());
    EXPECT_EQ (rig.prompts.shown.back().kind, Kind::modalBox);
    EXPECT_EQ (rig.prompts.shown.back().title, "Error");
    EXPECT_EQ (rig.prompts.shown.back().text, "The setup could not be saved.");

    // Cancel leaves even though the setup path still cannot be written, so leaving does not depend
    // on a successful save.
    p.cancelButton.triggerClick();
    uitest::pump();
    EXPECT_EQ (rig.host.mainViewShown, 2);
}

TEST_F (LayoutPage, ResetSendsEveryNodeBackToUnplaced)
{
    startWith ({ { kFirst, "V830A", 1, 0, true }, { kSecond, "T630A", 2, 0, true } });
    // The controller is placed in the grid to show that the reset moves the monitors and the
    // subwoofer but not the controller, whose xPos is still 1 at the end.
    rig.controllerRig.adapter().setPosition (1, 3, 0);
    auto& p = openPage (false);
    // A custom name lets the loop below show that the reset also puts the name back to the model
    // code.
    node (kFirst)->setName ("Right");

    rig.prompts.answers = { false };
    p.resetButton.triggerClick();
    uitest::pump();
    EXPECT_EQ (node (kFirst)->ring(), 1) << "No keeps the layout";

    rig.prompts.answers = { true };
    p.resetButton.triggerClick();
    uitest::pump();
    EXPECT_EQ (rig.prompts.shown.back().text,
               "Placements of all devices will be cleared and moved to the Unplaced cell, are you sure you want to proceed?");
    for (const auto& [id, code] : { std::pair { kFirst, "V830A" }, std::pair { kSecond, "T630A" } })
    {
        EXPECT_EQ (node (id)->ring(), -1);
        EXPECT_EQ (node (id)->index(), -1);
        EXPECT_EQ (node (id)->layer(), -1);
        EXPECT_EQ (node (id)->state(), "notplaced");
        EXPECT_EQ (node (id)->name(), code);
    }
    // The node records change at once, but the notice to the page is queued, so it is delivered
    // here before the page's own list is checked.
    dispatch();
    EXPECT_EQ (p.unplaced().size(), 2u) << "the page heard systemChanged";
    // The counter reads 2 and not 3, because the reference controller sits in the grid.
    EXPECT_EQ (p.unplacedCounter.getText(), "2");
    EXPECT_EQ (rig.controllerRig.adapter().xPos, 1);
}

// At the program's start the layout page is the only listener of the node list, whose notice
// is lost while nobody listens: a device the poll takes in while the page opens reaches
// UnPlaced, whichever of the page's reads the poll's refresh ends at.
TEST_F (LayoutPage, DevicesTakenInWhileThePageOpensReachUnPlaced)
{
    startWith ({ { kFirst, "V830A", -1, -1, true } });
    // With the controller placed, the counter should equal the number of unplaced nodes exactly.
    rig.controllerRig.adapter().setPosition (1, 3, 0);
    auto& controller = rig.controller();
    // The rig's own listener would keep the notice from being lost and so hide the case this test
    // is after.
    controller.systemChanged.removeChangeListener (&rig.controllerRig.systemChanged);

    // Each read of the node list while the page opens lets one more device join and be taken in.
    std::vector<uint32_t> joined;
    bool joining = false;
    controller.afterNodeListCopy = [&] {
        // Taking a device in reads the node list again and re-enters this hook. The exchange sets
        // the flag and returns its old value, so the outer call goes on and nested ones return;
        // without it the hook would recurse without end.
        if (std::exchange (joining, true))
            return;   // the poll's own reads
        // The id is computed before the vector grows, so the first device gets 0x410310 and the
        // next 0x410311.
        joined.push_back (kFirstJoining + (uint32_t) joined.size());
        joinAndTakeIn (joined.back());
        joining = false;
    };
    auto& p = openPage (false);
    // Removes the hook before any further list reads, which would otherwise add devices beyond
    // those joined during opening.
    controller.afterNodeListCopy = nullptr;
    ASSERT_FALSE (joined.empty()) << "the page read no node list while it opened";

    dispatch();
    // Sets are compared because the order of the list does not matter here. With two reads during
    // opening, three ids are expected: kFirst and the two that joined.
    std::set<int64_t> expected { kFirst };
    expected.insert (joined.begin(), joined.end());
    std::set<int64_t> shown;
    for (const auto& each : p.unplaced())
        shown.insert (each->uniqueId());
    EXPECT_EQ (shown, expected);
    EXPECT_EQ (p.unplacedCounter.getText(), juce::String ((int) expected.size()));
}

TEST_F (LayoutPage, OpeningSilencesTheReferenceControllersOutput)
{
    startWith ({}, uitest::PageRig::AddressOne::referenceController);
    auto* referenceController = dynamic_cast<sim::SimReferenceController*> (&rig.controllerRig.network().device (0));
    ASSERT_NE (referenceController, nullptr);
    auto connectors = rig.controllerRig.adapter().connectorSettings();
    // Starts from an audible output so that the change to NONE can be seen, then clears the log so
    // that it holds just what opening the page sends.
    connectors.out = "HEADPHONE";
    rig.controllerRig.adapter().setConnectors (connectors, false);
    ASSERT_EQ (referenceController->connectors.out, "HEADPHONE");
    referenceController->messages.clear();

    openPage (false);

    // The whole log is compared, so the order counts: the output is switched off first, and the
    // reference volume is then set to zero twice.
    EXPECT_EQ (referenceController->messages,
               (std::vector<std::string> { "{\"conn\": {\"out\": \"NONE\"}}", "{\"vol\": {\"ref\": 0.0}}",
                                           "{\"vol\": {\"ref\": 0.0}}" }));
    EXPECT_EQ (referenceController->connectors.out, "NONE");
}

TEST_F (LayoutPage, Screenshot)
{
    // Two devices in the grid and one left unplaced put both areas of the page into the picture.
    startWith ({ { kFirst, "V830A", 1, 5, true }, { kSecond, "V830A", 1, 1, true }, { kThird, "T630A", -1, -1, true } });
    auto& p = openPage (false);
    EXPECT_TRUE (uitest::saveScreenshot (p, "layout-page"));
}
} // namespace

TEST_F (LayoutPage, HiddenHelpButtonOpensTheHelpWindow)
{
    startWith ({});
    auto& p = openPage (false);
    EXPECT_FALSE (p.helpButton.isVisible());
    // The button is hidden but still wired up, so the click is triggered from code.
    p.helpButton.triggerClick();
    uitest::pump (20);
    ASSERT_EQ (rig.host.toolWindows.size(), 1u);
    const auto& opened = rig.host.toolWindows[0];
    EXPECT_EQ (opened.title, "TAV Help");
    EXPECT_EQ (juce::Point<int> (opened.width, opened.height), juce::Point<int> (800, 600));
    ASSERT_NE (dynamic_cast<HelpComponent*> (opened.content.get()), nullptr);

    auto& help = *opened.content;
    // Sizes the content to the window's 800 by 600 so that its children are laid out before their
    // bounds are read.
    help.setSize (800, 600);
    juce::StringArray tree;
    std::vector<juce::Rectangle<int>> bounds;
    // Children are visited in the order they were added, and the indices used further down depend
    // on it: 0 is Close, 1 the text label, and the topics start at 2.
    for (auto* child : help.getChildren())
    {
        if (auto* button = dynamic_cast<juce::Button*> (child))
            tree.add (button->getButtonText());
        else if (auto* label = dynamic_cast<juce::Label*> (child))
        {
            tree.add ("label");
            EXPECT_TRUE (label->getText().startsWith ("Store the current group acoustic settings"));
            EXPECT_TRUE (label->getText().endsWith ("powered up without TAV."));
            EXPECT_EQ (label->getJustificationType(), juce::Justification::topLeft);
            EXPECT_FALSE (label->isEditable());
        }
        bounds.push_back (child->getBounds());
    }
    EXPECT_EQ (tree.joinIntoString ("|"), "Close|label|Placement|Cabling|Layout|Group|FitOra|Syncora|ZudovaVuz");
    const std::vector<juce::Rectangle<int>> expected { { 645, 512, 150, 32 }, { 184, 32, 640, 72 }, { 0, 32, 150, 32 },
                                                       { 0, 88, 150, 32 },    { 0, 176, 150, 32 },  { 0, 232, 150, 32 },
                                                       { 0, 288, 150, 32 },   { 0, 344, 150, 32 },  { 0, 408, 150, 32 } };
    EXPECT_EQ (bounds, expected);
    EXPECT_TRUE (uitest::saveScreenshot (help, "help"));

    auto* placement = dynamic_cast<juce::Button*> (help.getChildComponent (2));
    auto* cabling = dynamic_cast<juce::Button*> (help.getChildComponent (3));
    placement->triggerClick();
    uitest::pump (20);
    cabling->triggerClick();
    uitest::pump (20);
    // The topic buttons behave as one radio group: after Placement and then Cabling, just index 3
    // is on. Starting at 2 skips Close and the label, for which the cast to a button would give
    // null.
    for (int i = 2; i < help.getNumChildComponents(); ++i)
        EXPECT_EQ (dynamic_cast<juce::Button*> (help.getChildComponent (i))->getToggleState(), i == 3) << i;
}
} // namespace
} // namespace TAV_FILE_ID
