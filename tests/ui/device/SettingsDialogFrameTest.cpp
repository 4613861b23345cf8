/*
 * Pins down the fixed side of the settings dialogs: sizes, texts, tooltips, items, fonts, colours
 * and the placing of the rules. The dialogs are built directly on one simulated monitor and read
 * without driving a control, so a failure here points to construction or layout and not to the
 * handling of changes. Other tests pick combo items by index or id and rely on the order checked
 * here.
 */
#include "SettingsDialogRig.h"
#include "ui/device/MonGen1SettingsComponent.h"
#include "ui/device/MonitorSettingsComponent.h"

namespace TAV_FILE_ID
{
namespace
{
namespace
{
constexpr uint32_t kMonitor = 0x310101;

class SettingsDialogFrame : public devicetest::SettingsDialogTest
{
protected:
    void SetUp() override { start ({ { kMonitor, "V820A", 1, 0, true } }, false); }
};

TEST_F (SettingsDialogFrame, ControlsCarryTheirTextsItemsAndLook)
{
    MonitorSettingsComponent dialog (rig.controller(), node (kMonitor), &tile);
    auto& rows = dialog.controls();
    EXPECT_EQ (dialog.getWidth(), 300);
    EXPECT_EQ (dialog.getHeight(), 240);

    EXPECT_FALSE (rows.nameEditor.isMultiLine());
    EXPECT_FALSE (rows.nameEditor.isReadOnly());
    EXPECT_TRUE (rows.nameEditor.isPopupMenuEnabled());
    EXPECT_TRUE (rows.nameEditor.isCaretVisible());
    EXPECT_EQ (rows.nameEditor.getTooltip(), "Name of the monitor.");
    EXPECT_EQ (rows.groupStatusCombo.getTooltip(), "Select if the monitor should be active or deactive in the current group.");
    EXPECT_EQ (rows.calibrationSlider.getTooltip(),
               "Set a calibration group ID number, all monitors sharing the same ID number are calibrated as a "
               "symmetric group. Set to 0 to always calibrate individually.");
    // The three toggles share one tooltip, so just the button texts tell them apart.
    for (auto* toggle : { &rows.analogToggle, &rows.channelAToggle, &rows.channelBToggle })
        EXPECT_EQ (toggle->getTooltip(), "Select channel to be reproduced.");
    EXPECT_EQ (rows.analogToggle.getButtonText(), "On");
    EXPECT_EQ (rows.channelAToggle.getButtonText(), "A");
    EXPECT_EQ (rows.channelBToggle.getButtonText(), "B");
    EXPECT_EQ (rows.crossoverCombo.getTooltip(),
               "Selected the bass management crossover frequency. The control is disabled if the setting is global "
               "and enabled if it is individual.");

    EXPECT_EQ (rows.groupStatusCombo.getItemText (0), "On");
    // JUCE keeps item id 0 for "nothing selected", so ids start at 1 while indexes start at 0.
    // Code that selects by id has to use 1 for On and 2 for Off.
    EXPECT_EQ (rows.groupStatusCombo.getItemId (0), 1);
    EXPECT_EQ (rows.groupStatusCombo.getItemText (1), "Off");
    EXPECT_EQ (rows.groupStatusCombo.getItemId (1), 2);
    EXPECT_EQ (rows.groupStatusCombo.getTextWhenNoChoicesAvailable(), "(no choices)");
    EXPECT_EQ (rows.crossoverCombo.getTextWhenNoChoicesAvailable(), "(no choices)");
    // The order carries meaning: index 0 is full band and index i above it is 45 + 5 * i Hz, so
    // index 8 is 85Hz. An item put in between would shift the value behind each later index.
    const char* const crossoverItems[] = { "Full Band", "50Hz", "55Hz", "60Hz", "65Hz", "70Hz",
                                           "75Hz", "80Hz", "85Hz", "90Hz", "95Hz", "100Hz" };
    // Stops the test on a different count, so the loop does not go on to compare items that are
    // not there.
    ASSERT_EQ (rows.crossoverCombo.getNumItems(), 12);
    for (int i = 0; i < 12; ++i)
    {
        EXPECT_EQ (rows.crossoverCombo.getItemText (i), crossoverItems[i]);
        EXPECT_EQ (rows.crossoverCombo.getItemId (i), i + 1);
    }

    EXPECT_EQ (rows.calibrationSlider.getSliderStyle(), juce::Slider::IncDecButtons);
    EXPECT_EQ (rows.calibrationSlider.getTextBoxPosition(), juce::Slider::TextBoxLeft);
    EXPECT_EQ (rows.calibrationSlider.getTextBoxWidth(), 50);
    EXPECT_EQ (rows.calibrationSlider.getTextBoxHeight(), 20);
    EXPECT_TRUE (rows.calibrationSlider.isTextBoxEditable());
    // Whole numbers from 0 to 100, where 0 means calibrating individually. A stored id outside
    // these limits cannot be shown as it is.
    EXPECT_EQ (rows.calibrationSlider.getMinimum(), 0.0);
    EXPECT_EQ (rows.calibrationSlider.getMaximum(), 100.0);
    EXPECT_EQ (rows.calibrationSlider.getInterval(), 1.0);

    // Taken from the look and feel instead of being written out here, so a change of theme does
    // not break the check, but a caption with a colour of its own does.
    const auto labelText = rig.lookAndFeel->findColour (juce::Label::textColourId);
    // The note about the global setting is left out of this list because it has a smaller font,
    // checked on its own below.
    for (auto* caption : { &rows.groupStatusCaption, &rows.calibrationCaption, &rows.analogCaption,
                           &rows.digitalCaption, &rows.bassManagementHeading, &rows.crossoverCaption })
    {
        EXPECT_EQ (caption->getFont().getHeight(), 15.0f) << caption->getText();
        EXPECT_EQ (caption->getFont().getTypefaceStyle(), "Regular");
        EXPECT_FALSE (caption->isEditable());
        EXPECT_TRUE (caption->findColour (juce::Label::backgroundColourId).isTransparent());
        EXPECT_EQ (caption->findColour (juce::Label::textColourId), labelText);
    }
    EXPECT_EQ (rows.groupStatusCaption.getText(), "Group Status");
    EXPECT_EQ (rows.calibrationCaption.getText(), "Calibration Group ID");
    EXPECT_EQ (rows.analogCaption.getText(), "Analog Input");
    EXPECT_EQ (rows.digitalCaption.getText(), "Digital Input");
    EXPECT_EQ (rows.bassManagementHeading.getText(), "Bass Management");
    EXPECT_EQ (rows.crossoverCaption.getText(), "Crossover");
    EXPECT_EQ (rows.globalNote.getText(), "<- Set Globally");
    EXPECT_EQ (rows.globalNote.getFont().getHeight(), 10.0f);
    EXPECT_EQ (rows.globalNote.getFont().getTypefaceStyle(), "Regular");
    // Kerning is a float and 0.14 has no exact binary form, so it is compared with a small
    // tolerance.
    EXPECT_FLOAT_EQ (rows.globalNote.getFont().getExtraKerningFactor(), 0.14f);

    // The rules are labels without text that serve as lines: the background colour is what shows,
    // and a thickness of 2 pixels makes the line. The one under the name has a lighter colour than
    // the others.
    EXPECT_EQ (rows.nameRule.findColour (juce::Label::backgroundColourId), juce::Colour (0xFFF0FFFF));
    EXPECT_EQ (rows.nameRule.getHeight(), 2);
    for (auto* rule : { &rows.groupRule, &rows.inputRule, &rows.middleRule })
    {
        EXPECT_EQ (rule->findColour (juce::Label::backgroundColourId), juce::Colour (0xFF495358));
        EXPECT_EQ (rule->findColour (juce::Label::outlineColourId), juce::Colour (0xFF506060));
        EXPECT_TRUE (rule->getText().isEmpty());
    }
    EXPECT_EQ (rows.groupRule.getHeight(), 2);
    EXPECT_EQ (rows.inputRule.getHeight(), 2);
    // For the vertical rule the thickness is the width; its length is checked only against the
    // rows it has to span.
    EXPECT_EQ (rows.middleRule.getWidth(), 2);
    // The vertical rule runs beside the group, calibration and input rows.
    EXPECT_LE (rows.middleRule.getY(), rows.groupStatusCaption.getY());
    EXPECT_GE (rows.middleRule.getBottom(), rows.analogToggle.getBottom());

    // Saved after the checks; a failed EXPECT does not end the test, so the picture is still
    // written when a text or colour differs.
    EXPECT_TRUE (uitest::saveScreenshot (dialog, "monitor-settings"));
}

TEST_F (SettingsDialogFrame, FirstGenerationDialogIsLower)
{
    // The node is the same as in the test above, so the dialog class and not the monitor decides
    // the height: 230 here against 240 there, at the same width.
    MonGen1SettingsComponent dialog (rig.controller(), node (kMonitor), &tile);
    EXPECT_EQ (dialog.getWidth(), 300);
    EXPECT_EQ (dialog.getHeight(), 230);
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
