#include "platform/DefaultProgram.h"

#include <gtest/gtest.h>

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
} // namespace
} // namespace
} // namespace TAV_FILE_ID
