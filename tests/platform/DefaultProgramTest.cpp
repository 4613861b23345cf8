#include "platform/DefaultProgram.h"
#include "support/KeptQuitSignals.h"
#include "support/TemporaryRoot.h"

#include <gtest/gtest.h>

#include <csignal>
#include <vector>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
// The launches asked for, recorded instead of run.
class DefaultProgram : public ::testing::Test
{
protected:
    DefaultProgram()
    {
        platform::setProgramLauncher ([this] (const juce::StringArray& arguments) {
            launched.push_back (arguments);
            return answer;
        });
    }
    ~DefaultProgram() override { platform::setProgramLauncher ({}); }

    std::vector<juce::StringArray> launched;
    bool answer = true;
};

TEST_F (DefaultProgram, TheTextIsOneArgumentOfTheOpener)
{
    const juce::String texts[] = {
        "/home/ann/TAV5/TAV Manual (5.1.1).pdf",
        "/tmp/$(touch pwned) `id`; rm -rf ~ | cat > x.pdf",
        "https://example.invalid/a?b=1&c=2",
    };
    for (const auto& text : texts)
    {
        launched.clear();
        EXPECT_TRUE (platform::openWithDefaultProgram (text));
        ASSERT_EQ (launched.size(), 1u);
        EXPECT_EQ (launched[0], (juce::StringArray { juce::String ("/usr/bin/xdg-open"), text }));
    }

    answer = false;
    EXPECT_FALSE (platform::openWithDefaultProgram (texts[0])) << "a launch that failed says so";
}

TEST_F (DefaultProgram, AnEmptyTextOpensNothing)
{
    EXPECT_FALSE (platform::openWithDefaultProgram (""));
    EXPECT_TRUE (launched.empty());
}

// The program ignores SIGPIPE for itself; what it opens for the user, and all that starts in
// turn, begins with the default action, as when started from a shell. The stand-in for xdg-open,
// a shell, notes the ignored signals of the program it starts.
TEST (DetachedProgram, StartsWithTheDefaultSigpipeAction)
{
    const testsupport::KeptQuitSignals testProcess;
    const testsupport::TemporaryRoot temp;
    (void) std::signal (SIGPIPE, SIG_IGN);
    const juce::File noted = temp.at ("ignored-signals");
    ASSERT_TRUE (platform::startDetached ({ "/bin/sh", "-c", R"(grep '^SigIgn:' /proc/self/status > "$0.part" && mv "$0.part" "$0")",
                                            noted.getFullPathName() }));
    for (int i = 0; i < 1000 && ! noted.existsAsFile(); ++i)
        juce::Thread::sleep (10);
    const juce::String line = noted.loadFileAsString().trim();
    ASSERT_TRUE (line.startsWith ("SigIgn:")) << "noted: " << line;
    const juce::int64 ignored = line.fromFirstOccurrenceOf (":", false, false).trim().getHexValue64();
    EXPECT_EQ (ignored & (juce::int64 { 1 } << (SIGPIPE - 1)), 0) << line;
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
