/*
 * Checks what the completion of a cloud job does for each way a job can end: cancelled, failed, or
 * finished with a result. The target, owner and prompts are recording fakes that write into one
 * shared event list, so a test compares a single sequence covering display texts, questions, setup
 * writes, applying and follow-up steps. A test puts files into the working folder, sets the fakes'
 * flags and scripted answers, calls the fixture's complete(), then reads the events and the boxes
 * shown. Tests that run several completions clear the events before the next run, because the two
 * display texts are expected at the very start of the list.
 */
#include "support/cloud/FakeFitOra2Client.h"
#include "calibration/OptimisationLaunchers.h"
#include "cloud/FitOra2Completion.h"
#include "ui/cloud/FitOra2CompletionBoxes.h"
#include "support/UniqueTempFolder.h"
#include "support/ui/GuiFixture.h"
#include "support/ui/RecordingCalibrationOwner.h"
#include "support/ui/ScriptedPrompts.h"

#include <gtest/gtest.h>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
using cloudtest::JobEvents;
using uitest::ScriptedPrompts;

// The blanks here only separate the characters for the reader. A blank inside a name is accepted,
// as "My Room.rux" shows below, while a leading one is refused.
const juce::String kForbidden = "\\ / : * ? | < > \" # % & { } $ ! ' @ + = `";
const juce::String kRefusedName =
    "Setup name contains invalid charaters, please type in a name without special characters.\n" + kForbidden;

// Stands in for the page's setup and group. The public fields are the knobs a test turns; their
// defaults describe a writable, unnamed setup without woofer extension whose result matches a
// group member.
class EventTarget : public cloud::FitOra2ResultTarget
{
public:
    explicit EventTarget (JobEvents& jobEvents) : events (jobEvents) {}

    juce::String currentSetupPath() const override { return setupPath; }
    juce::String setupFilesFolder() const override { return setupFolder.getFullPathName(); }
    bool hasWooferExtension() const override { return wooferExtension; }
    // Logs the attempt before reporting the outcome, so a refused write still leaves its event. It
    // does not store the path in setupPath, so the setup stays unnamed for a later completion.
    // Only the file name is logged, which keeps the expected text free of the unique temporary
    // folder.
    bool writeSetup (const juce::String& path) override
    {
        events.add ("writeSetup " + path.fromLastOccurrenceOf ("/", false, false));
        return writable;
    }
    bool measuredGroupIsActive() const override { return groupActive; }
    juce::String groupNotActiveText() const override { return "group gone"; }
    // Logs the full path, so the tests also prove that the file comes from the working folder. The
    // return value tells the completion whether the result held a loudspeaker of the group.
    bool applyResults (const juce::File& resultFile) override
    {
        events.add ("apply " + resultFile.getFullPathName());
        return resultForAMember;
    }
    void copyFiles() override { events.add ("copy"); }

    // A reference to the fixture's list, which must outlive this object.
    JobEvents& events;
    juce::String setupPath;
    juce::File setupFolder;
    bool wooferExtension = false;
    bool writable = true;
    bool groupActive = true;
    bool resultForAMember = true;
};

// Adds the confirmation step to the shared event list, so its place after the copy can be checked.
class EventOwner : public uitest::RecordingCalibrationOwner
{
public:
    explicit EventOwner (JobEvents& jobEvents) : events (jobEvents) {}
    void confirmFitOra() override { events.add ("confirmFitOra"); }

    JobEvents& events;
};

// Questions are noted among the other events, so their order shows.
class EventPrompts : public ScriptedPrompts
{
public:
    explicit EventPrompts (JobEvents& jobEvents) : events (jobEvents) {}
    bool askQuestion (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text,
                      const juce::String& first, const juce::String& second, juce::Component* over) override
    {
        // Logged before the scripted answer is taken, so the question stands ahead of whatever the
        // answer sets off.
        events.add ("question " + title);
        return ScriptedPrompts::askQuestion (icon, title, text, first, second, over);
    }

    JobEvents& events;
};

