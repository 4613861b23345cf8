/*
 * Exercises a frequency response graph by feeding it measurements, filter bands and mouse moves,
 * then reading back its curves, labels and pixel vertices. One fixture builds the graph with no
 * node, so the filter sum comes only from what the test passes in. The other attaches a node with
 * a recording model, whose bands the graph sums itself on each measurement or refresh and may warn
 * about. Message boxes land in a scripted prompt list that the tests inspect. A last test runs
 * against a simulated network and checks that its log stays empty.
 */
#include "ui/device/FrequencyGraphComponent.h"

#include "node/NodeRecord.h"
#include "support/RecordingModel.h"
#include "support/ui/GuiFixture.h"
#include "support/ui/PageRig.h"
#include "support/ui/ScriptedPrompts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
// Compared character for character with the recorded message box, so a change of wording in the
// component has to be repeated here.
const char* const kWarningTitle = "Positive gain warning";
const char* const kWarningText = "Total sum of correction with positive gain exceeds +6db. Reduce filter gains.";

// The result keeps the order of shownCurves(), so the tests that compare it also pin the order of
// the legend.
std::vector<juce::String> shownNames (const FrequencyGraphComponent& graph)
{
    std::vector<juce::String> names;
    for (const auto* curve : graph.shownCurves())
        names.push_back (curve->name());
    return names;
}

// Returns null for a curve that is not shown. levels() accepts that, but tests that call colour()
// or points() on the result need the curve to be there.
const ResponseCurve* shownCurve (const FrequencyGraphComponent& graph, const juce::String& name)
{
    for (const auto* curve : graph.shownCurves())
        if (curve->name() == name)
            return curve;
    return nullptr;
}

// A null curve gives an empty vector, so a missing curve shows up as a failed comparison instead
// of a crash.
std::vector<float> levels (const ResponseCurve* curve)
{
    std::vector<float> values;
    if (curve != nullptr)
        for (const auto& point : curve->points())
            values.push_back (point.level);
    return values;
}

// Searches the direct children by component name. The result is null both when no child has the
// name and when the child that has it is not a label.
juce::Label* readOut (FrequencyGraphComponent& graph, const juce::String& name)
{
    for (auto* child : graph.getChildren())
        if (child->getName() == name)
            return dynamic_cast<juce::Label*> (child);
    return nullptr;
}

// A band whose gain is `dB` at every frequency.
FilterBand flatBand (double dB)
{
    // Inverts the decibel formula: the level is 20 * log10(b0 / a0), so with a0 = 1 a request for
    // 6 dB needs b0 = 10^(6 / 20), about 1.995.
    FilterBand band;
    band.type = "COEFF";
    band.a0 = 1.0;
    band.b0 = std::pow (10.0, dB / 20.0);
    return band;
}

// Calls the handler directly instead of going through the desktop's hit test, so a position
// outside the component can be delivered too.
void moveMouse (FrequencyGraphComponent& graph, int x, int y)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    const juce::Point<float> at ((float) x, (float) y);
    graph.mouseMove (juce::MouseEvent (source, at, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &graph, &graph, now, at, now, 0, false));
}

// Paints the whole graph into an image, as the screen would.
void paintOnce (FrequencyGraphComponent& graph)
{
    // At least one pixel each way, because a JUCE image needs a positive width and height even
    // when the component has none.
    juce::Image image (juce::Image::ARGB, juce::jmax (1, graph.getWidth()), juce::jmax (1, graph.getHeight()), true);
    juce::Graphics g (image);
    graph.paintEntireComponent (g, false);
}

// Each row is frequency, measured level, filter sum and corrected level. The last is the sum of
// the two before it, for example 4 + -1 = 3 at 5000 Hz.
const std::vector<MeasurementPoint> kThreePoints { { 100.0f, -3.0f, 1.0f, -2.0f },
                                                   { 1000.0f, 1.0f, 2.0f, 3.0f },
                                                   { 5000.0f, 4.0f, -1.0f, 3.0f } };

