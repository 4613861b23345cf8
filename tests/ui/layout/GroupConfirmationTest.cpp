/*
 * Drives the group page's "Confirm Group" step and checks which boxes appear, whether the page
 * gives way to the next one, and what has changed in the group and setup by then. A test starts
 * the rig, lets the host show the page, scripts the answers or files, then clicks and pumps the
 * message loop. The outcome is read from the recorded prompts, the host's current page and the
 * controller. Prompts pile up between clicks, so tests that confirm more than once clear them
 * before counting again.
 */
#include "support/core/ControllerRig.h"
#include "support/ui/PageRig.h"
#include "adapter/Adapter.h"
#include "core/GroupRecord.h"
#include "core/MainController.h"
#include "core/NodeListLock.h"
#include "core/SetupModel.h"
#include "devices/DeviceModel.h"
#include "node/NodeRecord.h"
#include "ui/common/SetupSaveAs.h"
#include "ui/layout/CreateLayoutComponent.h"
#include "ui/layout/EditGroupComponent.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <vector>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
using Lock = std::lock_guard<NodeListLock>;
using Kind = uitest::ScriptedPrompts::Kind;

// The ids the rig's nodes are created with; kSubwoofer also finds its node again to change the
// crossover.
constexpr uint32_t kMonitor = 0x400101, kSubwoofer = 0x400102;
// The tail of the refusal message for a setup name, compared character by character, spaces
// included.
const juce::String kForbidden = "\\ / : * ? | < > \" # % & { } $ ! ' @ + = `";

// The group page shown by the recording shell host, so that leaving it deletes it.
class GroupConfirmation : public ::testing::Test
{
protected:
    // Has to run before any other helper, as they all reach through the started rig. A failed
    // ASSERT here leaves only this function, not the calling test.
    void startWith (const std::vector<uitest::RigNode>& nodes,
                    uitest::PageRig::AddressOne addressOne = uitest::PageRig::AddressOne::adapter)
    {
        ASSERT_TRUE (rig.start (addressOne, nodes));
    }

    // A setup that has a file already.
    void markSaved()
    {
        // With a real file behind the current path, confirming goes on without the save dialog.
        const auto file = rig.controllerRig.folders.at ("setups/Room.rux");
        ASSERT_TRUE (file.create());
        rig.controller().currentSetupPath = file.getFullPathName();
    }

    // The host owns the page, so the returned reference is good only until the host shows another
    // one.
    EditGroupComponent& showPage()
    {
        auto* page = new EditGroupComponent (rig.controller());
        rig.host.setContentComponent (page);
        return *page;
    }

    // Clicks "Confirm Group" on the page the host shows.
    void confirm()
    {
        // Asks the host for its page on every click instead of keeping a pointer, since an earlier
        // confirm may have replaced it. The cast gives null for no page or another type, and the
        // assertion stops there.
        auto* page = dynamic_cast<EditGroupComponent*> (rig.host.page.get());
        ASSERT_NE (page, nullptr);
        // triggerClick only posts the click; the handler runs while the messages are pumped, so
        // nothing can be checked before that.
        page->confirmButton.triggerClick();
        uitest::pump (50);
    }

    bool pageStays() const { return rig.host.page != nullptr && rig.host.page->getComponentID() == "EditGroup"; }
    bool calibrationShown() const { return rig.host.page != nullptr && rig.host.page->getName() == "Calibrate"; }

    // Returns copies in the order shown, so a result stays valid after the prompts are cleared.
    std::vector<uitest::ScriptedPrompts::Shown> shownOf (Kind kind) const
    {
        std::vector<uitest::ScriptedPrompts::Shown> selected;
        for (const auto& box : rig.prompts.shown)
            if (box.kind == kind)
                selected.push_back (box);
        return selected;
    }

    // Looked up anew on each call, so it follows a change of the active group. There must be one,
    // as the pointer is dereferenced directly.
    GroupRecord& group() { return *rig.controller().getActiveGroup(); }

    uitest::PageRig rig;
};