// The end of a job over a recording controller side, owner page and woofer-extension launcher,
// with the working and setup folders in a temporary folder.
class FitOra2Completion : public uitest::GuiFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (root.isDirectory());
        ASSERT_TRUE (working.createDirectory());
        target.setupFolder = root.getChildFile ("S");
        ASSERT_TRUE (target.setupFolder.createDirectory());
        // Replaces the process-wide launcher with one that logs position, method and whether the
        // page passed on is the fixture's own owner. Position 0 and method 0 on that page give
        // "wooferExtension 0 0 (owner)".
        calibration::installWooferExtensionMeasurementLauncher ([this] (calibration::CalibrationOwner& page, int position, int method) {
            events.add ("wooferExtension " + juce::String (position) + " " + juce::String (method)
                        + (&page == &owner ? " (owner)" : " (other)"));
        });
    }

    void TearDown() override
    {
        // The installed lambda captures this fixture, so it has to go before the fixture does.
        calibration::installWooferExtensionMeasurementLauncher ({});
        // Frees a client left behind when a test stops early. It runs while the event list still
        // exists, since the fake client logs its own deletion there. After a normal run the
        // pointer is already null and the delete does nothing.
        delete cloud::cloudFitOra2Instance.exchange (nullptr);
        (void) root.deleteRecursively();
    }

    // Runs one completion from start to end. The boxes and the completion are locals, gone on
    // return, so the events a test reads afterwards come from work done within this call.
    void complete (bool cancelled, bool extracted, int positionCount = 1)
    {
        cloud::FitOra2CompletionBoxes boxes (owner);
        cloud::FitOra2Completion completion (target, boxes, owner, working, positionCount,
                                             [this] (const juce::String& text, int seconds) {
                                                 events.add ("display " + text + " " + juce::String (seconds));
                                             });
        completion.complete (cancelled, extracted);
    }

    // Writes the smallest text the completion takes as a result: a speaker list, here empty.
    // Whether it matches the group is decided by the target's resultForAMember, not by the
    // content. A failing ASSERT here leaves this helper but does not stop the calling test.
    void writeResult() { ASSERT_TRUE (working.getChildFile ("totav.json").replaceWithText ("{\"speaker\":[]}")); }
    juce::String applied() const { return "apply " + working.getChildFile ("totav.json").getFullPathName(); }

    // The events after the two display texts every completion starts with.
    juce::StringArray afterDisplay() const
    {
        // The checks do not end the function when they fail. That is harmless with a short list,
        // because StringArray gives an empty string for an index out of range and removeRange
        // clips its range.
        auto all = events.all();
        EXPECT_GE (all.size(), 2);
        EXPECT_EQ (all[0], "display Finished! 2");
        EXPECT_EQ (all[1], "display  10");
        all.removeRange (0, 2);
        return all;
    }

    // Initialisation follows declaration order: working is built from root, and the target, owner
    // and prompts bind to events, so events must stay above them.
    const juce::File root = testsupport::makeUniqueTempFolder ("fitora2-completion");
    const juce::File working = root.getChildFile ("DSP");
    JobEvents events;
    EventTarget target { events };
    EventOwner owner { events };
    EventPrompts prompts { events };
    cloudtest::FitOra2Script script;
};

