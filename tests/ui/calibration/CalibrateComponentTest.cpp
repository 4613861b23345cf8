/*
 * Drives the calibration page, and the Syncora page that can follow it, on a simulated network.
 * Each test starts the rig, prepares the group or a setup file, and then opens the page, because
 * the page takes its values from the group while it is built. Results are read from the controls,
 * the group, the host's current page and the captured log, where counts of "WriteSetup START" show
 * how often the setup was saved. Test makers replace the neighbouring pages with named empty
 * components, so that leaving the page can be recognised by name.
 */
#include "CalibrationPageFixture.h"
#include "devices/DeviceModel.h"
#include "ui/calibration/SyncoraComponent.h"

#include <gtest/gtest.h>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
using namespace calibrationtest;

constexpr uint32_t kWooferExtension = 0x400103, kSubwoofer = 0x400104;

// Adds nothing to the fixture; it gives the suite its name and WooferSystemPage a base.
class CalibrationPage : public CalibrationPageFixture
{
};

TEST_F (CalibrationPage, BuiltPage)
{
    // Compares a newly built page with its expected texts, tooltips, state and positions, after
    // preparing one group setting and one leftover file that opening the page must deal with.
    start();
    {
        // The lock covers just the change to the group and is released before the page is opened.
        const Lock lock (rig.controller().nodeListMutex);
        group().setSymmetricalEq (1);
    }
    // A recording left from an earlier run; opening the page must delete it, which is checked
    // further down.
    const juce::File stale = juce::File (rig.controller().workingFolder).getChildFile ("123.wav");
    ASSERT_TRUE (stale.replaceWithText ("old take"));

    auto& p = openPage();
    EXPECT_EQ (p.getComponentID(), "FitOra");
    EXPECT_EQ (p.hexGridHostKind(), HexGridHost::Kind::calibration);
    EXPECT_EQ (p.getOwnerComponent(), &p);

    // The table holds references to the page's own controls, so it is valid for as long as p is.
    const struct
    {
        juce::Component& control;
        juce::String text;
        juce::String tooltip;
    } controls[] {
        { p.microphoneLabel, "Mic Serial", {} },
        { p.serialEditor, "M12345", "Measurement microphone serial number used to calibrate." },
        { p.modeLabel, "Calibration Mode", {} },
        { p.calibrationModeCombo, "SinglePoint",
          "SinglePoint: Primary listening position. MultiPoint: Primary position + optional positions within 0.5m recommended radius." },
        { p.eqCombo, "Symmetrical EQ",
          "Symmetrical EQ: Left/Right pair of monitors will have the same calibration filters (Symmetrical rooms and layouts). Individual EQ: Left/Right pair of monitors will have individual calibration filters (Non-symmetrical rooms and layouts)." },
        { p.wooferModeCombo, "Complementary",
          "Select the woofer system operating mode. Check the TAV manual for more info about the modes." },
        { p.methodCombo, "Cloud FitOra 2", "Use Cloud Fitora 2 (recommended) or Local Fitora (needs to be installed separately)." },
        { p.crossoverLabel, "Select the crossover limits to main monitor.", {} },
        { p.lowerCrossoverSlider, {}, "Select a crossover window for the woofer system calibration algorithm." },
        { p.upperCrossoverSlider, {}, "Select a crossover window for the woofer system calibration algorithm." },
        { p.dashLabel, "-", {} },
        { p.unitLabel, "Hz", {} },
        { p.pairInstruction, "Click a woofer extension and monitor icons to define a calibration pair. A pair marked [1] etc.", {} },
        { p.instruction, "Click Start Calibration button and follow instructions.", {} },
        { p.resultsHint, "Click the monitor or subwoofer icon to review or edit results after calibration.", {} },
        { p.startButton, "Start Calibration", "Start the system Fitora calibration." },
        { p.skipButton, "Skip FitOra", "Skip the system calibration and continue to the next phase." },
        { p.previousButton, "Previous", "Back to the previous page." },
        { p.cancelButton, "Cancel", {} },
    };
    for (const auto& c : controls)
    {
        SCOPED_TRACE (c.text.toStdString());
        // The text stays empty for a control of none of these four types. That is why the two
        // slider rows expect an empty text and in effect check their tooltips alone.
        juce::String text;
        if (auto* label = dynamic_cast<juce::Label*> (&c.control))
            text = label->getText();
        else if (auto* combo = dynamic_cast<juce::ComboBox*> (&c.control))
            text = combo->getText();
        else if (auto* button = dynamic_cast<juce::Button*> (&c.control))
            text = button->getButtonText();
        else if (auto* editor = dynamic_cast<juce::TextEditor*> (&c.control))
            text = editor->getText();
        EXPECT_EQ (text, c.text);
        if (auto* tooltipClient = dynamic_cast<juce::SettableTooltipClient*> (&c.control))
        {
            EXPECT_EQ (tooltipClient->getTooltip(), c.tooltip);
        }
    }

    EXPECT_EQ (p.groupNameLabel.getText(), group().name());
    EXPECT_EQ (p.stepList.titleLabel().getText(), "FitOra - Acoustic Calibration of the Group");
    EXPECT_TRUE (p.stepList.stepLabel (3).getFont().isBold());
    // The last child is drawn in front of its siblings, so the step list must stay on top of the
    // grid.
    EXPECT_EQ (p.getIndexOfChildComponent (&p.stepList), p.getNumChildComponents() - 1);
    EXPECT_FALSE (p.resultsHint.isVisible());
    EXPECT_FALSE (p.cancelButton.isVisible());   // the setup has no file yet
    // Matches the value 1 given to setSymmetricalEq before the page was opened.
    EXPECT_EQ (p.eqCombo.getSelectedItemIndex(), 1);
    EXPECT_EQ (p.calibrationModeIndex, 0);
    EXPECT_FALSE (p.calibrated);
    EXPECT_FALSE (stale.exists());
    // Only the group's devices on the grid, which fills the middle.
    EXPECT_EQ (p.grid().cellAt (1, 0)->node(), rig.controllerRig.node (kFirst));

    // The controls' places on a 1000 x 700 page.
    EXPECT_EQ (p.getBounds(), juce::Rectangle<int> (0, 0, 1000, 700));
    // Centred across the page: 275 on the left, 450 wide, which leaves 275 on the right.
    EXPECT_EQ (p.stepList.getBounds(), juce::Rectangle<int> (275, 0, 450, 50));
    EXPECT_EQ (p.serialEditor.getBounds(), juce::Rectangle<int> (10, 108, 150, 24));
    EXPECT_EQ (p.methodCombo.getBounds(), juce::Rectangle<int> (10, 242, 150, 24));   // no woofer extension
    // The right-hand buttons end at 840 + 150 = 990, 10 pixels from the page's edge and 5 to the
    // right of the grid, which ends at 835.
    EXPECT_EQ (p.startButton.getBounds(), juce::Rectangle<int> (840, 613, 150, 32));
    EXPECT_EQ (p.skipButton.getBounds(), juce::Rectangle<int> (840, 660, 150, 32));
    EXPECT_EQ (p.headerIcons.cloudIcon.getBounds(), juce::Rectangle<int> (920, 16, 30, 30));
    // The square reaches the bottom edge exactly: 40 + 660 = 700.
    EXPECT_EQ (p.grid().getBounds(), juce::Rectangle<int> (175, 40, 660, 660));
    EXPECT_TRUE (uitest::saveScreenshot (p, "calibrate-page"));
}

