#include "CalibrationPageFixture.h"
#include "core/PartnerChecks.h"
#include "devices/DeviceModel.h"
#include "sim/cloud/CloudCorrectionFiles.h"
#include "support/core/CloudStandInRig.h"
#include "ui/calibration/RiVozComponent.h"
#include "ui/layout/HexDeviceComponent.h"

#include <gtest/gtest.h>

#include <functional>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
using namespace calibrationtest;
using Kind = uitest::ScriptedPrompts::Kind;

constexpr uint32_t kWooferMainLeft = 0x400201, kWooferUnitLeft = 0x400202, kSubwooferBass = 0x400203;

// The woofer-extension page on the page rig's network, its measurement windows recorded.
class WooferPageRig : public CalibrationPageRig
{
public:
    struct WooferLaunch
    {
        // The page that asked for the measurement; the tests compare it with the address of the
        // open page.
        calibration::CalibrationOwner* owner;
        int position;
        bool local;
    };

    WooferPageRig()
    {
        // The page class has one launcher, shared by its pages, and this lambda records into the
        // rig made last. A second rig in a test therefore takes over the launches from the first.
        RiVozComponent::setMeasurementLauncher (
            [this] (MainController&, calibration::CalibrationOwner& owner, int position, bool local) {
                wooferLaunches.push_back ({ &owner, position, local });
            });
    }
    // The launcher holds this rig's address, so it is emptied with the rig. After a nested rig has
    // gone no recording launcher is left, even if an outer rig still lives.
    ~WooferPageRig() { RiVozComponent::setMeasurementLauncher ({}); }
    // A copy would share the launcher, which points at one particular rig, and its destructor
    // would empty it too early.
    WooferPageRig (const WooferPageRig&) = delete;
    WooferPageRig& operator= (const WooferPageRig&) = delete;

    RiVozComponent& openWooferPage()
    {
        // The host owns the page. Calling this again on the same rig replaces the page and ends
        // the references taken to the former one.
        rig.host.setContentComponent (new RiVozComponent (rig.controller()));
        return wooferPage();
    }
    // Valid while the woofer page is the host's content; after Skip, Previous or another change of
    // page the cast gives null.
    RiVozComponent& wooferPage() { return *dynamic_cast<RiVozComponent*> (rig.host.page.get()); }

    void setGroup (const std::function<void (GroupRecord&)>& change)
    {
        // Held for the whole change, since the controller's group data is guarded by this mutex.
        // The callback runs before the function returns, so it may refer to the caller's locals.
        const Lock lock (rig.controller().nodeListMutex);
        change (group());
    }

    std::vector<WooferLaunch> wooferLaunches;
};

class WooferPage : public ::testing::Test, public WooferPageRig
{
};

// Gives the visible text of a label, combo box or button, so that one table can describe controls
// of different types. Others, such as sliders and the separator, give an empty string, which is
// what their rows expect.
juce::String wooferPageControlText (juce::Component& control)
{
    if (auto* label = dynamic_cast<juce::Label*> (&control))
        return label->getText();
    if (auto* combo = dynamic_cast<juce::ComboBox*> (&control))
        return combo->getText();
    if (auto* button = dynamic_cast<juce::Button*> (&control))
        return button->getButtonText();
    return {};
}

// ---- the page ----