// Each row on a network of its own.
TEST (GroupConfirmationBassManagement, QuestionForFullBandSubwoofers)
{
    // Only a subwoofer with crossover 1, which the question calls full band, is asked about; 85 or
    // no subwoofer passes silently. The answer matters only where asked is true.
    const struct
    {
        bool withSubwoofer;
        int subwooferCrossover;
        bool asked;
        bool answer;
    } rows[] {
        { true, 1, true, false },
        { true, 1, true, true },
        { false, 0, false, false },
        { true, 85, false, false },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.withSubwoofer ? "subwoofer at " : "no subwoofer ") + juce::String (row.subwooferCrossover)
                      + (row.answer ? " Yes" : " No"));
        // Going on renames the group and replaces the page, so a shared rig would carry one row's
        // result into the next.
        uitest::PageRig fresh;
        std::vector<uitest::RigNode> nodes { { kMonitor, "V830A", 1, 0, true } };
        if (row.withSubwoofer)
            nodes.push_back ({ kSubwoofer, "T630A", 1, 2, true });
        ASSERT_TRUE (fresh.start (uitest::PageRig::AddressOne::adapter, nodes));
        // A saved setup keeps the save dialog out of the way; it would otherwise add to the prompt
        // count checked below.
        const auto file = fresh.controllerRig.folders.at ("setups/Room.rux");
        ASSERT_TRUE (file.create());
        fresh.controller().currentSetupPath = file.getFullPathName();
        uitest::ScopedTestMaker calibration (uicommon::PageKind::calibration, "Calibrate");
        const juce::String nameBefore = fresh.controller().getActiveGroup()->name();

        auto* page = new EditGroupComponent (fresh.controller());
        fresh.host.setContentComponent (page);
        uitest::pump (50);   // the page has sent the group's crossover by now
        // Set only after the page has sent its own value, which could otherwise replace the row's
        // crossover. The block also releases the node list lock before the click is handled.
        if (row.withSubwoofer)
        {
            const Lock lock (fresh.controller().nodeListMutex);
            (void) fresh.controllerRig.node (kSubwoofer)->model()->setCrossoverFrequency (row.subwooferCrossover, false);
        }
        page->nameEditor.setText ("Studio B");
        fresh.prompts.answers = { row.answer };
        page->confirmButton.triggerClick();
        uitest::pump (50);

        if (row.asked)
        {
            // Stops the test here if nothing was shown, before the first element is read.
            ASSERT_FALSE (fresh.prompts.shown.empty());
            const auto& question = fresh.prompts.shown[0];
            EXPECT_EQ (question.kind, Kind::question);
            EXPECT_EQ (question.icon, juce::MessageBoxIconType::QuestionIcon);
            EXPECT_EQ (question.title, "Confirm Bass Management");
            EXPECT_EQ (question.text,
                       "The Bass Management is set to full band. To use Syncora calibration, set bass management crossover "
                       "frequency. Otherwise, external bass management and phase calibration must be available. Are you sure "
                       "that you want to continue?");
            EXPECT_EQ (question.firstButton, "Yes");
            EXPECT_EQ (question.secondButton, "No");
        }
        EXPECT_EQ (fresh.prompts.shown.size(), row.asked ? 1u : 0u);

        // For the four rows this gives false, true, true, true. The name check shows that the
        // question comes before the rename: after "No" the old name is still there.
        const bool goesOn = ! row.asked || row.answer;
        EXPECT_EQ (calibration.made, goesOn ? 1 : 0);
        EXPECT_EQ (fresh.controller().getActiveGroup()->name(), goesOn ? juce::String ("Studio B") : nameBefore);
        if (! goesOn)
        {
            EXPECT_EQ (fresh.host.page->getComponentID(), "EditGroup");
        }
    }
}

