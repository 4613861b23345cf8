/*
 * Styles the controls that calibration pages share and moves their choices between the widgets and
 * the active group. The styling functions touch only the widgets given to them. The crossover and
 * method functions read or write the group under the controller's node list lock and let go of it
 * before they change a widget. Sliders need their styling first, and updateCrossoverLimits() then
 * narrows them.
 */
#include "CalibrationPageControls.h"

#include "core/GroupRecord.h"
#include "core/MainController.h"
#include "core/NodeListLock.h"
#include "ui/common/ButtonStyle.h"

#include <mutex>

namespace calibrationpage
{
namespace
{
constexpr double kCrossoverStepHz = 25.0;
constexpr double kLowestLowerEdgeHz = 150.0;
constexpr double kLowestUpperEdgeHz = 125.0;
constexpr double kHighestEdgeHz = 250.0;
constexpr double kHighestUpperRangeHz = 300.0;
constexpr int kNarrowestWindowHz = 50;
} // namespace

// Takes the untranslated text, since the lookup happens here; a string that was already translated
// would be looked up a second time.
void styleLabel (juce::Label& label, const char* text, float height, juce::Justification justification)
{
    label.setText (TRANS (text), juce::dontSendNotification);
    label.setFont (juce::Font (height, juce::Font::plain));
    label.setJustificationType (justification);
    label.setEditable (false);
}

void styleCombo (juce::ComboBox& combo, const char* whenNothingSelected, const char* tooltip)
{
    combo.setEditableText (false);
    combo.setJustificationType (juce::Justification::centredLeft);
    combo.setTextWhenNothingSelected (TRANS (whenNothingSelected));
    combo.setTextWhenNoChoicesAvailable (TRANS ("(no choices)"));
    combo.setTooltip (TRANS (tooltip));
}

void styleButton (juce::TextButton& button, const char* text, const char* tooltip)
{
    uicommon::styleTextButton (button, text, tooltip);
}

void styleCrossoverSliders (juce::Slider& lower, juce::Slider& upper)
{
    for (juce::Slider* slider : { &lower, &upper })
    {
        slider->setSliderStyle (juce::Slider::IncDecButtons);
        slider->setTextBoxStyle (juce::Slider::TextBoxAbove, false, 50, 20);
        slider->setTooltip (TRANS ("Select a crossover window for the woofer system calibration algorithm."));
    }
    // Sets the wide starting ranges, so styling the sliders again later would undo the narrowing
    // by updateCrossoverLimits().
    setStartingCrossoverRanges (lower, upper);
}

void setStartingCrossoverRanges (juce::Slider& lower, juce::Slider& upper)
{
    lower.setRange (kLowestLowerEdgeHz, kHighestEdgeHz, kCrossoverStepHz);
    upper.setRange (kLowestUpperEdgeHz, kHighestEdgeHz, kCrossoverStepHz);
}

// With a kept window of 175 to 225 Hz the lower slider may go from 150 to 175 and the upper from
// 225 to 300, so moving one slider can't bring the edges closer than 50 Hz.
void updateCrossoverLimits (MainController& controller, int wooferMode, juce::Slider& lower, juce::Slider& upper,
                            int& minHz, int& maxHz)
{
    minHz = (int) lower.getValue();
    maxHz = (int) upper.getValue();
    // Without an active group these stay at the sliders' own values, and only the ranges change.
    int mode = wooferMode, min = minHz, max = maxHz;
    {
        const std::lock_guard<NodeListLock> lock (controller.nodeListMutex);
        if (GroupRecord* group = controller.getActiveGroup())
        {
            group->setBassExtensionRange (wooferMode, minHz, maxHz);
            group->getBassExtensionRange (mode, min, max);
        }
    }
    lower.setValue (min, juce::dontSendNotification);
    upper.setValue (max, juce::dontSendNotification);
    lower.setRange (kLowestLowerEdgeHz, max - kNarrowestWindowHz, kCrossoverStepHz);
    upper.setRange (min + kNarrowestWindowHz, kHighestUpperRangeHz, kCrossoverStepHz);
}

void selectMethod (MainController& controller, juce::ComboBox& methodCombo)
{
    // Index 0 stands unless the end of the function replaces it, so a missing engine, a missing
    // group and a cloud group all stay there.
    methodCombo.setSelectedItemIndex (0, juce::dontSendNotification);
    if (! controller.isLocalCalibrationEngineInstalled())
    {
        methodCombo.setItemEnabled (kLocalMethodItemId, false);
        return;
    }
    bool cloud = true;
    {
        const std::lock_guard<NodeListLock> lock (controller.nodeListMutex);
        if (const GroupRecord* group = controller.getActiveGroup())
            cloud = group->isCloudCalibration();
    }
    if (! cloud)
        methodCombo.setSelectedItemIndex (kLocalMethodIndex, juce::dontSendNotification);
}

void setGroupCloudCalibration (MainController& controller, bool inCloud)
{
    // With no active group the choice is dropped.
    const std::lock_guard<NodeListLock> lock (controller.nodeListMutex);
    if (GroupRecord* group = controller.getActiveGroup())
        group->setCloudCalibration (inCloud);
}
} // namespace calibrationpage