TEST_F (WooferPage, BuiltPage)
{
    start();   // two monitors, no woofer extension: the five modes all the same
    auto& p = openWooferPage();
    EXPECT_EQ (p.getComponentID(), "ZudovaVuz");
    EXPECT_EQ (p.hexGridHostKind(), HexGridHost::Kind::wooferExtension);
    EXPECT_EQ (p.getOwnerComponent(), &p);
    EXPECT_FALSE (p.isMeasurementStarted());
    // The bounds in the table hold for 600 by 400, so the size is set before they are compared.
    p.setSize (600, 400);   // as the page is made; the shell fills its window with it

    const juce::String sliderTip = "Select a crossover window for the woofer system calibration algorithm.";
    // One row for each control: the text as read by wooferPageControlText, the tooltip, and the
    // bounds within the page.
    const struct
    {
        juce::Component& control;
        juce::String text;
        juce::String tooltip;
        juce::Rectangle<int> bounds;
    } controls[] {
        { p.groupNameLabel, group().name(), "Group preset name.", { 10, 53, 200, 24 } },
        { p.separator, "", "", { 10, 76, 150, 2 } },
        { p.modeLabel, "Calibration Mode", "", { 10, 90, 150, 24 } },
        { p.wooferModeCombo, "Complementary",
          "Select the woofer system operating mode. Check the TAV manual for more info about the modes.", { 10, 114, 150, 24 } },
        { p.methodCombo, "Cloud Zudovavuz",
          "Use Cloud Zudovavuz (recommended) or Local Zudovavuz (need to be installed separately).", { 10, 142, 150, 24 } },
        { p.crossoverLabel, "Select the crossover limits to main monitor.", "", { 10, 176, 164, 40 } },
        { p.lowerCrossoverSlider, "", sliderTip, { 10, 231, 64, 55 } },
        { p.dashLabel, "-", "", { 70, 233, 24, 10 } },
        { p.upperCrossoverSlider, "", sliderTip, { 82, 231, 64, 55 } },
        { p.unitLabel, "Hz", "", { 140, 237, 24, 10 } },
        { p.pairInstruction, "Click a woofer extension and monitor icons to define a calibration pair. A pair marked [1] etc.", "",
          { 10, 296, 164, 70 } },
        { p.instruction, "Click 'Start Calibration' button and follow instructions.", "", { 10, 376, 163, 52 } },
        { p.startButton, "Start Calibration", "Start the woofer system calibration.", { 10, 435, 150, 32 } },
        { p.resultsHint, "Click the woofer extension or monitor icon to review or edit results after calibration.", "",
          { 440, 270, 150, 130 } },
        { p.skipButton, "Skip ZudovaVuz", "Skip the woofer system calibration and continue to the next phase.", { 440, 360, 150, 32 } },
        { p.cancelButton, "Cancel", "", { 10, 313, 150, 32 } },
        { p.previousButton, "Previous", "Back to the previous page.", { 10, 360, 150, 32 } },
        { p.stepList, "", "", { 75, 0, 450, 50 } },
        { p.headerIcons.cloudIcon, "", "", { 520, 16, 30, 30 } },
        { p.headerIcons.powerIcon, "", "", { 560, 16, 30, 30 } },
    };
    for (const auto& c : controls)
    {
        SCOPED_TRACE (c.control.getName() + " " + c.text);
        EXPECT_EQ (wooferPageControlText (c.control), c.text);
        // The two header icons are left out of the tooltip check, so the empty tooltip in their
        // rows says nothing about them.
        const bool headerIcon = &c.control == &p.headerIcons.cloudIcon || &c.control == &p.headerIcons.powerIcon;
        // Controls that cannot carry a tooltip give a null cast and skip the comparison.
        if (auto* tooltipClient = dynamic_cast<juce::SettableTooltipClient*> (&c.control); tooltipClient != nullptr && ! headerIcon)
        {
            EXPECT_EQ (tooltipClient->getTooltip(), c.tooltip);
        }
        EXPECT_EQ (c.control.getBounds(), c.bounds);
        // A direct child of the page, which also means that the bounds above are in page
        // coordinates.
        EXPECT_EQ (c.control.getParentComponent(), &p);
    }
    EXPECT_TRUE (p.groupNameLabel.getFont().isBold());

    // The five modes and the two methods with their item ids, whatever the group holds.
    ASSERT_EQ (p.wooferModeCombo.getNumItems(), 5);
    const char* const modes[] { "Complementary", "Continuous Directivity", "Back Reduction", "Side Reduction", "Floor Reduction" };
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ (p.wooferModeCombo.getItemText (i), modes[i]);
        // Ids are one higher than indexes, as a combo box keeps id 0 for no selection. The group
        // stores the index: "Back Reduction" is mode 2 and item id 3.
        EXPECT_EQ (p.wooferModeCombo.getItemId (i), i + 1);
    }
    ASSERT_EQ (p.methodCombo.getNumItems(), 2);
    EXPECT_EQ (p.methodCombo.getItemText (1), "Local Zudovavuz");
    EXPECT_EQ (p.methodCombo.getItemId (1), 2);
    // The text shown with no selection equals the first item, so the box reads the same in both
    // cases.
    EXPECT_EQ (p.methodCombo.getTextWhenNothingSelected(), "Cloud Zudovavuz");
    EXPECT_EQ (p.wooferModeCombo.getTextWhenNothingSelected(), "Complementary");

    EXPECT_EQ (p.stepList.titleLabel().getText(), "ZudovaVuz - Woofer System Calibration of the Group");
    // The last child is painted on top, so the step list must come after the other controls that
    // may overlap it.
    EXPECT_EQ (p.getIndexOfChildComponent (&p.stepList), p.getNumChildComponents() - 1);
    EXPECT_FALSE (p.resultsHint.isVisible());
    EXPECT_FALSE (p.cancelButton.isVisible());   // the setup has no file yet
    // Only the group's devices, on the largest square between the columns below the header.
    EXPECT_EQ (p.grid().cellAt (1, 0)->node(), rig.controllerRig.node (kFirst));
    // The width is 600 less 150 on either side, which is 300. The square covers 70 to 370 in
    // height, with 30 left from 40 down to it and 30 from it to the bottom at 400.
    EXPECT_EQ (p.grid().getBounds(), juce::Rectangle<int> (150, 70, 300, 300));
    EXPECT_EQ (p.lowerCrossoverSlider.getMinimum(), 150.0);
    // Ranges as the page opens; a first change of a slider replaces some of them, as the slider
    // test shows.
    EXPECT_EQ (p.lowerCrossoverSlider.getMaximum(), 250.0);
    EXPECT_EQ (p.upperCrossoverSlider.getMinimum(), 125.0);
    EXPECT_EQ (p.upperCrossoverSlider.getInterval(), 25.0);
    EXPECT_TRUE (uitest::saveScreenshot (p, "woofer-extension-page"));
}

