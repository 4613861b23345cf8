// Painting the largest room grid: 7 rings on 900 x 900 pixels with 123 second-generation
// monitors in its cells, level meters on, into an image as the window would. Each paint decides
// every cell's state, reads the status values, parses the state icons and draws the pictures.
//
// Target: one paint within 16 ms, one frame of a 60 Hz display.
//
//   cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DTAV_SANITIZE=OFF
//   cmake --build build/bench --target CellPaintBench && build/bench/bench/CellPaintBench
#include "QuietLog.h"
#include "adapter/Adapter.h"
#include "core/MainController.h"
#include "core/SetupModel.h"
#include "node/NodeRecord.h"
#include "platform/Pause.h"
#include "ui/common/HovrinLookAndFeel.h"
#include "ui/layout/HexLayoutComponent.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

namespace
{
constexpr int kNodes = 123;
constexpr int kRings = 7;
constexpr int kSize = 900;

// A setup of 123 monitors in one group, placed ring by ring from the centre; no network.
struct Setup
{
    Setup()
    {
        model.setAdapter (&adapter);
        juce::String text;
        text << "Magic: TAV5_v2\r\nDevices: " << kNodes << "\r\nGroups: 0\r\nActive_Group: 0\r\nHeader_End: \r\n";
        for (int i = 0; i < kNodes; ++i)
            text << "Model:V830A\r\nSerial:" << (0x200000 + i) << "\r\nXPos:1\r\nYPos:0\r\nZPos:1\r\nData_End: \r\n";
        juce::MemoryInputStream in (text.toRawUTF8(), text.getNumBytesAsUTF8(), false);
        (void) model.readFile (&in);   // false: no group yet

        const double previousScale = platform::pauseScale();
        platform::setPauseScale (0.0);
        model.addGroup();
        platform::setPauseScale (previousScale);

        int ring = 0, index = 0;
        for (const auto& node : model.copyNodeList())
        {
            node->placeInLayout (ring, index, 1, false);
            node->setInGroup (true);
            if (++index >= std::max (1, 6 * ring))
            {
                ++ring;
                index = 0;
            }
        }
    }

    NodeListLock lock;
    Adapter adapter;
    SetupModel model { lock };
};

void BM_PaintLargestGrid (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI framework;
    HovrinLookAndFeel lookAndFeel (juce::LookAndFeel_V4::getDarkColourScheme());
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    {
        // The controller is never started: the cells only ask it for its adapter and node list.
        MainController controller (nullptr);
        Setup setup;
        HexLayoutComponent grid (controller, kRings, false);
        grid.setSize (kSize, kSize);
        grid.setDevices (setup.model.copyNodeList(), false);
        grid.setShowLevelMeters (true);
        grid.refreshCells();

        juce::Image image (juce::Image::ARGB, kSize, kSize, true);
        for (auto _ : state)
        {
            juce::Graphics g (image);
            grid.paintEntireComponent (g, false);
            benchmark::ClobberMemory();
        }
    }
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
BENCHMARK (BM_PaintLargestGrid)->Unit (benchmark::kMillisecond);
} // namespace

TAV_BENCHMARK_MAIN()