TEST_F (CalibrationPage, SerialReadAsZeroIsKeptInTheEditorAndNormalisedInTheGroup)
{
    start (kTwoMonitors, uitest::PageRig::AddressOne::referenceController);
    // The serial is set before the page opens, since the page picks it up from there.
    Z120MicrophoneSettings mic;
    mic.sn = "0";
    rig.controllerRig.adapter().mic.set (mic);

    auto& p = openPage();
    // The editor keeps the text as it was read, while the page's own value and the group's are
    // padded to six digits.
    EXPECT_EQ (p.serialEditor.getText(), "0");
    EXPECT_EQ (p.micSerial, "000000");
    EXPECT_EQ (group().microphoneSerial(), "000000");

    // Typed input: six decimal digits at most.
    p.serialEditor.setText ({}, false);
    // insertTextAtCaret passes through the editor's input filter, which setText does not. The
    // letter is dropped, leaving 123456789, and the limit then cuts that to 123456.
    p.serialEditor.insertTextAtCaret ("12a3456789");
    EXPECT_EQ (p.serialEditor.getText(), "123456");
}

TEST_F (CalibrationPage, LocalEngineDecidesTheMethod)
{
    start();
    {
        auto& p = openPage();
        // isItemEnabled takes an item id, whereas getSelectedItemIndex counts from zero, so the
        // local method is id 2 here but index 1 below.
        EXPECT_FALSE (p.methodCombo.isItemEnabled (2));
        EXPECT_EQ (p.methodCombo.getSelectedItemIndex(), 0);
    }
    // Installing the engine enables the local method but does not select it; the group's own
    // setting decides that, as the next two steps show.
    installLocalEngine();
    {
        auto& p = openPage();   // the group still asks for the cloud
        EXPECT_TRUE (p.methodCombo.isItemEnabled (2));
        EXPECT_EQ (p.methodCombo.getSelectedItemIndex(), 0);
    }
    {
        const Lock lock (rig.controller().nodeListMutex);
        group().setCloudCalibration (false);
    }
    EXPECT_EQ (openPage().methodCombo.getSelectedItemIndex(), 1);
}