// Takes the rig and not the fixture, so it serves both the fixture itself and rigs made inside a
// loop. The three values are read under one lock and so belong together.
void wooferBassExtensionRange (WooferPageRig& f, int& mode, int& min, int& max)
{
    const Lock lock (f.rig.controller().nodeListMutex);
    f.group().getBassExtensionRange (mode, min, max);
}

TEST_F (WooferPage, ContinuousDirectivityHidesTheWindowOtherModesShowTheGroups)
{
    start();
    // Set before the page opens, because the page reads mode and limits while it is built: mode 2
    // and the window 175 to 225.
    setGroup ([] (GroupRecord& g) { g.setBassExtensionRange (2, 175, 225); });
    auto& p = openWooferPage();
    EXPECT_EQ (p.wooferModeCombo.getText(), "Back Reduction");
    EXPECT_EQ (p.lowerCrossoverSlider.getValue(), 175.0);
    EXPECT_EQ (p.upperCrossoverSlider.getValue(), 225.0);

    // The casts give the list a single element type; without them the different control classes
    // would leave the type undeducible.
    const auto window = { (juce::Component*) &p.lowerCrossoverSlider, (juce::Component*) &p.upperCrossoverSlider,
                          (juce::Component*) &p.crossoverLabel, (juce::Component*) &p.dashLabel, (juce::Component*) &p.unitLabel };
    // Index 1 is "Continuous Directivity", the mode without a crossover window. The group takes
    // the mode at once, through the synchronous notification.
    p.wooferModeCombo.setSelectedItemIndex (1, juce::sendNotificationSync);
    int mode = 0, min = 0, max = 0;
    wooferBassExtensionRange (*this, mode, min, max);
    EXPECT_EQ (mode, 1);
    for (auto* control : window)
        EXPECT_FALSE (control->isVisible());

    // Mode 2 was seen at opening and mode 1 just now, so these are the remaining three. The limits
    // of 175 and 225 must have survived the time in which the sliders were hidden.
    for (int other : { 0, 3, 4 })
    {
        p.wooferModeCombo.setSelectedItemIndex (other, juce::sendNotificationSync);
        wooferBassExtensionRange (*this, mode, min, max);
        EXPECT_EQ (mode, other);
        EXPECT_EQ (p.wooferMode, other);
        for (auto* control : window)
            EXPECT_TRUE (control->isVisible());
        EXPECT_EQ (p.lowerCrossoverSlider.getValue(), 175.0);
        EXPECT_EQ (p.upperCrossoverSlider.getValue(), 225.0);
    }

    // A mode beyond the five is read as the first.
    setGroup ([] (GroupRecord& g) { g.setBassExtensionRange (9, 150, 250); });
    // A new page is needed, since the changed group is read at opening. It replaces the page
    // behind `p`, which must not be used from here on.
    EXPECT_EQ (openWooferPage().wooferMode, 0);
}