// One page serves all six rows, because each ends in "No" or a cancelled save dialog and neither
// leaves the page.
TEST_F (GroupConfirmation, ReferenceControllerOutputQuestion)
{
    startWith ({ { kMonitor, "V830A", 1, 0, true } }, uitest::PageRig::AddressOne::referenceController);
    const juce::String question = "\n\nDo you want to continue with current Z120A settings?";
    // The third row has its own wording for this hint, so it appends only the question.
    const juce::String clickIcon = "\n\nTo change the settings click the Z120A icon.";
    // Input type 1 goes with DIGITAL and 4 with ANALOG. A question comes when the output differs
    // from that, or when it matches but its own adjustable flag is set. The flag of the other
    // output is ignored: type 1 with DIGITAL and adjA set asks nothing.
    const struct
    {
        int inputType;
        const char* out;
        bool adjA, adjD;
        juce::String text;   // empty: no question
    } rows[] {
        { 1, "ANALOG", false, false,
          "The group preset signal type is DIGITAL but the Z120A output preset is not DIGITAL." + clickIcon + question },
        { 1, "DIGITAL", false, true,
          "The group preset signal type and Z120A output preset are set to DIGITAL but the Z120A DIGITAL output is "
          "adjustable. RUX monitors will be muted when the Z120A DIGITAL output is selected."
              + clickIcon + question },
        { 4, "NONE", false, false,
          "The group preset signal type is ANALOG but the Z120A output preset is not ANALOG.\n\n"
          "To change the output preset click the Z120A icon and select the output preset."
              + question },
        { 4, "ANALOG", true, false,
          "The group preset signal type and Z120A output preset are set to ANALOG but the Z120A ANALOG output is "
          "adjustable. RUX monitors will be muted when the Z120A ANALOG output selected."
              + clickIcon + question },
        { 1, "DIGITAL", true, false, {} },
        { 4, "ANALOG", false, true, {} },
    };

    auto& page = showPage();
    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.inputType) + " " + row.out);
        rig.setup().setGroupAudio (row.inputType);
        // This is a copy, so the changed output reaches the group only through set().
        auto groupConnector = group().connector.get();
        groupConnector.out = row.out;
        group().connector.set (groupConnector);
        auto current = rig.controllerRig.adapter().connectorSettings();
        current.adjA = row.adjA;
        current.adjD = row.adjD;
        rig.controllerRig.adapter().setConnectors (current, false);
        // Makes sure the adapter has taken the settings before the page judges them.
        ASSERT_EQ (rig.controllerRig.adapter().connectorSettings().adjA, row.adjA);
        rig.prompts.shown.clear();

        confirm();   // "No", or on to the save dialog, which is cancelled
        const auto questions = shownOf (Kind::question);
        if (row.text.isEmpty())
        {
            EXPECT_TRUE (questions.empty());
            // With no question in the way, the unsaved setup leads straight to the save dialog.
            EXPECT_EQ (shownOf (Kind::saveChooser).size(), 1u);
        }
        else
        {
            ASSERT_EQ (questions.size(), 1u);
            EXPECT_EQ (questions[0].icon, juce::MessageBoxIconType::WarningIcon);
            EXPECT_EQ (questions[0].title, "Confirm Z120A Settings");
            EXPECT_EQ (questions[0].text, row.text);
            EXPECT_EQ (questions[0].firstButton, "Yes");
            EXPECT_EQ (questions[0].secondButton, "No");
            // Counts prompts of every kind, so a save dialog after "No" would fail here.
            EXPECT_EQ (rig.prompts.shown.size(), 1u) << "No stays";
        }
        ASSERT_EQ (rig.host.page.get(), &page);
    }
}

// Uses the mismatch of the first row above, type 1 with ANALOG, but with the USB adapter at
// address 1: the question is skipped and the save dialog comes at once.
TEST_F (GroupConfirmation, NoReferenceControllerQuestionBehindTheUsbAdapter)
{
    startWith ({ { kMonitor, "V830A", 1, 0, true } });
    rig.setup().setGroupAudio (1);
    auto groupConnector = group().connector.get();
    groupConnector.out = "ANALOG";
    group().connector.set (groupConnector);
    showPage();
    confirm();
    EXPECT_TRUE (shownOf (Kind::question).empty());
    EXPECT_EQ (shownOf (Kind::saveChooser).size(), 1u);
}