// The server status picks the message sent: BUSY means the job was still waiting, giving
// WaitingCanceled, and FREE gives CalCanceled. Without a client there is no session to end, yet
// the user is still told.
TEST_F (FitOra2Completion, ACancelEndsTheJobsSessionAndSaysSo)
{
    struct Row
    {
        const char* serverStatus;
        bool clientLeft;
        juce::StringArray expected;
    };
    const Row rows[] = {
        { "BUSY", true, { "renewCancelToken", "UpdateStatus WaitingCanceled", "StopAndDestroySession", "deleted" } },
        { "FREE", true, { "renewCancelToken", "UpdateStatus CalCanceled", "StopAndDestroySession", "deleted" } },
        { "FREE", false, {} },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.serverStatus) + (row.clientLeft ? " with client" : " without client"));
        events.clear();
        prompts.shown.clear();
        // A usable result is present and complete() is told it was extracted, so the missing apply
        // event shows that a cancel wins over a result.
        writeResult();
        if (row.clientLeft)
        {
            script.serverStatus = row.serverStatus;
            script.turnsBeforeMine = 5;
            auto client = std::make_unique<cloudtest::FakeFitOra2Client> (script, events);
            (void) client->InitTasks();
            client->cancelRequests();
            // Ownership passes to the global pointer. The completion has to delete the client and
            // reset the pointer, which the "deleted" event and the null check below confirm.
            cloud::cloudFitOra2Instance = client.release();
            // Drops what the client logged while being set up, leaving the events of the
            // completion alone.
            events.clear();
        }

        complete (true, true);

        EXPECT_EQ (afterDisplay(), row.expected);
        EXPECT_EQ (cloud::cloudFitOra2Instance, nullptr);
        ASSERT_EQ (prompts.shown.size(), 1u);
        EXPECT_EQ (prompts.shown[0].kind, ScriptedPrompts::Kind::asyncBox);
        EXPECT_EQ (prompts.shown[0].title, "Progress");
        EXPECT_EQ (prompts.shown[0].text, "Optimization Aborted!");
        // Unlike the failure boxes, this one is not placed over the owner's component.
        EXPECT_EQ (prompts.shown[0].over, nullptr);
    }
}

TEST_F (FitOra2Completion, AFailureIsShownAndNothingApplied)
{
    // The server's error text, shown whole; it wins over any totav.json.
    writeResult();
    const juce::String serverText = "FitOra failed.\nMicrophone clipped at position 2.\nPlease measure again.";
    // The line ending is given explicitly because the default is a carriage return plus line feed,
    // which would make the file differ from serverText.
    ASSERT_TRUE (working.getChildFile ("error.txt").replaceWithText (serverText, false, false, "\n"));
    complete (false, true);
    ASSERT_EQ (prompts.shown.size(), 1u);
    EXPECT_EQ (prompts.shown[0].kind, ScriptedPrompts::Kind::modalBox);
    EXPECT_EQ (prompts.shown[0].icon, juce::MessageBoxIconType::WarningIcon);
    EXPECT_EQ (prompts.shown[0].title, "FitOra2 cloud calibration failed");
    EXPECT_EQ (prompts.shown[0].text, serverText);
    EXPECT_EQ (prompts.shown[0].over, owner.getOwnerComponent());
    EXPECT_TRUE (afterDisplay().isEmpty());

    // A status file the run left is no result.
    ASSERT_TRUE (working.getChildFile ("error.txt").deleteFile());
    ASSERT_TRUE (working.getChildFile ("totav.json").replaceWithText (R"({"status":{"description":"Step 3 of 5","currentstate":"3"}})"));
    // First the file exists but extraction is reported as failed, then extraction is reported as
    // good but the file is gone. The order matters, since the second pass deletes the file for
    // good.
    for (const bool extracted : { false, true })
    {
        SCOPED_TRACE (extracted ? "extracted, file gone" : "not extracted");
        if (extracted)
        {
            ASSERT_TRUE (working.getChildFile ("totav.json").deleteFile());
        }
        prompts.shown.clear();
        events.clear();
        complete (false, extracted);
        ASSERT_EQ (prompts.shown.size(), 1u);
        EXPECT_EQ (prompts.shown[0].kind, ScriptedPrompts::Kind::modalBox);
        EXPECT_EQ (prompts.shown[0].title, "Calibration data missing");
        EXPECT_EQ (prompts.shown[0].text, "Calibration data was not received from the server.");
        EXPECT_EQ (prompts.shown[0].over, owner.getOwnerComponent());
        EXPECT_TRUE (afterDisplay().isEmpty());
    }
}

