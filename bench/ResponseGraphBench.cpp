// The response graph's two paths per frame: recalculating from a node (the 20 bands of a
// second-generation two-way monitor summed at 544 measured frequencies) and painting its three
// curves, and summing 8 bands at the graph's 544 frequencies and painting "Filter Sum". Both
// into an image at 400 x 300 px. Target: each within 16 ms (one frame at 60 Hz) on this machine.
//
//   cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DTAV_SANITIZE=OFF -DTAV_BUILD_TESTS=OFF
//   cmake --build build/bench --target ResponseGraphBench && build/bench/bench/ResponseGraphBench
#include "QuietLog.h"
#include "core/MainController.h"
#include "devices/TwowayGen2.h"
#include "node/NodeRecord.h"
#include "sim/SimNetworkJson.h"
#include "ui/device/FrequencyGraphComponent.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
// The framework's message manager, which components need, for the whole run.
struct Framework
{
    juce::ScopedJuceInitialiser_GUI gui;
};

// A measured curve over the graph's frequencies: a slow wave of +-8 dB.
std::vector<MeasurementPoint> measuredCurve()
{
    std::vector<MeasurementPoint> points;
    for (const double hz : graphFrequencyTable)
    {
        const auto level = (float) (8.0 * std::sin (std::log (hz)));
        points.push_back ({ (float) hz, level, 0.0f, level });
    }
    return points;
}

// An offline two-way monitor whose notches all cut: its setters only store.
std::unique_ptr<TwowayGen2> monitorWithNotches()
{
    auto model = std::make_unique<TwowayGen2>();
    for (int i = 0; i < TwowayGen2::kNotchCount; ++i)
    {
        float frequency = 40.0f * std::pow (1.4f, (float) i), gain = -3.0f, q = 4.0f;
        model->setNotch (i, &frequency, &gain, &q, false);
    }
    return model;
}

std::vector<FilterBand> eightBands()
{
    std::vector<FilterBand> bands;
    for (int i = 0; i < 8; ++i)
    {
        FilterBand band;
        band.type = "NOTCH";
        band.frequency = 50.0 * std::pow (2.0, i);
        band.gain = i % 2 == 0 ? -4.0 : 3.0;
        band.q = 2.0;
        band.calculateCoefficients();
        bands.push_back (band);
    }
    return bands;
}

void paintInto (FrequencyGraphComponent& graph, juce::Image& image)
{
    juce::Graphics g (image);
    graph.paintEntireComponent (g, false);
}

void BM_RecalculateAndPaint (benchmark::State& state)
{
    Framework framework;
    MainController controller (sim::makeSimHidBackend ({}));   // not started: only its node-list lock is used
    auto model = monitorWithNotches();
    auto node = std::make_shared<NodeRecord>();
    node->setModel (model.get());
    if (model->getFilterList().size() != 20)
        return state.SkipWithError ("the monitor does not have 20 bands");

    FrequencyGraphComponent graph (node, &controller);
    graph.setMeasurement (measuredCurve());
    graph.setSize (400, 300);
    juce::Image image (juce::Image::ARGB, 400, 300, true);
    for (auto _ : state)
    {
        graph.recalculate();
        paintInto (graph, image);
        benchmark::DoNotOptimize (image.getPixelAt (200, 150));
    }
    node->setModel (nullptr);
}

void BM_SetFiltersAndPaint (benchmark::State& state)
{
    Framework framework;
    FrequencyGraphComponent graph;
    graph.setSize (400, 300);
    const auto bands = eightBands();
    juce::Image image (juce::Image::ARGB, 400, 300, true);
    for (auto _ : state)
    {
        graph.setFilters (bands);
        paintInto (graph, image);
        benchmark::DoNotOptimize (image.getPixelAt (200, 150));
    }
}
} // namespace

BENCHMARK (BM_RecalculateAndPaint)->Unit (benchmark::kMillisecond)->MinTime (2.0);
BENCHMARK (BM_SetFiltersAndPaint)->Unit (benchmark::kMillisecond)->MinTime (2.0);

TAV_BENCHMARK_MAIN()