// A graph without a node, as the profiler, the optimisation window and the headphone page build it.
class GraphWithoutNode : public uitest::GuiFixture
{
protected:
    // Declared before the graph, so it is constructed first and destroyed last and covers the
    // graph's whole life.
    uitest::ScriptedPrompts prompts;
    FrequencyGraphComponent graph;
};

// A graph with a node whose model hands out the bands a test sets.
class GraphWithNode : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (rig.start (uitest::PageRig::AddressOne::adapter));
        // The model is attached before the graph is built, so the graph never meets this node
        // without its bands.
        node->setModel (&model);
        graph = std::make_unique<FrequencyGraphComponent> (node, &rig.controller());
    }
    void TearDown() override
    {
        // The graph goes first because it reads bands through the node, and the node must let go
        // of the model before that member is destroyed. This also runs after a failed SetUp, when
        // graph is still null, and reset() accepts that.
        graph.reset();
        node->setModel (nullptr);
    }

    uitest::PageRig rig;
    RecordingModel model { "TwowayGen2" };
    std::shared_ptr<NodeRecord> node = std::make_shared<NodeRecord>();
    std::unique_ptr<FrequencyGraphComponent> graph;
};
} // namespace

TEST_F (GraphWithoutNode, NewGraphShowsNoCurveAndZeroReadOuts)
{
    EXPECT_EQ (graph.getBounds(), juce::Rectangle<int> (0, 0, 400, 200));
    EXPECT_TRUE (graph.shownCurves().empty());

    const struct
    {
        const char* name;
        const char* text;
        juce::Rectangle<int> bounds;
    } labels[] = { { "mouseFreqLabel", "0 Hz", { 28, 28, 60, 16 } }, { "mouseGainLabel", "0 dB", { 28, 45, 60, 16 } } };
    for (const auto& expected : labels)
    {
        SCOPED_TRACE (expected.name);
        auto* label = readOut (graph, expected.name);
        ASSERT_NE (label, nullptr);
        EXPECT_TRUE (label->isVisible());
        EXPECT_EQ (label->getText(), expected.text);
        EXPECT_EQ (label->getBounds(), expected.bounds);
        EXPECT_FLOAT_EQ (label->getFont().getHeight(), 14.0f);
        EXPECT_EQ (label->getJustificationType(), juce::Justification::topLeft);
        EXPECT_EQ (label->findColour (juce::Label::textColourId), juce::Colour (0xFF3C3C3C));
        EXPECT_FALSE (label->isEditableOnSingleClick() || label->isEditableOnDoubleClick());
    }
    // A 20 pixel margin on each side: 400 - 40 = 360 and 200 - 40 = 160.
    EXPECT_EQ (graph.legendArea(), juce::Rectangle<int> (20, 20, 360, 160));

    // Smaller than the two margins together: 30 - 40 would be -10, and the size is held at 0
    // instead.
    graph.setSize (30, 30);
    EXPECT_EQ (graph.legendArea(), juce::Rectangle<int> (20, 20, 0, 0));
}

TEST_F (GraphWithoutNode, EmptyBandListDrawsAFlatFilterSumInsideTheRange)
{
    graph.setFilters ({});
    ASSERT_EQ (shownNames (graph), std::vector<juce::String> { "Filter Sum" });

    const auto& points = graph.shownCurves().front()->points();
    ASSERT_EQ (points.size(), 544u);
    for (size_t i = 0; i < points.size(); ++i)
    {
        // The table holds doubles and the points hold floats, so the entry is narrowed first to
        // make an exact comparison possible.
        EXPECT_EQ (points[i].frequency, (float) graphFrequencyTable[i]) << i;
        EXPECT_EQ (points[i].level, 0.0f) << i;
    }

    // From the first entry at or above 10 Hz (7) to the last below 20 kHz (531).
    const auto vertices = graph.geometry().curveVertices (points);
    // Both ends count: 531 - 7 + 1 = 525.
    ASSERT_EQ (vertices.size(), 525u);
    // 0 dB lies at half the height, 200 / 2 = 100. The plot starts 24 pixels in, and the last
    // vertex stops just short of the right end at 376 because its frequency is below 20 kHz.
    EXPECT_EQ (vertices.front(), juce::Point<int> (24, 100));
    EXPECT_EQ (vertices.back(), juce::Point<int> (375, 100));
    EXPECT_TRUE (prompts.shown.empty());
}

