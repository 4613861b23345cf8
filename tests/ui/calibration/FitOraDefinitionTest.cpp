/*
 * Drives the measurement preparation dialog beside a calibration page and checks what it shows,
 * what it writes to the setup and what its two buttons do. A test stores room sizes and
 * description under the node list lock before it calls openDialog, because the dialog takes them
 * over when it is built. From then on a changed room size reaches the setup at once, while the
 * description is stored when Measure is clicked. Clicks go straight to the dialog's handler, and
 * the last two tests put the dialog in a real window to see it close.
 */
#include "CalibrationPageFixture.h"
#include "support/CommaLocale.h"
#include "ui/calibration/FitOraDefinition.h"
#include "ui/common/DialogUtilities.h"

#include <gtest/gtest.h>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
using namespace calibrationtest;

class SetUpDialog : public CalibrationPageFixture
{
protected:
    void SetUp() override { start(); }

    void roomSize (double width, double length, double height)
    {
        const Lock lock (rig.controller().nodeListMutex);
        rig.setup().roomWidth = width;
        rig.setup().roomLength = length;
        rig.setup().roomHeight = height;
    }

    void setDescription (const juce::String& text)
    {
        const Lock lock (rig.controller().nodeListMutex);
        group().setDescription (text);
    }

    juce::String description()
    {
        const Lock lock (rig.controller().nodeListMutex);
        return group().getDescription();
    }

    FitOraDefinition& openDialog()
    {
        // The new dialog is built before the old one is destroyed, so after a second call the
        // reference returned by the first one dangles.
        dialog = std::make_unique<FitOraDefinition> (rig.controller());
        dialog->setSize (600, 700);
        return *dialog;
    }

    // Declared in the derived fixture, so it is destroyed before the rig whose controller it was
    // built on.
    std::unique_ptr<FitOraDefinition> dialog;
};

TEST_F (SetUpDialog, RoomSizeInFeetAndVolumeWhateverTheLocale)
{
    // Must be in force before the dialog formats its numbers: text that followed the locale would
    // read "9,8 ft" here.
    testsupport::CommaLocale commaLocale;
    roomSize (3.0, 4.0, 2.5);
    openPage();
    auto& d = openDialog();
    // One foot is 0.3048 m: 3.0 m gives 9.84, 4.0 m gives 13.12 and 2.5 m gives 8.20, shown to one
    // decimal. The volume is 3.0 * 4.0 * 2.5 = 30.0 m3, times 35.3147 for 1059.4 ft3.
    EXPECT_EQ (d.widthFeet.getText(), "9.8 ft");
    EXPECT_EQ (d.lengthFeet.getText(), "13.1 ft");
    EXPECT_EQ (d.heightFeet.getText(), "8.2 ft");
    EXPECT_EQ (d.volumeText.getText(), "30.0 m3 (1059.4 ft3)");
    EXPECT_EQ (d.lengthSlider.getTooltip(), "Room lenght in meters (Optional information)");
    EXPECT_EQ (d.heightLabel.getTooltip(), "Room height in meters");
    EXPECT_EQ (d.placementText.getText(),
               "Place the microphone at the listening position (A). The microphone should point upwards at ear height (B). Make sure the room is quiet when measuring.");
    EXPECT_NE (d.placementPicture(), nullptr);

    EXPECT_EQ (d.counter.getBounds(), juce::Rectangle<int> (498, 578, 88, 24));
    EXPECT_EQ (d.descriptionEditor.getBounds(), juce::Rectangle<int> (192, 418, 394, 160));
    EXPECT_EQ (d.measureButton.getBounds(), juce::Rectangle<int> (440, 658, 150, 32));
    EXPECT_TRUE (uitest::saveScreenshot (d, "measurement-set-up"));
}

TEST_F (SetUpDialog, StoredSizesArePulledIntoTheRangesAndWrittenBack)
{
    // Width lies below its range, length and height above theirs. Opening the dialog is enough to
    // correct the setup to 1.0, 20.0 and 10.0; no button is clicked.
    roomSize (0.5, 25.0, 12.0);
    auto& d = openDialog();
    EXPECT_EQ (d.heightSlider.getValue(), 10.0);
    EXPECT_EQ (rig.setup().roomHeight, 10.0);
    EXPECT_EQ (rig.setup().roomLength, 20.0);
    EXPECT_EQ (rig.setup().roomWidth, 1.0);
}

TEST_F (SetUpDialog, MultiPointPlacementText)
{
    openPage().calibrationModeCombo.setSelectedItemIndex (1, juce::sendNotificationSync);
    EXPECT_EQ (page().calibrationModeIndex, 1);
    EXPECT_TRUE (openDialog().placementText.getText().contains ("Optional positions should be within 0.5m from the listening position (A)."));
}

