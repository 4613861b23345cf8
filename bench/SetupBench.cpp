// Writing and reading a large setup document: 123 two-way second-generation nodes and 15 group
// presets of 123 members each (1,845 device records), written to a file and read into a fresh
// setup model, beside writing and reading the same bytes raw. Target: the document at most five
// times the raw file work.
//
//   cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DTAV_SANITIZE=OFF -DTAV_BUILD_TESTS=OFF
//   cmake --build build/bench --target SetupBench && build/bench/bench/SetupBench
#include "QuietLog.h"
#include "adapter/Adapter.h"
#include "core/SetupModel.h"
#include "devices/DeviceModel.h"
#include "node/NodeRecord.h"
#include "platform/Pause.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
constexpr int kNodes = 123;
constexpr int kGroups = 15;

juce::File setupFile()
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("SetupBench.rux");
}

juce::File rawFile()
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("SetupBench.raw");
}

// A setup model with its adapter and the lock it needs, no network.
struct Setup
{
    Setup() { model.setAdapter (&adapter); }

    NodeListLock lock;
    Adapter adapter;
    SetupModel model { lock };
};

std::unique_ptr<Setup> makeLargeSetup()
{
    // Adding a group waits a moment between steps; nothing here needs the wait.
    const double previousScale = platform::pauseScale();
    platform::setPauseScale (0.0);

    auto setup = std::make_unique<Setup>();
    juce::String header;
    header << "Magic: TAV5_v2\r\nDevices: " << kNodes << "\r\nGroups: 0\r\nActive_Group: 0\r\nHeader_End: \r\n";
    for (int i = 0; i < kNodes; ++i)
        header << "Model:V830A\r\nSerial:" << (0x200000 + i) << "\r\nXPos:" << (1 + i % 5) << "\r\nYPos:" << i
               << "\r\nZPos:1\r\nData_End: \r\n";
    juce::MemoryInputStream in (header.toRawUTF8(), header.getNumBytesAsUTF8(), false);
    (void) setup->model.readFile (&in);   // false: no group yet

    // The first group's members made to differ (store only, no network); the other groups are
    // derived from it.
    setup->model.addGroup();
    int i = 0;
    for (const auto& node : setup->model.copyNodeList())
    {
        if (DeviceModel* member = node->model())
        {
            member->setLevelSensitivity (-0.25 * (i % 40), false);
            (void) member->setTimeOfFlightCompensation (0.0125 * (i % 100), false);
            float freq = 1000.0f + (float) i, gain = -3.5f, q = 4.25f;
            member->setNotch (i % 16, &freq, &gain, &q, false);
        }
        ++i;
    }
    for (int g = 1; g < kGroups; ++g)
        setup->model.addGroup();
    platform::setPauseScale (previousScale);
    return setup;
}

bool writeSetup (SetupModel& model, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    return ! out.failedToOpen() && model.writeFile (&out);
}

void BM_WriteSetup (benchmark::State& state)
{
    auto setup = makeLargeSetup();
    const juce::File file = setupFile();
    for (auto _ : state)
        if (! writeSetup (setup->model, file))
            return state.SkipWithError ("setup file could not be written");
    state.counters["bytes"] = (double) file.getSize();
    file.deleteFile();
}

void BM_ReadSetup (benchmark::State& state)
{
    const juce::File file = setupFile();
    {
        auto setup = makeLargeSetup();
        if (! writeSetup (setup->model, file))
            return state.SkipWithError ("setup file could not be written");
    }
    for (auto _ : state)
    {
        Setup fresh;
        juce::FileInputStream in (file);
        if (! fresh.model.readFile (&in) || fresh.model.groupCount() != kGroups)
            return state.SkipWithError ("setup file was not read back");
        benchmark::DoNotOptimize (fresh.model.getVolumeLevel());
    }
    file.deleteFile();
}

// The same bytes written and read as one block each, for the target's measure.
juce::MemoryBlock documentBytes()
{
    auto setup = makeLargeSetup();
    juce::MemoryOutputStream out;
    (void) setup->model.writeFile (&out);
    return out.getMemoryBlock();
}

void BM_WriteRaw (benchmark::State& state)
{
    const juce::MemoryBlock bytes = documentBytes();
    const juce::File file = rawFile();
    for (auto _ : state)
    {
        file.deleteFile();
        juce::FileOutputStream out (file);
        if (out.failedToOpen() || ! out.write (bytes.getData(), bytes.getSize()))
            return state.SkipWithError ("raw file could not be written");
        out.flush();
    }
    file.deleteFile();
}

void BM_ReadRaw (benchmark::State& state)
{
    const juce::MemoryBlock bytes = documentBytes();
    const juce::File file = rawFile();
    if (! file.replaceWithData (bytes.getData(), bytes.getSize()))
        return state.SkipWithError ("raw file could not be written");
    for (auto _ : state)
    {
        juce::FileInputStream in (file);
        juce::MemoryBlock read;
        in.readIntoMemoryBlock (read);
        if (read.getSize() != bytes.getSize())
            return state.SkipWithError ("raw file was not read back");
        benchmark::DoNotOptimize (read.getData());
    }
    file.deleteFile();
}
// The same file read line by line through a buffered stream, splitting lines without parsing.
void BM_ReadRawLines (benchmark::State& state)
{
    const juce::MemoryBlock bytes = documentBytes();
    const juce::File file = rawFile();
    if (! file.replaceWithData (bytes.getData(), bytes.getSize()))
        return state.SkipWithError ("raw file could not be written");
    for (auto _ : state)
    {
        juce::BufferedInputStream in (new juce::FileInputStream (file), 32768, true);
        int lines = 0;
        while (! in.isExhausted())
        {
            benchmark::DoNotOptimize (in.readNextLine());
            ++lines;
        }
        state.counters["lines"] = lines;
    }
    file.deleteFile();
}
} // namespace

BENCHMARK (BM_WriteSetup)->Unit (benchmark::kMillisecond)->MinTime (2.0);
BENCHMARK (BM_WriteRaw)->Unit (benchmark::kMillisecond)->MinTime (2.0);
BENCHMARK (BM_ReadSetup)->Unit (benchmark::kMillisecond)->MinTime (2.0);
BENCHMARK (BM_ReadRaw)->Unit (benchmark::kMillisecond)->MinTime (2.0);
BENCHMARK (BM_ReadRawLines)->Unit (benchmark::kMillisecond)->MinTime (2.0);

TAV_BENCHMARK_MAIN()