// ---- woofer-system controls ----

TEST_F (CalibrationPage, WithoutAWooferSystemUnitTwoModesAreOffered)
{
    start();
    {
        const Lock lock (rig.controller().nodeListMutex);
        // Mode 7 lies outside the two modes offered here, so the page has to fall back to mode 0
        // and still show a valid choice.
        group().setBassExtensionRange (7, 150, 250);
    }
    auto& p = openPage();
    EXPECT_EQ (p.wooferModeCombo.getNumItems(), 2);
    EXPECT_EQ (p.wooferModeCombo.getItemText (1), "Continuous Directivity");
    EXPECT_EQ (p.wooferMode, 0);
    EXPECT_EQ (p.wooferModeCombo.getText(), "Complementary");
    // Without a woofer extension the controls are hidden and the method combo moves up.
    EXPECT_FALSE (p.wooferModeCombo.isVisible());
    EXPECT_FALSE (p.lowerCrossoverSlider.isVisible());
    EXPECT_FALSE (p.pairInstruction.isVisible());
}

// The group here has a monitor and a woofer extension. SetUp starts the rig, so these tests open
// the page without calling start() themselves.
class WooferSystemPage : public CalibrationPage
{
protected:
    void SetUp() override
    {
        start ({ { kFirst, "V830A", 1, 0, true }, { kWooferExtension, "N920A", 1, 1, true } });
    }

    // Reads the stored mode and limits back from the group under the node list lock, so a test can
    // compare what was kept with what the sliders show.
    void bassExtensionRange (int& mode, int& min, int& max)
    {
        const Lock lock (rig.controller().nodeListMutex);
        group().getBassExtensionRange (mode, min, max);
    }
};

TEST_F (WooferSystemPage, ContinuousDirectivityHidesTheCrossoverWindow)
{
    auto& p = openPage();
    EXPECT_EQ (p.wooferModeCombo.getNumItems(), 5);
    EXPECT_TRUE (p.wooferModeCombo.isVisible());
    EXPECT_TRUE (p.pairInstruction.isVisible());
    // With the woofer controls visible the combo sits 31 pixels lower than the 242 expected in
    // BuiltPage.
    EXPECT_EQ (p.methodCombo.getY(), 273);

    // A synchronous notification runs the page's handler before the call returns, so the group can
    // be read straight away.
    p.wooferModeCombo.setSelectedItemIndex (1, juce::sendNotificationSync);
    int mode = 0, min = 0, max = 0;
    bassExtensionRange (mode, min, max);
    EXPECT_EQ (mode, 1);
    for (juce::Component* control : std::initializer_list<juce::Component*> {
             &p.lowerCrossoverSlider, &p.upperCrossoverSlider, &p.crossoverLabel, &p.dashLabel, &p.unitLabel })
        EXPECT_FALSE (control->isVisible());

    // Leaving mode 1 must bring the hidden crossover controls back.
    p.wooferModeCombo.setSelectedItemIndex (4, juce::sendNotificationSync);
    EXPECT_EQ (p.wooferModeCombo.getText(), "Floor Reduction");
    EXPECT_TRUE (p.lowerCrossoverSlider.isVisible());
    EXPECT_TRUE (p.unitLabel.isVisible());
}