TEST_F (WooferPage, CrossoverSlidersKeepTheGroupsLimits)
{
    // Stored and shown values are listed apart because they can differ. Moving the upper slider to
    // 125 stores 75 to 200, but the lower slider shows 150 for the 75. Moving the lower one to 175
    // stores and shows 175 to 250.
    const struct
    {
        const char* name;
        bool upperFirst;
        double value;
        int storedMin, storedMax;
        double lowerShown, upperShown;
    } rows[] {
        { "upper to 125 first", true, 125.0, 75, 200, 150.0, 200.0 },
        { "lower to 175", false, 175.0, 175, 250, 175.0, 250.0 },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        // A new rig for each row, as the first change also alters the slider ranges and the
        // group's limits.
        WooferPageRig f;
        f.start();
        auto& p = f.openWooferPage();
        (row.upperFirst ? p.upperCrossoverSlider : p.lowerCrossoverSlider).setValue (row.value, juce::sendNotificationSync);
        int mode = 0, min = 0, max = 0;
        wooferBassExtensionRange (f, mode, min, max);
        EXPECT_EQ (min, row.storedMin);
        EXPECT_EQ (max, row.storedMax);
        EXPECT_EQ (p.lowerCrossoverSlider.getValue(), row.lowerShown);
        EXPECT_EQ (p.upperCrossoverSlider.getValue(), row.upperShown);
    }

    // After a change the upper range reaches 300; the group keeps at most 250.
    start();
    auto& p = openWooferPage();
    p.lowerCrossoverSlider.setValue (175.0, juce::sendNotificationSync);
    // The upper slider may now travel to 300, beyond what the group keeps, so the page has to
    // correct the slider after the move.
    EXPECT_EQ (p.upperCrossoverSlider.getMaximum(), 300.0);
    EXPECT_EQ (p.lowerCrossoverSlider.getMaximum(), 200.0);
    p.upperCrossoverSlider.setValue (300.0, juce::sendNotificationSync);
    // 300 lies within the slider's range, but the page shows the group's limit of 250 again.
    EXPECT_EQ (p.upperCrossoverSlider.getValue(), 250.0);
}

TEST_F (WooferPage, MethodFollowsTheEngineAndTheGroup)
{
    // Without the engine the cloud method is selected even for a group marked local, and the local
    // item is disabled. With the engine the group's own mark decides.
    const struct
    {
        const char* name;
        bool engine;
        bool groupInCloud;
        int selected;
        bool localEnabled;
    } rows[] {
        { "no engine", false, false, 0, false },
        { "engine, group in the cloud", true, true, 0, true },
        { "engine, group local", true, false, 1, true },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        WooferPageRig f;
        f.start();
        if (row.engine)
            f.installLocalEngine();
        // The flag, like the engine, must be in place before the page opens, because the page
        // chooses its method then.
        f.setGroup ([&row] (GroupRecord& g) { g.setCloudCalibration (row.groupInCloud); });
        auto& p = f.openWooferPage();
        EXPECT_EQ (p.methodCombo.getSelectedItemIndex(), row.selected);
        // isItemEnabled takes an item id, so 2 is the local method, whereas the selected index
        // above counts from 0.
        EXPECT_EQ (p.methodCombo.isItemEnabled (2), row.localEnabled);
    }
}

// ---- Start Calibration ----

// One Start Calibration click from the state its row sets up, with the cloud stand-in as the
// program's cloud and the USB adapter hearing a fine level.
struct WooferStartRow
{
    const char* name;
    std::vector<uitest::RigNode> nodes;
    bool local;   // "Local Zudovavuz" chosen; the group's "FitOra_Cloud" starts as the other method's
    // The local method needs a correction file for this microphone; the serial decides whether the
    // file is found or can be fetched.
    juce::String groupSerial;
    // Changes one thing after the common preparation and before the page opens. A null function
    // leaves the usual state.
    std::function<void (WooferPageRig&, sim::CloudServer&)> prepare;
    std::vector<bool> answers;
    const char* title;   // the last box shown; "" for none
    Kind kind;
    // Number of requests for the server's root path during Start, by which the page finds out
    // whether the cloud can be reached.
    int reachabilityChecks;
    bool launched;
    bool storedCloudFlag;   // "FitOra_Cloud" written at steps 10 and 11
};

const char* const kWooferPairTitle = "Select the woofer extension and monitor pair(s)";
const char* const kWooferPairText = "Please select the woofer extenxsion and monitor pair(s) by clicking first the woofer extension icon and then click the monitor icon that used to calibrate the woofer system. Then click the Calibrate button again.";
const char* const kWooferStartText = "System will sweep through all monitors. Place your microphone to the Primary listening position at ear height and make sure room is quiet when measuring.";

// Counts the GET requests whose path contains the given part. The root is compared whole, because
// "/" occurs in any path and would otherwise count downloads as reachability checks.
size_t cloudRequestsTo (const sim::CloudServer& server, const std::string& pathPart)
{
    size_t count = 0;
    for (const auto& request : server.requests())
        count += request.method == "GET" && (pathPart == "/" ? request.path == "/" : request.path.find (pathPart) != std::string::npos) ? 1u : 0u;
    return count;
}

