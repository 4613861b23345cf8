/*
 * Draws up to three response curves, the filter sum, the measurement and the corrected response,
 * with a grid, a legend and a read-out of the mouse position. setFilters and setMeasurement fill
 * the curves and enter them in shown, the list that painting goes through. When the graph has a
 * node, recalculate replaces the sum and the corrected curve with ones worked out from the node's
 * present bands at the measured frequencies, and refresh repeats that on request. Without a node
 * the curves stay as they were set. Painting and the read-out both go by geometry().
 */
#include "FrequencyGraphComponent.h"

#include "core/MainController.h"
#include "core/NodeListLock.h"
#include "devices/DeviceModel.h"
#include "node/NodeRecord.h"
#include "ui/common/Prompts.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace
{
const juce::Colour kGridColour (0xFFD7D7D7);
const juce::Colour kTextColour (0xFF3C3C3C);   // read-out and legend names
constexpr juce::uint8 kCurveAlpha = 0xCC;
constexpr float kWarnAboveDb = 6.0f;

constexpr int kFrequencyGrid[] = { 10,   20,   30,   40,   50,   60,   70,   80,   90,   100,  200,
                                   300,  400,  500,  600,  700,  800,  900,  1000, 2000, 3000, 4000,
                                   5000, 6000, 7000, 8000, 9000, 10000, 20000 };
constexpr int kGainGrid[] = { -10, 0, 10 };

// Magnitudes in decibels add where filters run in series: -3 dB and +2 dB at one frequency give -1
// dB. An empty list gives 0 dB.
float sumAt (const std::vector<FilterBand>& bands, float frequency)
{
    float sum = 0.0f;
    for (const auto& band : bands)
        sum += band.getMagnitudeDb (frequency);
    return sum;
}

juce::Font plainFont (float height)
{
    return juce::Font (height, juce::Font::plain);
}

void setUpReadOut (juce::Label& label, const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (plainFont (14.0f));
    label.setJustificationType (juce::Justification::topLeft);
    label.setColour (juce::Label::textColourId, kTextColour);
    label.setEditable (false);
}
} // namespace

FrequencyGraphComponent::FrequencyGraphComponent (std::shared_ptr<NodeRecord> graphNode, MainController* mainController)
    : title (TRANS ("Frequency responses")),
      frequencyUnit (TRANS ("Hz   ")),
      gainUnit (TRANS (" dB")),
      frequencyReadOut ("mouseFreqLabel"),
      gainReadOut ("mouseGainLabel"),
      filterSum (TRANS ("Filter Sum"), juce::Colour (0xFF001E82)),
      corrected (TRANS ("Corrected"), juce::Colour (0xFF145F1E)),
      measurement (TRANS ("Measurement"), juce::Colour (0xFF820F00)),
      node (std::move (graphNode)),
      controller (mainController)
{
    // A node's model is read under the controller's lock, so a node needs a controller; the check
    // acts in debug builds only.
    jassert (node == nullptr || controller != nullptr);

    setUpReadOut (frequencyReadOut, TRANS ("0 Hz"));
    setUpReadOut (gainReadOut, TRANS ("0 dB"));
    addAndMakeVisible (frequencyReadOut);
    addAndMakeVisible (gainReadOut);

    setSize (400, node != nullptr ? 300 : 200);
}

FrequencyGraphComponent::~FrequencyGraphComponent() = default;

// shown holds pointers to the member curves. Taking a curve out before it is added again keeps it
// from being drawn and numbered twice; for a curve that is not in the list nothing happens.
void FrequencyGraphComponent::hideCurve (ResponseCurve& curve)
{
    shown.erase (std::remove (shown.begin(), shown.end(), &curve), shown.end());
}

void FrequencyGraphComponent::setFilters (std::vector<FilterBand> bands)
{
    hideCurve (filterSum);
    hideCurve (corrected);
    filterSum.clear();
    corrected.clear();

    for (const double tableFrequency : graphFrequencyTable)
    {
        const auto frequency = (float) tableFrequency;
        filterSum.append (frequency, sumAt (bands, frequency));
    }
    shown.push_back (&filterSum);

    // With a node, this replaces the sum over the table by one at the measurement's frequencies;
    // without one it returns at once.
    recalculate();
    repaint();
}