TEST_F (GraphWithoutNode, FilterSumIsTheSumOfTheBands)
{
    FilterBand doubling;
    doubling.type = "COEFF";
    doubling.a0 = 1.0;
    doubling.b0 = 2.0;
    graph.setFilters ({ doubling });

    const auto sums = levels (shownCurve (graph, "Filter Sum"));
    ASSERT_EQ (sums.size(), 544u);
    // A constant factor of two is 20 * log10(2) = 6.0206 dB at every frequency.
    for (const float sum : sums)
        EXPECT_NEAR (sum, 6.0206f, 1.0e-4f);
    // No node, no recalculation: nothing warns.
    EXPECT_TRUE (prompts.shown.empty());
}

TEST_F (GraphWithoutNode, MeasurementShowsItsThreeCurvesAndFiltersThenReplaceTheSums)
{
    // Made taller first, so that the return to a height of 200 can be seen to come from
    // setMeasurement().
    graph.setSize (400, 300);
    graph.setMeasurement (kThreePoints);
    EXPECT_EQ (shownNames (graph), (std::vector<juce::String> { "Measurement", "Filter Sum", "Corrected" }));
    EXPECT_EQ (graph.getBounds(), juce::Rectangle<int> (0, 0, 400, 200));
    EXPECT_EQ (levels (shownCurve (graph, "Measurement")), (std::vector<float> { -3.0f, 1.0f, 4.0f }));
    EXPECT_EQ (levels (shownCurve (graph, "Filter Sum")), (std::vector<float> { 1.0f, 2.0f, -1.0f }));
    EXPECT_EQ (levels (shownCurve (graph, "Corrected")), (std::vector<float> { -2.0f, 3.0f, 3.0f }));
    EXPECT_EQ (shownCurve (graph, "Measurement")->colour(), juce::Colour (0xFF820F00));
    EXPECT_EQ (shownCurve (graph, "Filter Sum")->colour(), juce::Colour (0xFF001E82));
    EXPECT_EQ (shownCurve (graph, "Corrected")->colour(), juce::Colour (0xFF145F1E));

    // Without a node recalculating changes nothing.
    graph.refresh();
    EXPECT_EQ (levels (shownCurve (graph, "Filter Sum")), (std::vector<float> { 1.0f, 2.0f, -1.0f }));

    // New bands remove the corrected curve and evaluate the sum over the full 544 entry table,
    // while the measurement keeps its three points. The shown curves can therefore differ in
    // length.
    graph.setFilters ({});
    EXPECT_EQ (shownNames (graph), (std::vector<juce::String> { "Measurement", "Filter Sum" }));
    EXPECT_EQ (levels (shownCurve (graph, "Measurement")), (std::vector<float> { -3.0f, 1.0f, 4.0f }));
    EXPECT_EQ (levels (shownCurve (graph, "Filter Sum")).size(), 544u);

    // A second measurement puts the legend back in its order.
    graph.setMeasurement (kThreePoints);
    EXPECT_EQ (shownNames (graph), (std::vector<juce::String> { "Measurement", "Filter Sum", "Corrected" }));
}