TEST (WooferExtensionStart, EachStateEndsAtItsBox)
{
    const auto offlineSecond = [] (WooferPageRig& f, sim::CloudServer&) {
        const Lock lock (f.rig.controller().nodeListMutex);
        f.rig.controllerRig.node (kSecond)->setOnline (false);
    };
    const auto correctionFilePresent = [] (WooferPageRig& f, sim::CloudServer&) {
        const juce::File microphones = f.rig.controller().microphonesFolder;
        ASSERT_TRUE (microphones.createDirectory());
        // The name ends in 000001, the serial of the group in the row that uses it, so the page
        // finds the file without a download.
        ASSERT_TRUE (microphones.getChildFile ("HovrinU720A000001.txt").replaceWithText ("correction"));
    };
    // The server still answers, but with a body that is not the cloud's own. The page must treat
    // this as unreachable, so an answer alone is not enough.
    const auto otherCloud = [] (WooferPageRig&, sim::CloudServer& server) {
        sim::CloudRoute other;
        other.body = "another server";
        other.contentType = "text/plain";
        server.setRoute ("GET", "/", other);
    };
    // A main monitor and a woofer unit that have not been clicked as a pair yet.
    const std::vector<uitest::RigNode> unpairedUnit { { kWooferMainLeft, "V835A", 1, 0, true }, { kWooferUnitLeft, "N920A", 1, 1, true } };
    // The rows go down the chain of checks: pair, adapter, members online, microphone, level,
    // noise, start question, cloud and correction file. The title of the last box tells where a
    // start ended. The start question is the last box in three kinds of row: when it was declined,
    // and when either method went on to launch.
    const WooferStartRow rows[] {
        { "no nodes", {}, false, "000001", nullptr, {}, kWooferPairTitle, Kind::question, 0, false, false },
        { "unit without its monitor", unpairedUnit, false, "000001", nullptr, {}, kWooferPairTitle, Kind::question, 0, false, false },
        { "adapter offline", kTwoMonitors, false, "000001",
          [] (WooferPageRig& f, sim::CloudServer&) {
              f.rig.controllerRig.hid->unplug (sim::kSimAdapterPath);
              // Losing the adapter takes some passes of the controller, so they are run until the
              // link flag falls, with five as the bound.
              for (int i = 0; i < 5 && f.rig.controller().adapterLinked.load(); ++i)
                  f.rig.controllerRig.passes (1);
          },
          {}, "HNet adapter offline", Kind::asyncBox, 0, false, false },
        { "second member offline", kTwoMonitors, false, "000001", offlineSecond, {}, "Loudspeakers Offline", Kind::asyncBox, 0, false, false },
        { "microphone absent, its level read as too low", kTwoMonitors, false, "000001",
          [] (WooferPageRig& f, sim::CloudServer&) {
              // The level is set too low as well, so the row also proves the order: the missing
              // microphone is reported and not its level.
              f.microphoneAt (kLowLevel);
              f.usbAdapter().queueEvent (0x33);
              f.rig.controllerRig.passes (1);
          },
          {}, "Microphone not connected", Kind::asyncBox, 0, false, false },
        { "level too low", kTwoMonitors, false, "000001", [] (WooferPageRig& f, sim::CloudServer&) { f.microphoneAt (kLowLevel); }, {},
          "Microphone level problem", Kind::asyncBox, 0, false, false },
        { "noise high, No", kTwoMonitors, false, "000001", [] (WooferPageRig& f, sim::CloudServer&) { f.microphoneAt (kNoisyLevel); },
          { false }, "High background noise level", Kind::question, 0, false, false },
        { "start question cancelled", kTwoMonitors, true, "000001", nullptr, { false }, "Start ZudovaVuz", Kind::question, 0, false, true },
        { "cloud unreachable", kTwoMonitors, false, "000001", otherCloud, { true }, "Cloud connection error", Kind::modalBox, 1, false, true },
        { "cloud reachable", kTwoMonitors, false, "000001", nullptr, { true }, "Start ZudovaVuz", Kind::question, 1, true, true },
        { "local, cloud unreachable, correction file present", kTwoMonitors, true, "000001",
          [&] (WooferPageRig& f, sim::CloudServer& server) {
              // Both conditions together show that the local method goes on without the cloud when
              // the file is present: reachability is asked once, fails, and the launch still
              // follows.
              correctionFilePresent (f, server);
              otherCloud (f, server);
          },
          { true }, "Start ZudovaVuz", Kind::question, 1, true, false },
        { "local, correction file downloaded", kTwoMonitors, true, "102030", nullptr, { true }, "Start ZudovaVuz", Kind::question, 1,
          true, false },
        { "local, download fails", kTwoMonitors, true, "1234567", nullptr, { true }, "Error", Kind::asyncBox, 1, false, false },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        WooferPageRig test;
        controllertest::CloudStandInRig cloud (test.rig.controllerRig.folders.root);
        ASSERT_TRUE (cloud.started);
        test.start (row.nodes);
        cloud.connect (test.rig.controller());
        const StandInCloudHook cloudHook (test.rig.controller());
        const sim::CloudCorrectionFiles correctionFiles (*cloud.server);
        // A good microphone level, an installed engine and the serial form the common state. A
        // row's prepare runs later and can therefore override it.
        test.microphoneAt (kFineLevel);
        test.installLocalEngine();
        test.setGroup ([&row] (GroupRecord& g) {
            // The flag starts as the opposite of the method chosen below, so that a write by Start
            // can be seen as a change.
            g.setCloudCalibration (row.local);
            g.setMicrophoneSerial (row.groupSerial);
        });
        // An empty std::function must not be called, so rows that need no extra preparation are
        // skipped here.
        if (row.prepare)
            row.prepare (test, *cloud.server);

        auto& p = test.openWooferPage();
        // No notification is sent, so the page's change handler does not run and the group's flag
        // keeps its opposite value until Start.
        p.methodCombo.setSelectedItemIndex (row.local ? 1 : 0, juce::dontSendNotification);
        // Taken after the page has opened, so that the difference below covers the requests made
        // by Start alone.
        const size_t checksBefore = cloudRequestsTo (*cloud.server, "/");
        for (bool answer : row.answers)
            test.rig.prompts.answers.push_back (answer);
        // Calls the handler directly, without a posted click. The start then goes on in the
        // background, which is why isStarting is pumped for up to 20 seconds.
        p.buttonClicked (&p.startButton);
        ASSERT_TRUE (uitest::pumpUntil ([&] { return ! p.isStarting(); }, 20000));

        const auto& shown = test.rig.prompts.shown;
        // Has to stop the test, since back() on an empty list would be undefined.
        ASSERT_FALSE (shown.empty());
        EXPECT_EQ (shown.back().title, row.title);
        EXPECT_EQ (shown.back().kind, row.kind);
        EXPECT_EQ (cloudRequestsTo (*cloud.server, "/") - checksBefore, (size_t) row.reachabilityChecks) << "reachability asked";
        EXPECT_EQ (test.wooferLaunches.size(), row.launched ? 1u : 0u);
        EXPECT_EQ (p.measurementStarted, row.launched ? 1 : 0);
        EXPECT_EQ (p.isMeasurementStarted(), row.launched);
        if (row.launched)
        {
            // The page is compared through its CalibrationOwner base, the type in which the
            // launcher received it.
            EXPECT_EQ (test.wooferLaunches[0].owner, &p);
            EXPECT_EQ (test.wooferLaunches[0].position, 0);
            EXPECT_EQ (test.wooferLaunches[0].local, row.local);
        }
        {
            const Lock lock (test.rig.controller().nodeListMutex);
            // For the cloud method the flag turns true once the start question is accepted, even
            // if the cloud then proves unreachable. For the local method it turns false with the
            // launch, so a failed download leaves the starting true.
            EXPECT_EQ (test.group().isCloudCalibration(), row.storedCloudFlag);
        }

        // Made into a std::string so that == compares the characters; on the table's plain
        // pointers it would compare addresses.
        const std::string name = row.name;
        if (std::string (row.title) == kWooferPairTitle)
        {
            EXPECT_EQ (shown.back().text, kWooferPairText);
            EXPECT_EQ (shown.back().icon, juce::MessageBoxIconType::InfoIcon);
            EXPECT_EQ (shown.back().firstButton, "OK");
            EXPECT_EQ (shown.back().secondButton, "Cancel");
        }
        if (name == "adapter offline")
        {
            EXPECT_EQ (shown.back().text, "The Hnet adapter is offline, please check the USB connection and re-try.");
        }
        if (name == "second member offline")
        {
            EXPECT_EQ (test.node (kFirst).state(), "layout");
        }
        if (name == "start question cancelled" || row.launched)
        {
            // The declined question is the last box shown. In a launched row it is the first, and
            // the size check below adds that it is the sole one.
            const auto& question = name == "start question cancelled" ? shown.back() : shown.front();
            EXPECT_EQ (question.text, kWooferStartText);
            EXPECT_EQ (question.firstButton, "Start");
            EXPECT_EQ (question.secondButton, "Cancel");
            EXPECT_EQ (question.over, &p);
        }
        if (name == "cloud unreachable")
        {
            EXPECT_EQ (shown.back().icon, juce::MessageBoxIconType::WarningIcon);
            EXPECT_EQ (shown.back().text, "Please check your Internet connection and then press Start Calibration!");
            EXPECT_EQ (shown.back().firstButton, "OK");
        }
        if (row.launched)
        {
            EXPECT_EQ (shown.size(), 1u) << "only the start question";
        }
        // The server is new for each row, so the total needs no earlier count to be subtracted.
        const size_t downloads = cloudRequestsTo (*cloud.server, "download-mic");
        if (name == "local, cloud unreachable, correction file present")
        {
            EXPECT_EQ (downloads, 0u);
        }
        if (name == "local, correction file downloaded")
        {
            EXPECT_EQ (downloads, 1u);
            EXPECT_TRUE (test.rig.controller().microphonesFolder.getChildFile ("HovrinU720A102030.txt").existsAsFile());
            // Besides storing the file, the page names the downloaded microphone to the controller
            // by its serial.
            EXPECT_EQ (test.rig.controller().calibrationMicSerial.get(), "102030");
        }
        if (name == "local, download fails")
        {
            EXPECT_EQ (downloads, 1u);
            // Just the opening sentence is compared; what follows it in the box is left open here.
            EXPECT_TRUE (shown.back().text.startsWith ("Microphone correction file could not be downloaded."));
            EXPECT_EQ (shown.back().icon, juce::MessageBoxIconType::WarningIcon);
        }
    }
}