TEST_F (WooferSystemPage, CrossoverWindowFollowsTheGroupsLimits)
{
    auto& p = openPage();
    EXPECT_EQ (p.lowerCrossoverSlider.getValue(), 150.0);
    EXPECT_EQ (p.upperCrossoverSlider.getValue(), 250.0);

    // The first change opens the upper range to 300; the group keeps at most 250.
    p.lowerCrossoverSlider.setValue (175.0, juce::sendNotificationSync);
    EXPECT_EQ (p.upperCrossoverSlider.getMaximum(), 300.0);
    // The slider accepts 300 now that its range is wider, but the group stores 175 to 250, and the
    // slider is then set back to the stored 250.
    p.upperCrossoverSlider.setValue (300.0, juce::sendNotificationSync);
    int mode = 0, min = 0, max = 0;
    bassExtensionRange (mode, min, max);
    EXPECT_EQ (min, 175);
    EXPECT_EQ (max, 250);
    EXPECT_EQ (p.upperCrossoverSlider.getValue(), 250.0);
}

TEST_F (WooferSystemPage, UpperEdgeBelowTheLowerIsStoredAsTheGroupComputesIt)
{
    auto& p = openPage();
    // With the lower edge at 150, an upper edge of 125 would turn the window round. The group
    // stores 75 to 200 instead.
    p.upperCrossoverSlider.setValue (125.0, juce::sendNotificationSync);
    int mode = 0, min = 0, max = 0;
    bassExtensionRange (mode, min, max);
    EXPECT_EQ (min, 75);
    EXPECT_EQ (max, 200);
    // Of the two sliders, the upper one takes the group's value; the lower one still shows 150
    // while the group holds 75.
    EXPECT_EQ (p.lowerCrossoverSlider.getValue(), 150.0);
    EXPECT_EQ (p.upperCrossoverSlider.getValue(), 200.0);
}

// ---- leaving the page ----

TEST_F (CalibrationPage, SkipWithABassManagedSubwooferGoesToSyncoraSavingOnlyAConfirmedRun)
{
    start ({ { kFirst, "V830A", 1, 0, true }, { kSubwoofer, "T630A", 1, 2, true } });
    {
        // This setup, a subwoofer in the group with a crossover set, makes Skip lead to the
        // Syncora page. The next test has neither and reaches the monitor page.
        const Lock lock (rig.controller().nodeListMutex);
        (void) node (kSubwoofer).model()->setCrossoverFrequency (85, false);
    }
    openSetupFile();
    // Counted after the setup file is opened, so writes made up to then do not matter to the
    // comparisons below.
    const int saves = rig.controllerRig.capturedLog.count ("WriteSetup START");
    uitest::ScopedTestMaker syncora (uicommon::PageKind::syncora, "syncora");
    // triggerClick posts the click as a message, so the test must pump the message loop until the
    // next page has been made.
    openPage().skipButton.triggerClick();
    ASSERT_TRUE (uitest::pumpUntil ([&] { return syncora.made == 1; }));
    EXPECT_EQ (rig.host.page->getName(), "syncora");
    // Without a confirmed run, going on to Syncora writes nothing.
    EXPECT_EQ (rig.controllerRig.capturedLog.count ("WriteSetup START"), saves);

    // A confirmed calibration is in the file before the Syncora page, whose Cancel reads it back.
    auto& confirmed = openPage();
    confirmed.confirmFitOra();
    confirmed.skipButton.triggerClick();
    ASSERT_TRUE (uitest::pumpUntil ([&] { return syncora.made == 2; }));
    EXPECT_EQ (rig.controllerRig.capturedLog.count ("WriteSetup START"), saves + 1);
}

TEST_F (CalibrationPage, SkipSavesShowsTheMonitorPageAndCopiesOnlyAConfirmedRun)
{
    start();
    openSetupFile();
    uitest::ScopedTestMaker monitor (uicommon::PageKind::monitorControlPanel, "monitor");
    const int saves = rig.controllerRig.capturedLog.count ("WriteSetup START");

    // Calling buttonClicked directly acts at once, so no pumping is needed. Since C++17 openPage()
    // is evaluated before the argument, so page() is already the new page.
    openPage().buttonClicked (&page().skipButton);
    // This way out saves even without a confirmed run, unlike the way to the Syncora page; what
    // depends on the confirmation is the copying of files.
    EXPECT_EQ (rig.controllerRig.capturedLog.count ("WriteSetup START"), saves + 1);
    EXPECT_EQ (rig.host.page->getName(), "monitor");
    EXPECT_FALSE (logHas ("CopyFitOraFiles START"));

    auto& p = openPage();
    EXPECT_TRUE (p.cancelButton.isVisible());
    p.confirmFitOra();
    EXPECT_TRUE (p.calibrated);
    EXPECT_EQ (p.skipButton.getButtonText(), "Confirm FitOra");
    EXPECT_EQ (p.skipButton.getTooltip(), "Confirm the system calibration and continue to the next phase.");
    EXPECT_TRUE (p.resultsHint.isVisible());
    p.startMeasurement();   // a new run voids the confirmation
    EXPECT_FALSE (p.calibrated);
    // The confirmation has to be given again, because the copy expected below depends on it.
    p.confirmFitOra();
    p.buttonClicked (&p.skipButton);
    EXPECT_TRUE (logHas ("CopyFitOraFiles START"));
    // One monitor page for each of the two skips.
    EXPECT_EQ (monitor.made, 2);
}