TEST_F (GraphWithoutNode, ReadOutFollowsTheMouseInsideItsBounds)
{
    graph.setSize (400, 300);
    auto* frequency = readOut (graph, "mouseFreqLabel");
    auto* gain = readOut (graph, "mouseGainLabel");
    ASSERT_TRUE (frequency != nullptr && gain != nullptr);

    // The plot spans x 24 to 376, logarithmically from 10 Hz to 20 kHz, and y 24 to 276 from +20
    // to -20 dB. At (200, 100), x is halfway, giving sqrt(10 * 20000) = 447 Hz, and y is 50 of 126
    // pixels above the centre, giving 50 / 126 * 20 = 7.9 dB. The read-out runs on past 20 kHz up
    // to 23500 Hz: x = 383 still gives 23264 Hz.
    const struct
    {
        int x, y;
        const char* frequency;
        const char* gain;
    } rows[] = {
        { 237, 150, "994 Hz", "0.0 dB" },      { 200, 100, "447 Hz", "7.9 dB" },
        { 376, 24, "20000 Hz", "20.0 dB" },    { 383, 150, "23264 Hz", "0.0 dB" },
        // Right of 23500 Hz, left of 10 Hz, below -20 dB and above +20 dB: the labels stay.
        { 384, 150, "994 Hz", "0.0 dB" },      { 23, 150, "994 Hz", "0.0 dB" },
        { 24, 277, "994 Hz", "0.0 dB" },       { 200, 23, "994 Hz", "0.0 dB" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.x) + ", " + juce::String (row.y));
        // Starts each row from a known read-out, so a rejected position is recognised by the
        // labels still showing 994 Hz and 0.0 dB.
        moveMouse (graph, 237, 150);
        moveMouse (graph, row.x, row.y);
        EXPECT_EQ (frequency->getText(), row.frequency);
        EXPECT_EQ (gain->getText(), row.gain);
    }

    // With 24 pixels taken on each side, a width of 48 leaves a plot zero pixels wide and no
    // frequency to compute. Both moves must leave the text from the loop in place.
    graph.setSize (48, 300);
    moveMouse (graph, 200, 100);
    moveMouse (graph, 24, 150);
    EXPECT_EQ (frequency->getText(), "994 Hz");
    EXPECT_EQ (gain->getText(), "0.0 dB");
}

TEST_F (GraphWithoutNode, PointsAndBandsThatAreNotFinitePaintWithoutFault)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    graph.setMeasurement ({ { 100.0f, nan, 0.0f, nan }, { 0.0f, 0.0f, 0.0f, 0.0f }, { 1.0e30f, 1.0e30f, 0.0f, 0.0f },
                            { 1000.0f, 1.0e30f, 1.0f, -1.0e30f }, { 2000.0f, 2.0f, 2.0f, 2.0f } });
    const auto measured = graph.geometry().curveVertices (shownCurve (graph, "Measurement")->points());
    ASSERT_EQ (measured.size(), 3u) << "the NaN level and 0 Hz are skipped";
    // A level of 1.0e30 dB lies far beyond what an int can hold, so the coordinate is limited to
    // 2^30. It is negative because louder means further up.
    EXPECT_EQ (measured[0].y, -(1 << 30));
    paintOnce (graph);

    FilterBand broken;
    broken.type = "COEFF";
    broken.a0 = 1.0;
    broken.b0 = std::numeric_limits<double>::quiet_NaN();
    graph.setFilters ({ broken });
    // One NaN coefficient turns the sum into NaN at every frequency, so the curve is still listed
    // but has no vertices to draw.
    EXPECT_TRUE (graph.geometry().curveVertices (shownCurve (graph, "Filter Sum")->points()).empty());
    paintOnce (graph);
    EXPECT_TRUE (prompts.shown.empty());
}