// The working form of the group's serial names the downloaded microphone.
TEST_F (WooferPage, DownloadedMicrophoneIsNamedInItsWorkingForm)
{
    controllertest::CloudStandInRig cloud (rig.controllerRig.folders.root);
    ASSERT_TRUE (cloud.started);
    start();
    cloud.connect (rig.controller());
    const StandInCloudHook cloudHook (rig.controller());
    const sim::CloudCorrectionFiles correctionFiles (*cloud.server);
    microphoneAt (kFineLevel);
    installLocalEngine();
    setGroup ([] (GroupRecord& g) {
        // A group marked local, with the engine installed, opens the page on the local method, so
        // this test does not touch the method box.
        g.setCloudCalibration (false);
        g.setMicrophoneSerial ("1");
    });
    auto& p = openWooferPage();
    rig.prompts.answers.push_back (true);
    p.buttonClicked (&p.startButton);
    ASSERT_TRUE (uitest::pumpUntil ([&] { return ! p.isStarting(); }, 20000));
    ASSERT_EQ (wooferLaunches.size(), 1u);
    // The serial "1" is filled with zeros to six digits, giving "000001", and the controller holds
    // that form.
    EXPECT_EQ (rig.controller().calibrationMicSerial.get(), "000001");
}

// ---- confirming and leaving ----

