/*
 * Runs the setup save choosers against scripted prompts and checks the file they return. Tests
 * queue picks in prompts.files and replies to questions in prompts.answers, then read
 * prompts.shown to see which prompts came up and in what order. The cases cover completing the
 * extension, cancelling, and asking before an existing file is replaced.
 */
#include "core/MainController.h"
#include "support/TemporaryRoot.h"
#include "support/ui/GuiFixture.h"
#include "support/ui/ScriptedPrompts.h"
#include "ui/common/SetupSaveAs.h"

#include <gtest/gtest.h>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
using Kind = uitest::ScriptedPrompts::Kind;

// pathSeparator is a global, so the fixture saves it before setting its own and puts it back at
// the end; otherwise later tests in the same process would inherit the change.
class SaveChooser : public uitest::GuiFixture
{
protected:
    // The separator the controller sets at its start, for the setup's name in a path.
    SaveChooser() : previousSeparator (pathSeparator) { pathSeparator = juce::File::getSeparatorString(); }
    ~SaveChooser() override { pathSeparator = previousSeparator; }

    // Initialised before the constructor's body runs, so it holds the value from before the
    // assignment there.
    const juce::String previousSeparator;
    juce::File folder() const { return root.at ("Setups"); }

    testsupport::TemporaryRoot root;
    uitest::ScriptedPrompts prompts;
};
} // namespace

// File > Open lists "*.rux": a name typed without the extension gets it.
TEST_F (SaveChooser, ANameWithoutTheSetupExtensionGetsIt)
{
    // folder() only names a path; it has to exist as a directory for the case below that picks the
    // folder itself.
    ASSERT_TRUE (folder().createDirectory());
    const struct
    {
        // The extension is matched without regard to case ("Studio.RUX" stays), and is appended,
        // not swapped in: "Mix.v2" becomes "Mix.v2.rux", not "Mix.rux".
        const char* typed;
        const char* written;
    } rows[] = {
        { "RoadSetup", "RoadSetup.rux" },
        { "RoadSetup.rux", "RoadSetup.rux" },
        { "Studio.RUX", "Studio.RUX" },
        { "Mix.v2", "Mix.v2.rux" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.typed);
        // The record grows from call to call, so it is emptied for the count of one prompt to hold
        // in each row.
        prompts.shown.clear();
        prompts.files = { folder().getChildFile (row.typed) };
        EXPECT_EQ (uicommon::chooseSetupFileToSave (folder().getFullPathName()), folder().getChildFile (row.written));
        ASSERT_EQ (prompts.shown.size(), 1u) << "no question for a file that is not there";
        EXPECT_EQ (prompts.shown[0].kind, Kind::saveChooser);
        EXPECT_EQ (prompts.shown[0].text, "*.rux");
    }

    prompts.files = { folder().getChildFile ("RoadSetup") };
    EXPECT_EQ (uicommon::chooseNewSetupPath (folder().getFullPathName()),
               folder().getChildFile ("RoadSetup.rux").getFullPathName())
        << "the wizard's and the optimisation's Save As go through the same chooser";

    // The folder comes back unchanged: "Setups" does not become "Setups.rux".
    prompts.files = { folder() };
    EXPECT_EQ (uicommon::chooseSetupFileToSave (folder().getFullPathName()), folder())
        << "a folder picked as the name is left for the name rules to refuse";

    // With no pick queued the chooser counts as cancelled, and the result is an empty File.
    prompts.files = {};
    EXPECT_EQ (uicommon::chooseSetupFileToSave (folder().getFullPathName()), juce::File()) << "cancelled";
}

// The chooser confirmed replacing the name as typed; the file written is asked about here.
TEST_F (SaveChooser, AnExistingSetupOfTheCompletedNameIsReplacedOnlyWhenConfirmed)
{
    ASSERT_TRUE (folder().createDirectory());
    const juce::File existing = folder().getChildFile ("Kept.rux");
    const juce::String content = "Magic: TAV5_v2\n";
    // Plain ASCII, no byte order mark and "\n" kept as it is: the file has as many bytes as the
    // string has characters, which the size check at the end relies on.
    ASSERT_TRUE (existing.replaceWithText (content, false, false, "\n"));

    // "Kept" itself does not exist; only the completed name "Kept.rux" does, so the question must
    // come from checking the name after completion.
    prompts.files = { folder().getChildFile ("Kept") };
    prompts.answers = { true };
    EXPECT_EQ (uicommon::chooseSetupFileToSave (folder().getFullPathName()), existing);
    ASSERT_EQ (prompts.shown.size(), 2u);
    EXPECT_EQ (prompts.shown[1].kind, Kind::question);
    EXPECT_EQ (prompts.shown[1].title, "File already exists");
    EXPECT_TRUE (prompts.shown[1].text.contains (existing.getFullPathName())) << prompts.shown[1].text;
    EXPECT_EQ (prompts.shown[1].firstButton, "Overwrite");

    // Refused, the chooser asks again: the next name is taken, or a cancel ends it.
    prompts.shown.clear();
    // Three prompts follow: the chooser, the refused question, and the chooser again. "Other.rux"
    // does not exist, so no fourth one asks about it.
    prompts.files = { folder().getChildFile ("Kept"), folder().getChildFile ("Other") };
    prompts.answers = { false };
    EXPECT_EQ (uicommon::chooseSetupFileToSave (folder().getFullPathName()), folder().getChildFile ("Other.rux"));
    EXPECT_EQ (prompts.shown.size(), 3u);

    // After the refusal no second pick is left, so the repeated chooser is cancelled.
    prompts.files = { folder().getChildFile ("Kept") };
    prompts.answers = { false };
    EXPECT_EQ (uicommon::chooseSetupFileToSave (folder().getFullPathName()), juce::File());
    EXPECT_EQ (existing.getSize(), (juce::int64) content.length()) << "the refused file stays as it was";
}
} // namespace
} // namespace TAV_FILE_ID
