// Writing and reading the device records of a large setup: 1,845 two-way records, each a
// device block as the group code writes it, through a buffered file stream on disk. The
// reader reads each "Class:" line itself and hands the rest of the block to the model, as the
// group reader does.
//
//   cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DTAV_SANITIZE=OFF -DTAV_BUILD_TESTS=OFF
//   cmake --build build/bench --target RecordBench && build/bench/bench/RecordBench
#include "QuietLog.h"
#include "devices/TwowayGen2.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
constexpr int kRecords = 1845;

std::vector<std::unique_ptr<TwowayGen2>> makeModels()
{
    std::vector<std::unique_ptr<TwowayGen2>> models;
    models.reserve (kRecords);
    for (int i = 0; i < kRecords; ++i)
    {
        auto model = std::make_unique<TwowayGen2>();
        model->setUniqueId (0x200000 + i);
        // Offline, so the setters only store.
        model->setLevelSensitivity (-0.25 * (i % 40), false);
        model->setTimeOfFlightCompensation (0.0125 * (i % 100), false);
        float freq = 1000.0f + (float) i, gain = -3.5f, q = 4.25f;
        model->setNotch (i % TwowayGen2::kNotchCount, &freq, &gain, &q, false);
        models.push_back (std::move (model));
    }
    return models;
}

juce::File recordFile()
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("RecordBench.txt");
}

bool writeAll (const std::vector<std::unique_ptr<TwowayGen2>>& models, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out (file);   // buffers its writes
    if (out.failedToOpen())
        return false;
    for (const auto& model : models)
        (void) model->writeSetupRecord (out);   // the stream's status below tells
    out.flush();
    return out.getStatus().wasOk();
}

void BM_WriteRecords (benchmark::State& state)
{
    const auto models = makeModels();
    const juce::File file = recordFile();
    for (auto _ : state)
        if (! writeAll (models, file))
            return state.SkipWithError ("record file could not be written");
    state.counters["records"] = kRecords;
    file.deleteFile();
}

void BM_ReadRecords (benchmark::State& state)
{
    const juce::File file = recordFile();
    if (! writeAll (makeModels(), file))
        return state.SkipWithError ("record file could not be written");

    for (auto _ : state)
    {
        juce::BufferedInputStream in (new juce::FileInputStream (file), 32768, true);
        int read = 0;
        juce::String key, value;
        TwowayGen2 lineReader;
        while (! in.isExhausted())
        {
            lineReader.parseRecordLine (in, key, value);
            if (key != "Class")
                continue;
            TwowayGen2 model;
            read += model.readSetupRecord (in) ? 1 : 0;
            benchmark::DoNotOptimize (model.getUniqueId());
        }
        if (read != kRecords)
            return state.SkipWithError ("not every record was read back");
    }
    state.counters["records"] = kRecords;
    file.deleteFile();
}
} // namespace

BENCHMARK (BM_WriteRecords)->Unit (benchmark::kMillisecond)->MinTime (2.0);
BENCHMARK (BM_ReadRecords)->Unit (benchmark::kMillisecond)->MinTime (2.0);

TAV_BENCHMARK_MAIN()