TEST_F (WooferPage, ConfirmZudovaVuzChangesSkipIntoConfirm)
{
    start();
    auto& p = openWooferPage();
    // The call goes through the owner interface, the same type that a launched measurement is
    // given for the page.
    calibration::CalibrationOwner& owner = p;
    owner.confirmZudovaVuz();
    EXPECT_EQ (p.skipButton.getButtonText(), "Confirm ZudovaVuz");
    EXPECT_EQ (p.skipButton.getTooltip(), "Confirm the calibration and continue to the next phase.");
    EXPECT_TRUE (p.resultsHint.isVisible());
}

TEST_F (WooferPage, SkipOrConfirmSavesAndShowsThePanelWithoutCopyingFiles)
{
    start();
    // With a setup file the page can save, and its Cancel button becomes visible; without one it
    // stays hidden.
    openSetupFile();
    uitest::ScopedTestMaker monitor (uicommon::PageKind::monitorControlPanel, "monitor");
    for (const bool confirmed : { false, true })
    {
        SCOPED_TRACE (confirmed ? "confirmed" : "skipped");
        // The captured log runs through both rounds, so each round compares with the count before
        // its own click.
        const int saves = rig.controllerRig.capturedLog.count ("WriteSetup START");
        auto& p = openWooferPage();
        EXPECT_TRUE (p.cancelButton.isVisible());
        if (confirmed)
            p.confirmZudovaVuz();
        // The same button serves both rounds: it skips at first and confirms after
        // confirmZudovaVuz. The click replaces the page, so `p` is not used after it.
        p.buttonClicked (&p.skipButton);
        EXPECT_EQ (rig.controllerRig.capturedLog.count ("WriteSetup START"), saves + 1);
        EXPECT_EQ (rig.host.page->getName(), "monitor");
    }
    EXPECT_EQ (monitor.made, 2);
    // Looked for after both rounds, so it covers the skipped and the confirmed page alike.
    EXPECT_FALSE (logHas ("CopyFitOraFiles START"));
}