TEST_F (GroupConfirmation, RefusedNamesKeepThePage)
{
    startWith ({});
    {
        // Leaves "Music" taken by the first group and makes the new one, "Studio A", the active
        // group under test.
        const Lock lock (rig.controller().nodeListMutex);
        ASSERT_TRUE (rig.setup().renameActiveGroup ("Music"));
        rig.setup().addGroup();
        ASSERT_TRUE (rig.setup().renameActiveGroup ("Studio A"));
    }
    auto& page = showPage();

    // '#' is refused as a character and "Music" as a duplicate; the titles "Error" and "Info" tell
    // the two refusals apart.
    page.nameEditor.setText ("a#b");
    confirm();
    ASSERT_EQ (rig.prompts.shown.size(), 1u);
    EXPECT_EQ (rig.prompts.shown[0].title, "Error");
    EXPECT_TRUE (pageStays());

    rig.prompts.shown.clear();
    page.nameEditor.setText ("Music");
    confirm();
    ASSERT_EQ (rig.prompts.shown.size(), 1u);
    EXPECT_EQ (rig.prompts.shown[0].title, "Info");
    EXPECT_TRUE (pageStays());
    EXPECT_EQ (group().name(), "Studio A");
}

TEST_F (GroupConfirmation, SavedSetupGoesStraightToTheCalibrationPage)
{
    startWith ({ { kMonitor, "V830A", 1, 0, true } });
    markSaved();

    // No maker registered: the page stays and says so once in the log.
    auto& page = showPage();
    // The outer spaces are trimmed before the name is stored, and it is stored even though no next
    // page can be made.
    page.nameEditor.setText ("  Studio B  ");
    confirm();
    EXPECT_TRUE (pageStays());
    EXPECT_EQ (group().name(), "Studio B");
    int noMakerLines = 0;
    for (const auto& line : rig.controllerRig.capturedLog.lines())
        noMakerLines += line.contains ("No maker for") ? 1 : 0;
    EXPECT_EQ (noMakerLines, 1);

    // From here a maker exists, so the same page can go on. The group already bears the name being
    // confirmed, which does not count as a duplicate of itself.
    uitest::ScopedTestMaker calibration (uicommon::PageKind::calibration, "Calibrate");
    confirm();
    EXPECT_TRUE (shownOf (Kind::saveChooser).empty());
    EXPECT_EQ (calibration.made, 1);
    EXPECT_EQ (calibration.controllerPassed, &rig.controller());
    EXPECT_TRUE (calibrationShown()) << "the group page is deleted";
}