// A setup that already has a path is not written again: the answer decides between doing nothing
// and apply, copy, confirm, in that order.
TEST_F (FitOra2Completion, ASavedSetupAsksBeforeApplying)
{
    writeResult();
    target.setupPath = target.setupFolder.getChildFile ("Room.rux").getFullPathName();

    prompts.answers = { false };
    complete (false, true);
    EXPECT_EQ (afterDisplay(), juce::StringArray ("question Calibration Completed"));
    ASSERT_EQ (prompts.shown.size(), 1u);
    const auto& question = prompts.shown[0];
    EXPECT_EQ (question.icon, juce::MessageBoxIconType::QuestionIcon);
    EXPECT_EQ (question.text, "Save acoustic settings to the Group preset?");
    EXPECT_EQ (question.firstButton, "Save");
    EXPECT_EQ (question.secondButton, "Cancel");
    EXPECT_EQ (question.over, owner.getOwnerComponent());

    events.clear();
    prompts.answers = { true };
    complete (false, true);
    const juce::StringArray saved { "question Calibration Completed", applied(), "copy", "confirmFitOra" };
    EXPECT_EQ (afterDisplay(), saved);
}

// With a woofer extension the save question is skipped although the setup has a path, and
// confirmFitOra is not called. One position leads straight to the launch; with two, the user is
// asked first to move the microphone, and declining drops the launch but keeps the applied and
// copied result.
TEST_F (FitOra2Completion, AWooferExtensionAppliesAtOnceAndGoesOnToItsMeasurement)
{
    writeResult();
    target.setupPath = target.setupFolder.getChildFile ("Room.rux").getFullPathName();
    target.wooferExtension = true;
    const juce::String launched = "wooferExtension 0 0 (owner)";
    const juce::String question = "question First Measurements Completed";
    struct Row
    {
        int positionCount;
        std::deque<bool> answers;
        juce::StringArray expected;
    };
    const Row rows[] = {
        { 1, {}, { applied(), "copy", launched } },
        { 2, { true }, { applied(), "copy", question, launched } },
        { 2, { false }, { applied(), "copy", question } },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.expected.joinIntoString (", "));
        events.clear();
        prompts.shown.clear();
        prompts.answers = row.answers;
        complete (false, true, row.positionCount);
        EXPECT_EQ (afterDisplay(), row.expected);
    }
    // Reads the box of the last row, as shown is cleared per row. The last row must therefore be
    // one that asks the question, or back() would be called on an empty vector.
    const auto& box = prompts.shown.back();
    EXPECT_EQ (box.icon, juce::MessageBoxIconType::QuestionIcon);
    EXPECT_EQ (box.text, "Move the calibration microphone back to the primary position and click Continue button to run ZudovaVuz.");
    EXPECT_EQ (box.firstButton, "Continue");
    EXPECT_EQ (box.secondButton, "Cancel");
    EXPECT_EQ (box.over, owner.getOwnerComponent());
}

// A false return from applyResults ends both paths right after the apply event: no copy, no
// confirmation and no launch.
TEST_F (FitOra2Completion, AResultForNoMemberIsToldAndNeitherCopiedNorConfirmed)
{
    writeResult();
    target.resultForAMember = false;
    target.setupPath = target.setupFolder.getChildFile ("Room.rux").getFullPathName();
    struct Row
    {
        bool wooferExtension;
        std::deque<bool> answers;
        juce::StringArray expected;
    };
    const Row rows[] = {
        { false, { true }, { "question Calibration Completed", applied() } },
        { true, {}, { applied() } },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.wooferExtension ? "woofer extension" : "saved setup");
        events.clear();
        prompts.shown.clear();
        prompts.answers = row.answers;
        target.wooferExtension = row.wooferExtension;
        // With two positions a matching result would bring up the microphone question in the
        // woofer-extension row, so its absence there is checked too.
        complete (false, true, 2);
        EXPECT_EQ (afterDisplay(), row.expected);
        ASSERT_FALSE (prompts.shown.empty());
        const auto& box = prompts.shown.back();
        EXPECT_EQ (box.icon, juce::MessageBoxIconType::WarningIcon);
        EXPECT_EQ (box.text, "The calibration result holds no loudspeaker of this group.");
    }
}