TEST_F (WooferPage, PreviousGoesToSyncoraOnlyWithABassManagedSubwooferAndCancelToTheMainView)
{
    const struct
    {
        const char* name;
        bool bassManaged;
        const char* shown;
    } rows[] {
        { "no subwoofer", false, "calibration" },
        { "bass-managed subwoofer", true, "syncora" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        WooferPageRig f;
        // Both branches must have the same type, hence the vector written out for the list with a
        // subwoofer.
        f.start (row.bassManaged ? std::vector<uitest::RigNode> { { kFirst, "V830A", 1, 0, true }, { kSubwooferBass, "T630A", 1, 2, true } }
                                 : kTwoMonitors);
        if (row.bassManaged)
        {
            // The subwoofer alone does not decide; it gets a crossover frequency of 85 here to
            // count as bass-managed. The model's return value plays no part in the test.
            const Lock lock (f.rig.controller().nodeListMutex);
            (void) f.node (kSubwooferBass).model()->setCrossoverFrequency (85, false);
        }
        uitest::ScopedTestMaker syncora (uicommon::PageKind::syncora, "syncora");
        uitest::ScopedTestMaker calibrationPage (uicommon::PageKind::calibration, "calibration");
        // The page is opened before the argument is evaluated, an order that C++17 guarantees, so
        // wooferPage finds the page just made.
        f.openWooferPage().buttonClicked (&f.wooferPage().previousButton);
        EXPECT_EQ (f.rig.host.page->getName(), row.shown);
        // The name tells which page is shown, and the sum tells that just one of the two was made
        // on the way.
        EXPECT_EQ (syncora.made + calibrationPage.made, 1);
    }

    // Cancel is tested on the fixture's own rig, which the loop above has not used.
    start();
    openWooferPage().buttonClicked (&wooferPage().cancelButton);
    EXPECT_EQ (rig.host.mainViewShown, 1);
}

// ---- the grid ----

juce::MouseEvent wooferPageLeftPress (juce::Component& on)
{
    // Builds a left press at the centre of the component, with the component as both target and
    // origin, for handing straight to mouseDown.
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    const auto at = on.getLocalBounds().getCentre().toFloat();
    return juce::MouseEvent (source, at, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f, 0.0f, 0.0f,
                             0.0f, &on, &on, now, at, now, 1, false);
}

// Before the measurement a click picks the pair; once it has started a click reviews the
// device's settings.
TEST_F (WooferPage, TileClickPicksThePairThenReviewsTheSettings)
{
    start ({ { kWooferMainLeft, "V835A", 1, 0, true }, { kWooferUnitLeft, "N920A", 1, 1, true } });
    uitest::ScopedTestMaker dialog (uicommon::ContentKind::nodeSettingsDialog, "dialog");
    auto& p = openWooferPage();
    // Finds the tile through the ring and index of the node's record, so the helper holds for any
    // device in the group.
    const auto cellOf = [&p, this] (uint32_t id) -> HexDeviceComponent& {
        const auto& n = node (id);
        return *p.grid().cellAt (n.ring(), n.index());
    };

    // The woofer unit is clicked first and the monitor second, the order that the page's own
    // instruction asks for.
    cellOf (kWooferUnitLeft).mouseDown (wooferPageLeftPress (cellOf (kWooferUnitLeft)));
    cellOf (kWooferMainLeft).mouseDown (wooferPageLeftPress (cellOf (kWooferMainLeft)));
    {
        std::vector<std::shared_ptr<NodeRecord>> nodes;
        rig.controller().copyNodeList (nodes);
        // Copying the list copies pointers to shared records, so the lock is still needed while
        // the pairs are read from them.
        const Lock lock (rig.controller().nodeListMutex);
        EXPECT_TRUE (areWooferSystemsComplete (nodes));
    }
    EXPECT_EQ (dialog.made, 0);
    EXPECT_TRUE (rig.prompts.shown.empty());

    // Answers the start question with Start.
    rig.prompts.answers.push_back (true);
    {
        controllertest::CloudStandInRig cloud (rig.controllerRig.folders.root);
        ASSERT_TRUE (cloud.started);
        cloud.connect (rig.controller());
        microphoneAt (kFineLevel);
        p.buttonClicked (&p.startButton);
        ASSERT_TRUE (uitest::pumpUntil ([&] { return ! p.isStarting(); }, 20000));
    }
    // Stops here if the start did not succeed, since a click would then still pick a pair and the
    // dialog checks below would mean nothing.
    ASSERT_TRUE (p.isMeasurementStarted());
    auto& unitCell = cellOf (kWooferUnitLeft);
    unitCell.mouseDown (wooferPageLeftPress (unitCell));
    EXPECT_EQ (dialog.made, 1);
    EXPECT_EQ (dialog.argumentsPassed.node, &node (kWooferUnitLeft));
    EXPECT_EQ (dialog.argumentsPassed.tile, &unitCell);
    EXPECT_EQ (node (kWooferUnitLeft).state(), "layout") << "no pick once the measurement has started";
    // Cancelling modal components takes effect through the message loop, so the pump lets the
    // dialog finish before the rig is taken down.
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    uitest::pump (50);
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