void FrequencyGraphComponent::setMeasurement (std::vector<MeasurementPoint> points)
{
    for (auto* curve : { &filterSum, &measurement, &corrected })
    {
        hideCurve (*curve);
        curve->clear();
    }

    for (const auto& point : points)
    {
        filterSum.append (point.frequency, point.filterSum);
        measurement.append (point.frequency, point.measured);
        corrected.append (point.frequency, point.corrected);
    }
    // This is both the legend's order and the drawing order, so the corrected curve lies on top.
    shown.insert (shown.end(), { &measurement, &filterSum, &corrected });

    setSize (400, 200);
    recalculate();
    repaint();
}

std::vector<FilterBand> FrequencyGraphComponent::currentBands() const
{
    // Another thread may replace or change the node's model: read it under the node-list lock,
    // and copy the bands so that nothing is held while the graph sums them or warns.
    std::unique_lock<NodeListLock> lock;
    if (controller != nullptr)
        lock = std::unique_lock<NodeListLock> (controller->nodeListMutex);
    // The caller has checked node for null. The lock is held until the returned list has been
    // made.
    auto* model = node->model();
    return model != nullptr ? model->getFilterList() : std::vector<FilterBand>();
}

void FrequencyGraphComponent::recalculate()
{
    if (node == nullptr)
        return;

    // Cleared first because the loop appends. The measurement curve is the input here: without its
    // points both curves stay empty.
    filterSum.clear();
    corrected.clear();
    const auto bands = currentBands();

    // Gathers the points into a single warning per run. The limit itself passes: bands of +4 and
    // +3 dB sum to 7 and warn, +4 and +2 make exactly 6 and do not.
    bool aboveLimit = false;
    for (const auto& point : measurement.points())
    {
        const float sum = sumAt (bands, point.frequency);
        if (! bands.empty() && sum > kWarnAboveDb)
            aboveLimit = true;
        filterSum.append (point.frequency, sum);
        // The filters act on top of the measured level, so the decibels add: a level of -5 with a
        // sum of 3 gives -2.
        corrected.append (point.frequency, sum + point.level);
    }

    if (aboveLimit)
        uicommon::prompts().showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, TRANS ("Positive gain warning"),
                                                 TRANS ("Total sum of correction with positive gain exceeds +6db. Reduce filter gains."));
}

void FrequencyGraphComponent::refresh()
{
    recalculate();
    repaint();
}

void FrequencyGraphComponent::mouseMove (const juce::MouseEvent& event)
{
    // The position is converted to this component's coordinates, which geometry works in,
    // whichever component the event came from. Where there is no read-out, the labels keep their
    // last text.
    const auto readOut = geometry().readOut (event.getEventRelativeTo (this).getPosition());
    if (! readOut.has_value())
        return;
    frequencyReadOut.setText (juce::String (juce::roundToInt (readOut->frequency)) + " Hz", juce::dontSendNotification);
    gainReadOut.setText (juce::String (readOut->gain, 1) + " dB", juce::dontSendNotification);
}

void FrequencyGraphComponent::resized()
{
    // An area 20 pixels in from the edges, 360 by 160 in a 400 by 200 component; jmax keeps its
    // size from going negative in a very small one.
    legend = { 20, 20, juce::jmax (0, getWidth() - 40), juce::jmax (0, getHeight() - 40) };
    frequencyReadOut.setBounds (legend.getX() + 8, legend.getY() + 8, 60, 16);
    gainReadOut.setBounds (legend.getX() + 8, legend.getY() + 25, 60, 16);
}

void FrequencyGraphComponent::paint (juce::Graphics& g)
{
    g.fillAll (findColour (juce::ResizableWindow::backgroundColourId));
    drawGraph (g, geometry());
}