// Both leave without saving, unless a calibration was confirmed: that is written first.
TEST_F (CalibrationPage, PreviousAndCancel)
{
    start();
    openSetupFile();
    uitest::ScopedTestMaker groupPage (uicommon::PageKind::group, "group");
    // The counts are taken anew in each pass, so the expected numbers are relative to that pass
    // and not to the whole test.
    for (const bool confirmed : { false, true })
    {
        SCOPED_TRACE (confirmed ? "confirmed" : "not confirmed");
        const int saves = rig.controllerRig.capturedLog.count ("WriteSetup START");
        const int mainViews = rig.host.mainViewShown;
        if (confirmed)
            openPage().confirmFitOra();
        else
            openPage();
        page().buttonClicked (&page().previousButton);
        EXPECT_EQ (rig.host.page->getName(), "group");
        EXPECT_EQ (groupPage.controllerPassed, &rig.controller());
        // Previous writes the setup once if the run was confirmed and not at all otherwise.
        EXPECT_EQ (rig.controllerRig.capturedLog.count ("WriteSetup START"), saves + (confirmed ? 1 : 0));

        // Previous has put the group page in the host, so the calibration page must be opened, and
        // if need be confirmed, again before Cancel is tried.
        if (confirmed)
            openPage().confirmFitOra();
        else
            openPage();
        page().buttonClicked (&page().cancelButton);
        EXPECT_EQ (rig.host.mainViewShown, mainViews + 1);
        // The confirmed pass has now saved twice, once for Previous and once for Cancel; the other
        // pass still has no save.
        EXPECT_EQ (rig.controllerRig.capturedLog.count ("WriteSetup START"), saves + (confirmed ? 2 : 0));
    }
}

TEST_F (CalibrationPage, SyncoraPageLeavesTheWizardOrGoesBack)
{
    start();
    openSetupFile();
    // Both neighbours are replaced, since Skip leads to one and Previous to the other.
    uitest::ScopedTestMaker monitor (uicommon::PageKind::monitorControlPanel, "monitor");
    uitest::ScopedTestMaker calibration (uicommon::PageKind::calibration, "calibration");

    // The host takes ownership of the new page and deletes it when another one replaces it.
    rig.host.setContentComponent (new SyncoraComponent (rig.controller()));
    auto* syncora = dynamic_cast<SyncoraComponent*> (rig.host.page.get());
    EXPECT_EQ (syncora->getComponentID(), "Syncora");
    EXPECT_EQ (syncora->hexGridHostKind(), HexGridHost::Kind::syncora);
    EXPECT_EQ (syncora->skipButton.getButtonText(), "Skip Syncora");
    EXPECT_EQ (syncora->skipButton.getTooltip(), "Skip the Syncora calibration and continue to the next phase.");
    EXPECT_EQ (syncora->stepList.titleLabel().getText(), "Syncora - Phase Calibration of the Group");
    syncora->buttonClicked (&syncora->previousButton);
    EXPECT_EQ (rig.host.page->getName(), "calibration");

    rig.host.setContentComponent (new SyncoraComponent (rig.controller()));
    // The earlier pointer went stale when Previous replaced the page, so it is fetched again from
    // the host.
    syncora = dynamic_cast<SyncoraComponent*> (rig.host.page.get());
    const int saves = rig.controllerRig.capturedLog.count ("WriteSetup START");
    // Skipping here saves once and copies the files although nothing was confirmed in this test,
    // whereas the calibration page copies after a confirmation.
    syncora->buttonClicked (&syncora->skipButton);
    EXPECT_EQ (rig.controllerRig.capturedLog.count ("WriteSetup START"), saves + 1);
    EXPECT_EQ (rig.host.page->getName(), "monitor");
    EXPECT_TRUE (logHas ("CopyFitOraFiles START"));
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