TEST_F (FitOra2Completion, AnUnnamedSetupIsSavedUnderAValidNameFirst)
{
    writeResult();
    const juce::File folder = target.setupFolder;
    // The first name is refused for its #, the second is accepted. That makes three prompts:
    // chooser, error box, chooser again. The write comes before the apply, and no save question
    // follows.
    prompts.files = { folder.getChildFile ("My#Room.rux"), folder.getChildFile ("My Room.rux") };
    complete (false, true);

    const juce::StringArray saved { "writeSetup My Room.rux", applied(), "copy", "confirmFitOra" };
    EXPECT_EQ (afterDisplay(), saved);
    ASSERT_EQ (prompts.shown.size(), 3u);
    for (const size_t chooser : { 0u, 2u })
    {
        EXPECT_EQ (prompts.shown[chooser].kind, ScriptedPrompts::Kind::saveChooser);
        EXPECT_EQ (prompts.shown[chooser].title, "TAV - Save As...");
        EXPECT_EQ (prompts.shown[chooser].text, "*.rux");
        EXPECT_EQ (prompts.shown[chooser].folder, folder);
        EXPECT_TRUE (prompts.shown[chooser].warnAboutOverwriting);
    }
    EXPECT_EQ (prompts.shown[1].kind, ScriptedPrompts::Kind::asyncBox);
    EXPECT_EQ (prompts.shown[1].title, "Error");
    EXPECT_EQ (prompts.shown[1].text, kRefusedName);
    EXPECT_EQ (prompts.shown[1].over, owner.getOwnerComponent());
}

TEST_F (FitOra2Completion, RefusedNamesACancelledChooserOrAFailedWriteApplyNothing)
{
    writeResult();
    const juce::File folder = target.setupFolder;
    // A leading blank, nothing before the extension, the folder itself; then the user gives up.
    prompts.files = { folder.getChildFile (" My Room.rux"), folder.getChildFile (".rux"), folder };
    complete (false, true);
    EXPECT_TRUE (afterDisplay().isEmpty());
    // Three refused choices give a chooser and an error box apiece, and the fourth chooser finds
    // no scripted file and counts as cancelled: 3 * 2 + 1 = 7. Choosers thus sit at the even
    // indices.
    ASSERT_EQ (prompts.shown.size(), 7u);
    for (size_t i = 0; i < prompts.shown.size(); ++i)
        EXPECT_EQ (prompts.shown[i].kind, i % 2 == 0 ? ScriptedPrompts::Kind::saveChooser : ScriptedPrompts::Kind::asyncBox);

    // The folder refuses the write.
    events.clear();
    prompts.shown.clear();
    target.writable = false;
    prompts.files = { folder.getChildFile ("Room.rux") };
    complete (false, true);
    // The write was tried once and nothing was applied after it. This failure ends the completion
    // with a modal box instead of offering the chooser again.
    EXPECT_EQ (afterDisplay(), juce::StringArray ("writeSetup Room.rux"));
    ASSERT_EQ (prompts.shown.size(), 2u);
    EXPECT_EQ (prompts.shown[1].kind, ScriptedPrompts::Kind::modalBox);
    EXPECT_EQ (prompts.shown[1].title, "Error");
    EXPECT_EQ (prompts.shown[1].text, "The setup could not be saved.");
}

TEST (FitOra2SetupName, IsThePartBeforeTheLastDot)
{
    EXPECT_EQ (cloud::fitOra2SetupName (juce::File ("/s/My Room.rux")), "My Room");
    EXPECT_EQ (cloud::fitOra2SetupName (juce::File ("/s/Room.v2.rux")), "Room.v2");
    EXPECT_EQ (cloud::fitOra2SetupName (juce::File ("/s/Room")), "Room");
    // A dot in a folder name does not count; only the file name is searched.
    EXPECT_EQ (cloud::fitOra2SetupName (juce::File ("/s.d/Room")), "Room");
    // The only dot is the first character, so the name is empty, the case the chooser test above
    // expects to be refused.
    EXPECT_EQ (cloud::fitOra2SetupName (juce::File ("/s/.rux")), "");
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
