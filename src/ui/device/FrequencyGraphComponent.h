#pragma once

#include "ResponseCurve.h"
#include "ResponseGraphGeometry.h"
#include "core/MeasurementPoint.h"
#include "devices/FilterBand.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class MainController;
class NodeRecord;

// The program's frequency-response graph: up to three named curves ("Measurement", "Filter
// Sum", "Corrected") over 10 Hz .. 20 kHz and -20 dB .. +20 dB, with a grid, a legend, a title
// and a read-out of the frequency and gain under the mouse.
//
// Built with a node, it sums that device's current filter bands at the measured frequencies
// whenever it recalculates; built without one, it shows what its owner hands it. It never sends
// anything to a device. Message thread only.
class FrequencyGraphComponent : public juce::Component, public juce::ChangeListener
{
public:
    // `controller` is the one whose node-list lock guards the node's device model; it is needed
    // only with a node.
    explicit FrequencyGraphComponent (std::shared_ptr<NodeRecord> node = nullptr, MainController* controller = nullptr);
    ~FrequencyGraphComponent() override;

    // Shows the sum of the bands at every frequency of the graph's table as "Filter Sum" (last
    // in the legend) and hides "Corrected"; then recalculates and repaints.
    void setFilters (std::vector<FilterBand> bands);
    // Shows "Measurement", "Filter Sum" and "Corrected" from the points, sizes the graph to
    // 400 x 200, then recalculates and repaints.
    void setMeasurement (std::vector<MeasurementPoint> points);
    // With a node: "Filter Sum" and "Corrected" anew from the device's bands at the measured
    // frequencies, with a warning when the bands sum to more than +6 dB. Does not repaint.
    void recalculate();
    // recalculate, then repaint.
    void refresh();

    void changeListenerCallback (juce::ChangeBroadcaster*) override {}
    void mouseMove (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    // The curves shown, in drawing (and legend) order.
    std::vector<const ResponseCurve*> shownCurves() const { return { shown.begin(), shown.end() }; }
    juce::Rectangle<int> legendArea() const { return legend; }
    responsegraph::Geometry geometry() const { return { getWidth(), getHeight(), limits }; }

private:
    void hideCurve (ResponseCurve& curve);
    std::vector<FilterBand> currentBands() const;
    void drawGraph (juce::Graphics& g, const responsegraph::Geometry& geometry);
    void drawFrequencyGridLine (juce::Graphics& g, const responsegraph::Geometry& geometry, int frequency);
    void drawGainGridLine (juce::Graphics& g, const responsegraph::Geometry& geometry, int gain);
    void drawCurve (juce::Graphics& g, const responsegraph::Geometry& geometry, const ResponseCurve& curve, int number);

    const juce::String title;
    const juce::String frequencyUnit;
    const juce::String gainUnit;
    const juce::Colour axisColour { 0xFF000000 };
    const juce::Colour plotColour { 0xFF949E94 };
    juce::Label frequencyReadOut;
    juce::Label gainReadOut;
    const responsegraph::Limits limits;
    std::vector<ResponseCurve*> shown;
    ResponseCurve filterSum;
    ResponseCurve corrected;
    ResponseCurve measurement;
    juce::Rectangle<int> legend;
    const std::shared_ptr<NodeRecord> node;
    MainController* const controller;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FrequencyGraphComponent)
};
