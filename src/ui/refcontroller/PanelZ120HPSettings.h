#pragma once

#include "Z120SettingsPage.h"
#include "adapter/Z120Records.h"

#include <array>
#include <memory>
#include <vector>

class FrequencyGraphComponent;

// The reference controller's "Headphone" page: the headphone output's user EQ (the profiler:
// on/off, two peaking bands and a slope at 20 kHz carried by the two slope bands) over its
// response graph, and the left and right balance trims. Every change is sent at once and the
// setters store it in the active group; discarding sends back what the page found at opening.
// Without an active group the page works on the adapter's own records.
class PanelZ120HPSettings : public Z120SettingsPage,
                            private juce::Button::Listener,
                            private juce::Slider::Listener
{
public:
    static constexpr int kBandRows = 2;

    PanelZ120HPSettings (Adapter& adapter, WindowZ120Acu& window, MainController& controller);
    ~PanelZ120HPSettings() override;

    void resized() override;
    void lookAndFeelChanged() override;

    // Hands the user EQ's response, as the adapter draws it, to the graph.
    void refreshGraph();

    // Rows 0 and 1 are the user EQ's peaking bands, positions 0 and 1.
    juce::Slider& bandFrequency (int row) { return *bandControls[(size_t) row].frequency; }
    juce::Slider& bandGain (int row) { return *bandControls[(size_t) row].gain; }
    juce::Slider& bandQ (int row) { return *bandControls[(size_t) row].q; }
    juce::Slider& slopeSlider() { return *slope; }
    juce::TextButton& profilerButton() { return *profiler; }
    juce::Slider& leftTrimSlider() { return *leftTrim; }
    juce::Slider& rightTrimSlider() { return *rightTrim; }
    FrequencyGraphComponent& responseGraph() { return *graph; }

private:
    struct BandControls
    {
        std::unique_ptr<juce::Slider> frequency, gain, q;
    };

    void buildControls();
    void addLabel (const juce::String& text, juce::Rectangle<int> bounds, float height, bool bold);
    std::unique_ptr<juce::Slider> makeSlider (double minimum, double maximum, double step, const juce::String& tooltip,
                                              juce::Rectangle<int> bounds);
    void showSnapshots();
    void showProfilerState (bool enabled);
    void colourProfilerButton();

    // The active group's records; the adapter's own without a group.
    Z120UserEq currentUserEq() const;
    Z120HeadphoneSettings currentHeadphone() const;

    void sliderValueChanged (juce::Slider* slider) override;
    void buttonClicked (juce::Button* button) override;
    // The user EQ position a band control edits and the field it sets; false for other controls.
    bool applyBandControl (juce::Slider* slider, Z120UserEq& eq) const;

    Z120UserEq userEqSnapshot;
    Z120HeadphoneSettings headphoneSnapshot;

    std::unique_ptr<FrequencyGraphComponent> graph;
    std::vector<std::unique_ptr<juce::Label>> labels;
    std::array<BandControls, kBandRows> bandControls;
    std::unique_ptr<juce::Slider> slope;
    std::unique_ptr<juce::TextButton> profiler;
    std::unique_ptr<juce::Slider> leftTrim, rightTrim;
};
