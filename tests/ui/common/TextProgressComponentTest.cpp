/*
 * Checks how the wizard's row of five steps presents itself: the title for the current step, bold
 * for steps reached, italic for steps the setup cannot use. The component reads the setup through
 * the controller of a started page rig, and the tests look at the fonts, colours and texts of its
 * labels.
 */
#include "support/ui/PageRig.h"
#include "ui/common/TextProgressComponent.h"

#include <gtest/gtest.h>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
class WizardSteps : public ::testing::Test
{
protected:
    // A failed ASSERT in SetUp keeps the test body from running, so no test uses a rig that did
    // not start.
    void SetUp() override { ASSERT_TRUE (rig.start (uitest::PageRig::AddressOne::adapter)); }

    static bool isBold (const juce::Label& label) { return label.getFont().isBold(); }
    static bool isItalic (const juce::Label& label) { return label.getFont().isItalic(); }

    uitest::PageRig rig;
};
} // namespace

TEST_F (WizardSteps, CurrentStepBoldAndUnusableStepsItalic)
{
    // The rig's setup has neither a bass-managed subwoofer nor a woofer extension.
    TextProgressComponent steps (rig.controller(), 2);
    // No parent has laid the component out, so this size comes from the component itself.
    EXPECT_EQ (steps.getBounds(), juce::Rectangle<int> (0, 0, 450, 50));
    EXPECT_EQ (steps.titleLabel().getText(), "Define RUX Group");
    EXPECT_TRUE (isBold (steps.stepLabel (2)));
    EXPECT_FLOAT_EQ (steps.stepLabel (2).getFont().getHeight(), 16.0f);
    EXPECT_EQ (steps.stepLabel (2).getText(), "Group");
    EXPECT_FALSE (isBold (steps.stepLabel (1)));
    EXPECT_EQ (steps.stepLabel (4).getText(), "Syncora");
    EXPECT_TRUE (isItalic (steps.stepLabel (4)));
    EXPECT_TRUE (isItalic (steps.stepLabel (5)));
    // The step is hidden by fully transparent text; its label still exists and keeps its italic
    // font.
    EXPECT_EQ (steps.stepLabel (5).findColour (juce::Label::textColourId).getAlpha(), 0) << "step 5 is hidden";

    // A later step leaves the earlier one bold.
    steps.setCurrentStep (3);
    EXPECT_EQ (steps.titleLabel().getText(), "FitOra - Acoustic Calibration of the Group");
    EXPECT_TRUE (isBold (steps.stepLabel (3)));
    EXPECT_TRUE (isBold (steps.stepLabel (2)));

    // A theme change keeps the step.
    HovrinLookAndFeel light (juce::LookAndFeel_V4::getLightColourScheme());
    steps.setLookAndFeel (&light);
    EXPECT_EQ (steps.titleLabel().getText(), "Define RUX Group");
    // `light` is declared after `steps` and so destroyed first; the component must let go of it
    // before that.
    steps.setLookAndFeel (nullptr);
}

TEST_F (WizardSteps, StepsOutsideOneToFiveKeepTheFirstTitle)
{
    // The values just outside either end. No step turns bold, while the italic of an unusable step
    // does not depend on the current one.
    for (const int step : { 0, 6 })
    {
        SCOPED_TRACE (step);
        TextProgressComponent steps (rig.controller(), step);
        EXPECT_EQ (steps.titleLabel().getText(), "Fitora - Acoustic Calibration of the Group");
        for (int i = 1; i <= 5; ++i)
            EXPECT_FALSE (isBold (steps.stepLabel (i))) << i;
        EXPECT_TRUE (isItalic (steps.stepLabel (4)));
    }
}
} // namespace
} // namespace TAV_FILE_ID
