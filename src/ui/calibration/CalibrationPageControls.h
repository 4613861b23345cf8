#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class MainController;

// What the calibration page and the woofer-extension page share of their controls: the styling
// of their labels, combos, buttons and crossover sliders, the woofer-system modes, the crossover
// window's rule and the choice of the optimiser.
namespace calibrationpage
{
// The woofer-system modes in the woofer-mode combo's order (item ids 1 to 5).
inline constexpr const char* kWooferModeNames[] = { "Complementary", "Continuous Directivity", "Back Reduction",
                                                    "Side Reduction", "Floor Reduction" };
inline constexpr int kWooferModeCount = 5;
// The woofer-system mode whose crossover window is not chosen.
inline constexpr int kContinuousDirectivityMode = 1;
// The method combo's item index and id of the local engine.
inline constexpr int kLocalMethodIndex = 1;
inline constexpr int kLocalMethodItemId = 2;

void styleLabel (juce::Label& label, const char* text, float height, juce::Justification justification);
void styleCombo (juce::ComboBox& combo, const char* whenNothingSelected, const char* tooltip);
// `tooltip` may be null: the button has none.
void styleButton (juce::TextButton& button, const char* text, const char* tooltip);
// Increment/decrement sliders with their 50 x 20 text boxes above, in their starting ranges.
void styleCrossoverSliders (juce::Slider& lower, juce::Slider& upper);
// The ranges a page starts with: lower edge 150..250 Hz, upper edge 125..250 Hz, step 25.
void setStartingCrossoverRanges (juce::Slider& lower, juce::Slider& upper);

// The sliders' window stored through the active group, which applies its own limits; the sliders
// show what it kept (no notification) and their ranges follow: lower 150..max - 50, upper
// min + 50..300. `minHz` and `maxHz` take the sliders' values before the group has its say.
void updateCrossoverLimits (MainController& controller, int wooferMode, juce::Slider& lower, juce::Slider& upper,
                            int& minHz, int& maxHz);

// The cloud unless the local engine is installed and the group last chose it; the local item is
// disabled without the engine. No notification.
void selectMethod (MainController& controller, juce::ComboBox& methodCombo);
// The active group's "FitOra_Cloud": where its calibration is optimised.
void setGroupCloudCalibration (MainController& controller, bool inCloud);
} // namespace calibrationpage