TEST_F (GraphWithNode, BuiltTallAndMeasurementMakesItLow)
{
    EXPECT_EQ (graph->getBounds(), juce::Rectangle<int> (0, 0, 400, 300));
    EXPECT_TRUE (graph->shownCurves().empty());
    // Moved away from the origin to show that setMeasurement() changes the height from 300 to 200
    // and leaves the position alone.
    graph->setTopLeftPosition (15, 25);
    graph->setMeasurement (kThreePoints);
    EXPECT_EQ (graph->getBounds(), juce::Rectangle<int> (15, 25, 400, 200));
    EXPECT_EQ (shownNames (*graph), (std::vector<juce::String> { "Measurement", "Filter Sum", "Corrected" }));
    graph->setFilters ({});
    EXPECT_EQ (shownNames (*graph), (std::vector<juce::String> { "Measurement", "Filter Sum" }));
}

TEST_F (GraphWithNode, RecalculationSumsTheModelsBandsAndWarnsAboveSixDecibels)
{
    // The sum and corrected columns are zero on purpose: with a node they are recalculated from
    // the model's bands, so the values expected below cannot come from this input.
    const std::vector<MeasurementPoint> measured { { 100.0f, -3.0f, 0.0f, 0.0f }, { 1000.0f, 1.0f, 0.0f, 0.0f } };
    FilterBand disabled = flatBand (3.0);
    disabled.enabled = false;   // counted all the same
    // The limit itself does not warn; only a sum above 6 dB does. The second row reaches 6 dB only
    // if the disabled band is included.
    const struct
    {
        const char* name;
        std::vector<FilterBand> bands;
        float sum;
        size_t boxes;   // after setMeasurement and one refresh
    } rows[] = {
        { "exactly 6 dB", { flatBand (6.0) }, 6.0f, 0 },
        { "two bands of 3 dB", { flatBand (3.0), disabled }, 6.0f, 0 },
        { "6.01 dB", { flatBand (6.01) }, 6.01f, 2 },
        { "no bands", {}, 0.0f, 0 },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        // The rig lives through all rows, so boxes from the row before would otherwise be counted
        // again.
        rig.prompts.shown.clear();
        // Set before setMeasurement(), which already recalculates with whatever bands the model
        // holds at that moment.
        model.filterList = row.bands;
        graph->setMeasurement (measured);
        graph->refresh();

        const auto sums = levels (shownCurve (*graph, "Filter Sum"));
        ASSERT_EQ (sums.size(), 2u);
        EXPECT_NEAR (sums[0], row.sum, 1.0e-5f);
        EXPECT_NEAR (sums[1], row.sum, 1.0e-5f);
        const auto correctedLevels = levels (shownCurve (*graph, "Corrected"));
        ASSERT_EQ (correctedLevels.size(), 2u);
        // Corrected is measurement plus sum: in the 6 dB row, -3 + 6 = 3 at 100 Hz and 1 + 6 = 7
        // at 1000 Hz.
        EXPECT_NEAR (correctedLevels[0], row.sum - 3.0f, 1.0e-5f);
        EXPECT_NEAR (correctedLevels[1], row.sum + 1.0f, 1.0e-5f);
        EXPECT_EQ (levels (shownCurve (*graph, "Measurement")), (std::vector<float> { -3.0f, 1.0f }));

        // One box per recalculation, not per point: in the 6.01 dB row both points exceed the
        // limit, yet setMeasurement() and refresh() add one box each.
        ASSERT_EQ (rig.prompts.shown.size(), row.boxes);
        for (const auto& box : rig.prompts.shown)
        {
            EXPECT_EQ (box.kind, uitest::ScriptedPrompts::Kind::asyncBox);
            EXPECT_EQ (box.icon, juce::MessageBoxIconType::WarningIcon);
            EXPECT_EQ (box.title, kWarningTitle);
            EXPECT_EQ (box.text, kWarningText);
        }
    }
}