void FrequencyGraphComponent::drawGraph (juce::Graphics& g, const responsegraph::Geometry& geometry)
{
    const auto plot = geometry.plotArea();
    // Later layers cover earlier ones: background, grid, curves, then the border, which lies over
    // curves that touch the edge of the plot, and the texts last.
    g.setColour (plotColour);
    g.fillRect (plot);

    g.setFont (plainFont (16.0f));
    g.setColour (axisColour.withMultipliedAlpha (0.8f));
    g.drawLine ((float) plot.getX(), (float) plot.getBottom(), (float) plot.getRight(), (float) plot.getBottom(), 1.0f);

    for (const int frequency : kFrequencyGrid)
        drawFrequencyGridLine (g, geometry, frequency);
    for (const int gain : kGainGrid)
        drawGainGridLine (g, geometry, gain);

    int number = 1;
    for (const auto* curve : shown)
        drawCurve (g, geometry, *curve, number++);

    g.setColour (axisColour);
    g.drawRect (plot, 2);

    const auto textColour = findColour (juce::Label::textColourId);
    g.setColour (textColour);
    g.setFont (plainFont (20.0f));
    g.drawText (title, getLocalBounds(), juce::Justification::centredTop, true);

    g.setFont (plainFont (16.0f));
    g.drawText (frequencyUnit, getLocalBounds(), juce::Justification::bottomRight, false);
    g.drawText (gainUnit, getLocalBounds(), juce::Justification::topLeft, false);
}

void FrequencyGraphComponent::drawFrequencyGridLine (juce::Graphics& g, const responsegraph::Geometry& geometry, int frequency)
{
    const auto x = (float) geometry.frequencyToX (frequency);
    const juce::Line<float> line (x, (float) geometry.plotBottom(), x, (float) geometry.plotTop());
    // Only powers of ten get a solid line and a label; the rest, 20000 included, are dashed and
    // return before the label.
    const bool decade = frequency == 10 || frequency == 100 || frequency == 1000 || frequency == 10000;

    g.setColour (kGridColour);
    if (! decade)
    {
        const float dashes[] = { 2.0f, 2.0f };
        g.drawDashedLine (line, dashes, 2, 1.0f);
        return;
    }
    g.drawLine (line, 1.0f);

    // 100 stays "100", while 1000 becomes "1k" and 10000 becomes "10k".
    const auto text = frequency < 1000 ? juce::String (frequency) : juce::String (frequency / 1000) + "k";
    g.setColour (findColour (juce::Label::textColourId));
    g.drawSingleLineText (text, (int) x, geometry.plotBottom() + 20, juce::Justification::left);
}

void FrequencyGraphComponent::drawGainGridLine (juce::Graphics& g, const responsegraph::Geometry& geometry, int gain)
{
    const int y = geometry.gainToY (gain);
    const auto plot = geometry.plotArea();
    g.setColour (kGridColour);
    g.drawLine ((float) plot.getX(), (float) y, (float) plot.getRight(), (float) y, 1.0f);

    g.setColour (findColour (juce::Label::textColourId));
    // Right-justified, so the numbers end at x = 19 whatever their length.
    g.drawSingleLineText (juce::String (gain), 19, y, juce::Justification::right);
}

void FrequencyGraphComponent::drawCurve (juce::Graphics& g, const responsegraph::Geometry& geometry,
                                         const ResponseCurve& curve, int number)
{
    const auto colour = curve.colour().withAlpha (kCurveAlpha);
    g.setColour (colour);

    const auto vertices = geometry.curveVertices (curve.points());
    // front() needs at least one vertex. A curve without points still gets its legend entry below.
    if (! vertices.empty())
    {
        juce::Path path;
        path.startNewSubPath (vertices.front().toFloat());
        for (size_t i = 1; i < vertices.size(); ++i)
            path.lineTo (vertices[i].toFloat());
        g.strokePath (path, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
    }

    // In a 400 by 200 graph entry 1 has its square at x 360, y 31 to 41, and its name ends at x
    // 355 on a baseline of 41; the next entry is 16 pixels lower.
    g.fillRect (legend.getRight() - 20, legend.getY() + 16 * number - 5, 10, 10);
    g.setColour (kTextColour);
    g.drawSingleLineText (curve.name(), legend.getRight() - 25, legend.getY() + 16 * number + 5,
                          juce::Justification::right);
}