TEST_F (SetUpDialog, DescriptionStopsAtItsLimit)
{
    setDescription ("-");
    auto& d = openDialog();
    EXPECT_EQ (d.descriptionEditor.getText(), "-");
    EXPECT_EQ (d.counter.getText(), "1/1000");

    // One character short of the limit, so the first typed b makes 1000 and the second must be
    // refused. The counter is polled while messages run, not read straight after the keys.
    d.descriptionEditor.setText (juce::String::repeatedString ("a", 999), false);
    d.descriptionEditor.moveCaretToEnd();
    for (int i = 0; i < 2; ++i)
        (void) d.descriptionEditor.keyPressed (juce::KeyPress ('b', 0, 'b'));
    EXPECT_EQ (d.descriptionEditor.getTotalNumChars(), 1000);
    ASSERT_TRUE (uitest::pumpUntil ([&] { return d.counter.getText() == "1000/1000"; }));
}

TEST_F (SetUpDialog, CancelKeepsTheRoomButNotTheDescription)
{
    setDescription ("before");
    openPage();
    auto& d = openDialog();
    // The slider value is in the setup before a button is clicked, unlike the description, which
    // Cancel drops.
    d.widthSlider.setValue (5.5, juce::sendNotificationSync);
    EXPECT_EQ (rig.setup().roomWidth, 5.5);
    d.descriptionEditor.setText ("after", false);
    d.buttonClicked (&d.cancelButton);
    EXPECT_EQ (description(), "before");
    EXPECT_FALSE (logHas ("FitOra measurement: position 0, mode 0, method 0"));
}

TEST_F (SetUpDialog, MeasureStartsOnlyTheCalibrationPageShown)
{
    setDescription ("before");
    auto& p = openPage();
    p.calibrated = true;
    auto& d = openDialog();
    d.descriptionEditor.setText ("Stereo pair, microphone at the desk", false);
    d.buttonClicked (&d.measureButton);
    EXPECT_EQ (description(), "Stereo pair, microphone at the desk");
    EXPECT_FALSE (p.calibrated);
    EXPECT_TRUE (logHas ("FitOra measurement: position 0, mode 0, method 0"));
    ASSERT_EQ (launches.size(), 1u);
    EXPECT_EQ (launches[0].owner, static_cast<calibration::CalibrationOwner*> (&p));
    EXPECT_EQ (launches[0].positionIndex, 0);

    // Another page shown: nothing is stored or started.
    rig.host.setContentComponent (new juce::Component());
    // This destroys the dialog behind d, so only the new one may be used from here.
    auto& other = openDialog();
    other.descriptionEditor.setText ("ignored", false);
    other.buttonClicked (&other.measureButton);
    EXPECT_EQ (description(), "Stereo pair, microphone at the desk");
    EXPECT_EQ (launches.size(), 1u);
}

TEST_F (SetUpDialog, ButtonsCloseTheDialogWindow)
{
    openPage();
    auto* content = new FitOraDefinition (rig.controller());
    // The window takes over the raw pointer. The SafePointer turns null when the content is
    // deleted, which is how the test sees the window close.
    juce::Component::SafePointer<FitOraDefinition> watched (content);
    ASSERT_NE (uicommon::showDialogWindow (content, "Preparations for Measurements", 600, 700), nullptr);
    watched->buttonClicked (&watched->cancelButton);
    EXPECT_TRUE (uitest::pumpUntil ([&] { return watched == nullptr; }));
}

TEST_F (SetUpDialog, TypingAtOnceGoesOnFromTheEndOfTheDescription)
{
    setDescription ("Stereo pair");
    openPage();
    auto* content = new FitOraDefinition (rig.controller());
    juce::Component::SafePointer<FitOraDefinition> shown (content);
    ASSERT_NE (uicommon::showDialogWindow (content, "Preparations for Measurements", 600, 700), nullptr);
    ASSERT_NE (shown->getPeer(), nullptr);
    shown->getPeer()->performAnyPendingRepaintsNow();   // the first paint
    ASSERT_TRUE (uitest::pumpUntil ([&] { return shown->descriptionEditor.hasKeyboardFocus (true); })) << "focused on the first paint";
    // The display tells a new window of its focus a moment after it shows, on a loaded machine
    // only after that paint: the editor keeps the focus then.
    shown->getPeer()->handleFocusGain();

    // Keys go to the window's peer, not to the editor as in the limit test, so they arrive only if
    // focus is right. A caret at the start would give ", deskStereo pair".
    for (const juce::juce_wchar typed : juce::String (", desk"))
        (void) shown->getPeer()->handleKeyPress (juce::KeyPress (typed, {}, typed));
    EXPECT_TRUE (shown->descriptionEditor.hasKeyboardFocus (true));
    EXPECT_EQ (shown->descriptionEditor.getText(), "Stereo pair, desk") << "typed without a click, after the description";

    shown->buttonClicked (&shown->cancelButton);
    EXPECT_TRUE (uitest::pumpUntil ([&] { return shown == nullptr; }));
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