TEST_F (GraphWithNode, WithoutMeasuredPointsNothingIsSummedOrShown)
{
    // Well above the warning limit, so an empty prompt list shows that no sum was formed at all.
    model.filterList = { flatBand (12.0) };
    graph->refresh();
    EXPECT_TRUE (graph->shownCurves().empty());
    EXPECT_TRUE (rig.prompts.shown.empty());

    // A node without a model has no bands.
    node->setModel (nullptr);
    graph->setMeasurement (kThreePoints);
    // The sums supplied with the points, 1, 2 and -1, are replaced by zeros, and the corrected
    // curve then equals the measurement.
    EXPECT_EQ (levels (shownCurve (*graph, "Filter Sum")), (std::vector<float> { 0.0f, 0.0f, 0.0f }));
    EXPECT_EQ (levels (shownCurve (*graph, "Corrected")), (std::vector<float> { -3.0f, 1.0f, 4.0f }));
    EXPECT_TRUE (rig.prompts.shown.empty());
}

TEST_F (GraphWithNode, BandsThatAreNotFiniteNeitherWarnNorFault)
{
    FilterBand broken = flatBand (0.0);
    broken.b0 = std::numeric_limits<double>::quiet_NaN();
    // The second band alone would warn at 7 dB, but NaN + 7 is NaN, and a comparison with NaN is
    // false.
    model.filterList = { broken, flatBand (7.0) };
    graph->setMeasurement ({ { 100.0f, 0.0f, 0.0f, 0.0f }, { 0.0f, 0.0f, 0.0f, 0.0f } });
    EXPECT_TRUE (rig.prompts.shown.empty());
    // Neither point can be drawn: the first has a NaN sum and the second lies at 0 Hz, which has
    // no place on a logarithmic axis.
    EXPECT_TRUE (graph->geometry().curveVertices (shownCurve (*graph, "Filter Sum")->points()).empty());
    paintOnce (*graph);
}

TEST_F (GraphWithNode, PaintsAtEverySizeAndSavesAScreenshot)
{
    model.filterList = { flatBand (2.0) };
    std::vector<MeasurementPoint> measured;
    for (const double hz : graphFrequencyTable)
    {
        const auto f = (float) hz;
        // A wave between -8 and +8 dB, so the measurement, and its corrected curve 2 dB higher,
        // stay inside the 20 dB range of the plot.
        measured.push_back ({ f, (float) (8.0 * std::sin (std::log (hz))), 0.0f, 0.0f });
    }
    graph->setMeasurement (measured);
    graph->setSize (400, 300);
    paintOnce (*graph);
    EXPECT_TRUE (uitest::saveScreenshot (*graph, "response-graph"));

    // Narrower and lower than the 48 pixels the plot's borders take, so painting has to cope with
    // a plot area below zero.
    graph->setSize (40, 40);
    paintOnce (*graph);
}

// A real second-generation two-way monitor on the network: reading its bands sends nothing.
TEST (GraphOfAnOnlineMonitor, ReadsTheModelWithoutTouchingTheWire)
{
    uitest::PageRig rig;
    constexpr uint32_t kMonitor = 0x123456;
    ASSERT_TRUE (rig.start (uitest::PageRig::AddressOne::adapter, { { kMonitor, "V820A", 1, 0, true } }));
    auto node = rig.controllerRig.node (kMonitor);
    ASSERT_NE (node, nullptr);
    ASSERT_EQ (node->className(), "TwowayGen2");

    // Drops the traffic of starting the rig, so whatever is logged afterwards comes from using the
    // graph.
    rig.controllerRig.network().clearLog();
    {
        // The inner scope destroys the graph before the log is checked, so its destructor is
        // covered as well.
        FrequencyGraphComponent graph (node, &rig.controller());
        graph.setMeasurement (kThreePoints);
        graph.refresh();
        graph.setFilters ({});
        // With a node the sum keeps the three measured frequencies after setFilters(), where a
        // graph without one switches to the 544 entry table.
        EXPECT_EQ (levels (shownCurve (graph, "Filter Sum")), (std::vector<float> { 0.0f, 0.0f, 0.0f }));
    }
    EXPECT_TRUE (rig.controllerRig.network().log().empty());
    EXPECT_TRUE (rig.prompts.shown.empty());
}
} // namespace
} // namespace TAV_FILE_ID