// Takes one page through a cancelled dialog, a refused name and a failed write before a save
// succeeds. Each failure must leave the page usable for the next attempt.
TEST_F (GroupConfirmation, FirstSave)
{
    startWith ({ { kMonitor, "V830A", 1, 0, true } });
    uitest::ScopedTestMaker calibration (uicommon::PageKind::calibration, "Calibrate");
    const juce::File setupFiles (rig.controller().getSetupFilesFolder());
    auto& page = showPage();
    page.nameEditor.setText ("Studio B");

    // Cancelled: the group is named all the same.
    confirm();
    const auto choosers = shownOf (Kind::saveChooser);
    ASSERT_EQ (choosers.size(), 1u);
    EXPECT_EQ (choosers[0].title, "TAV - Save As...");
    EXPECT_EQ (choosers[0].folder, setupFiles);
    EXPECT_EQ (choosers[0].text, "*.rux");
    EXPECT_TRUE (choosers[0].warnAboutOverwriting);
    EXPECT_TRUE (pageStays());
    EXPECT_EQ (group().name(), "Studio B");

    // A name the folders cannot take.
    rig.prompts.shown.clear();
    // The '#' is caught before anything is written, so the file must not exist afterwards.
    const auto invalid = setupFiles.getChildFile ("Room#1.rux");
    rig.prompts.files = { invalid };
    confirm();
    const auto errors = shownOf (Kind::asyncBox);
    ASSERT_EQ (errors.size(), 1u);
    EXPECT_EQ (errors[0].icon, juce::MessageBoxIconType::WarningIcon);
    EXPECT_EQ (errors[0].title, "Error");
    EXPECT_EQ (errors[0].text,
               "Setup name contains invalid charaters, please type in a name without special characters.\n" + kForbidden);
    EXPECT_FALSE (invalid.exists());
    EXPECT_TRUE (pageStays());

    // A folder that refuses the write: below a plain file.
    rig.prompts.shown.clear();
    // The name itself is valid, but a file cannot have children, so creating Room.rux fails on
    // disk and the other error box appears.
    const auto plainFile = rig.controllerRig.folders.at ("plain");
    ASSERT_TRUE (plainFile.replaceWithText ("x"));
    rig.prompts.files = { plainFile.getChildFile ("Room.rux") };
    confirm();
    const auto modal = shownOf (Kind::modalBox);
    ASSERT_EQ (modal.size(), 1u);
    EXPECT_EQ (modal[0].title, "Error");
    EXPECT_EQ (modal[0].text, "The setup could not be saved.");
    EXPECT_TRUE (pageStays());
    EXPECT_EQ (calibration.made, 0);

    // Saved: the volume is applied again first, then the calibration page comes.
    rig.setup().storeVolumeLevel (-20.0f);
    // Added only now so that earlier level changes are not counted. Change messages arrive
    // asynchronously, so a pending one is dispatched before the count is read, and the listener is
    // removed before it goes out of scope.
    controllertest::CountingListener levelChanges;
    rig.controller().levelChanged.addChangeListener (&levelChanges);
    rig.prompts.shown.clear();
    const auto chosen = setupFiles.getChildFile ("My Room.rux");
    rig.prompts.files = { chosen };
    confirm();
    rig.controller().levelChanged.dispatchPendingMessages();
    rig.controller().levelChanged.removeChangeListener (&levelChanges);
    EXPECT_EQ (levelChanges.count, 1);
    EXPECT_FLOAT_EQ (rig.setup().getVolumeLevel(), -20.0f);
    EXPECT_TRUE (chosen.existsAsFile());
    EXPECT_EQ (rig.controller().getCurrentSetupPath(), chosen.getFullPathName());
    EXPECT_TRUE (shownOf (Kind::modalBox).empty());
    EXPECT_EQ (calibration.made, 1);
    EXPECT_TRUE (calibrationShown());
}

TEST_F (GroupConfirmation, SetupNameOfAChosenPath)
{
    startWith ({});   // the controller knows the path separator
    // The name runs from the last separator to the last dot after it. "My.Room.rux" loses only
    // ".rux", a dot that starts the name is kept, and the dot in the folder "a.b" does not count.
    const struct
    {
        const char* path;
        const char* name;
    } rows[] {
        { "/a/b/My.Room.rux", "My.Room" },
        { "/a/b/.rux", ".rux" },
        { "/a/b/x", "x" },
        { "/a.b/x", "x" },
        { "Room.rux", "Room" },
    };
    for (const auto& row : rows)
        EXPECT_EQ (setupNameOfPath (row.path), juce::String (row.name)) << row.path;
}

TEST_F (GroupConfirmation, PreviousAndCancel)
{
    startWith ({ { kMonitor, "V830A", 1, 0, true } });
    markSaved();
    auto& page = showPage();
    // The recording host only counts the return to the main view and keeps the page, so the same
    // page can take the next click.
    page.cancelButton.triggerClick();
    uitest::pump (50);
    EXPECT_EQ (rig.host.mainViewShown, 1);

    // This click replaces the page, so the page reference must not be used after it.
    page.previousButton.triggerClick();
    uitest::pump (50);
    ASSERT_NE (rig.host.page, nullptr);
    EXPECT_EQ (rig.host.page->getComponentID(), "CreateLayout");
    auto* layoutPage = dynamic_cast<CreateLayoutComponent*> (rig.host.page.get());
    ASSERT_NE (layoutPage, nullptr);
    EXPECT_FALSE (layoutPage->isEditMode());
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
