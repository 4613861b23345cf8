/*
 * Tests the Z120 settings window: its layout, its tab handling, and above all whether closing it
 * commits or restores what its pages changed. The fixture starts a rig with a reference controller
 * and opens the window either with recording pages or with the standard ones. Recording pages
 * write to a shared log from their destructors, so a test acts on the window, lets it close, and
 * only then reads the decision and the order from that log. Scripted prompts supply the answers to
 * questions and keep what was shown. The last test uses the simulated device and two groups with
 * different settings to see that closing leaves both groups as they were.
 */
#include "support/ui/PageRig.h"
#include "adapter/Adapter.h"
#include "core/GroupRecord.h"
#include "core/MainController.h"
#include "core/NodeListLock.h"
#include "sim/SimReferenceController.h"
#include "ui/common/SystemStateView.h"
#include "ui/common/ToolWindows.h"
#include "ui/refcontroller/PanelZ120HPSettings.h"
#include "ui/refcontroller/PanelZ120IOSettings.h"
#include "ui/refcontroller/PanelZ120Settings.h"
#include "ui/refcontroller/WindowZ120Acu.h"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
using Lock = std::lock_guard<NodeListLock>;
using Log = std::vector<std::string>;
using Tab = WindowZ120Acu::Tab;

// The two gains must differ: the value the first page finds at closing then tells whether the
// equaliser was put back (-2) or left as edited (3).
constexpr double kOpeningGainDb = -2.0;
constexpr double kChangedGainDb = 3.0;

// A page that can mark its window and logs, as it goes, the decision it was given.
class RecordingPage : public Z120SettingsPage
{
public:
    // The log is held by reference and written during destruction, so it has to outlive the page.
    // The callback may be empty.
    RecordingPage (Adapter& adapterToUse, WindowZ120Acu& owner, MainController& controllerToUse, std::string pageName,
                   Log& pageLog, std::function<void (Log&)> onDestruction)
        : Z120SettingsPage (adapterToUse, owner, controllerToUse), name (std::move (pageName)), log (pageLog), whenDestroyed (std::move (onDestruction))
    {
    }

    // This body runs before the base class destructor, so the line records the decision as the
    // window left it, ahead of any work the base does on closing. The callback follows the page's
    // own line, which fixes the log order: decision first, then what the callback found.
    ~RecordingPage() override
    {
        log.push_back (name + (commitOnClose ? " commit" : " restore"));
        if (whenDestroyed)
            whenDestroyed (log);
    }

    void mark() { window.markSettingsChanged(); }
    MainController& pageController() { return controller; }

private:
    std::string name;
    Log& log;
    std::function<void (Log&)> whenDestroyed;
};

// The monitor control panel as the settings window sees it.
class RecordingPanel : public juce::Component, public SystemStateView
{
public:
    // The component ID is what distinguishes one panel from another in the refresh test; the class
    // behaves the same for both IDs.
    RecordingPanel (const juce::String& id, Log& panelLog) : log (panelLog) { setComponentID (id); }
    void updateFromSystemState() override { log.push_back ("panel updated"); }

private:
    Log& log;
};

class Z120Window : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE (rig.start (uitest::PageRig::AddressOne::referenceController)); }

    // Runs while the rig and the log still exist, which the recording pages need because their
    // destructors use both. A frame that a test has already closed leaves a null SafePointer, and
    // deleting null does nothing.
    void TearDown() override
    {
        uicommon::closeToolWindows ({});
        delete frame.getComponent();
    }

    Adapter& adapter() { return *rig.controller().getAdapter(); }

    // Builds the three makers the window calls to create its pages. Each maker also stores a plain
    // pointer to its page in the fixture, so after a second window is built the pointers refer to
    // the second window's pages, and they must not be used once that window has closed.
    Z120PageMakers recordingMakers()
    {
        auto maker = [this] (std::string name, RecordingPage*& made, std::function<void (Log&)> onDestruction = {}) {
            // The name and the callback are copied because they are parameters that end when the
            // outer lambda returns. The reference capture of made is bound to the fixture's
            // member, not to the parameter, so it stays valid when the window calls the maker
            // later.
            return [this, name, &made, onDestruction] (Adapter& a, WindowZ120Acu& w, MainController& c) -> std::unique_ptr<Z120SettingsPage> {
                auto page = std::make_unique<RecordingPage> (a, w, c, name, log, onDestruction);
                // Taken before the unique_ptr is handed over; the fixture only observes the page
                // and the caller owns it.
                made = page.get();
                return page;
            };
        };
        // The headphone page goes first; it sees the user equaliser the window left behind.
        auto readUserEq = [this] (Log& l) {
            l.push_back ("adapter gain " + juce::String (adapter().ueq.get().channel.bands[0].g).toStdString());
            // The group's record is read under the node list lock. With no active group the
            // callback adds just the adapter line, so a test may count on a group line only when a
            // group is active.
            const Lock lock (rig.controller().nodeListMutex);
            if (auto* group = rig.controller().getActiveGroup())
                l.push_back ("group gain " + juce::String (group->userEq.get().channel.bands[0].g).toStdString());
        };
        return { maker ("Headphone", headphone, readUserEq), maker ("I/O", inputOutput), maker ("Common", common) };
    }

    // The window in a tool window of its own, as the shell shows it.
    WindowZ120Acu& openInFrame()
    {
        // The makers run for this window and set the page pointers. Both members are SafePointers,
        // so they turn null when the components are deleted, while the returned reference must not
        // be used after closing.
        window = new WindowZ120Acu (adapter(), rig.controller(), recordingMakers());
        frame = new WindowWrapper ("Settings  - Z120A", window.getComponent());
        return *window;
    }

    // Copies the whole equaliser, changes the gain of the first band and sends it back, so the
    // other bands and fields keep their current values.
    void setUserEqGain (double gainDb)
    {
        Z120UserEq eq = adapter().ueq.get();
        eq.channel.bands[0].g = gainDb;
        adapter().setUserEq (eq, false);
    }

    // JUCE posts a triggered click as a message, so nothing happens until the message loop is
    // pumped. The click may close the window and delete the button, so the reference must not be
    // touched after the pump.
    static void click (juce::Button& button)
    {
        button.triggerClick();
        uitest::pump (50);
    }

    // The log without the user equaliser lines.
    Log pageOrder() const
    {
        Log pages;
        // The equaliser lines are recognised by the word "gain", so no page name or other log line
        // that a test wants to keep may contain it.
        for (const auto& line : log)
            if (line.find ("gain") == std::string::npos)
                pages.push_back (line);
        return pages;
    }

    uitest::PageRig rig;
    Log log;
    // Set by the makers and not owned here; null until the first recording window is built.
    RecordingPage* headphone = nullptr;
    RecordingPage* inputOutput = nullptr;
    RecordingPage* common = nullptr;
    juce::Component::SafePointer<WindowZ120Acu> window;
    juce::Component::SafePointer<WindowWrapper> frame;
};
} // namespace

TEST_F (Z120Window, ControlsTextsAndLayout)
{
    // Lives on the stack without a frame, so its pages go at the end of the test body, while the
    // rig is still running.
    WindowZ120Acu w (adapter(), rig.controller(), recordingMakers());

    EXPECT_EQ (w.getBounds(), juce::Rectangle<int> (0, 0, 800, 600));
    const struct
    {
        Tab tab;
        const char* caption;
        juce::Rectangle<int> button, viewport;
    } tabs[] = {
        { Tab::commonTab, "Common", { 9, 5, 150, 32 }, { 2, 64, 792, 470 } },
        { Tab::headphoneTab, "Headphone", { 170, 5, 150, 32 }, { 0, 60, 800, 490 } },
        { Tab::inputOutputTab, "I/O", { 330, 5, 150, 32 }, { 0, 60, 800, 470 } },
    };
    for (const auto& row : tabs)
    {
        SCOPED_TRACE (row.caption);
        auto& button = w.tabButton (row.tab);
        EXPECT_EQ (button.getButtonText(), row.caption);
        EXPECT_EQ (button.getBounds(), row.button);
        EXPECT_EQ (button.getRadioGroupId(), 1);
        EXPECT_TRUE (button.getClickingTogglesState());
        EXPECT_EQ (button.findColour (juce::TextButton::buttonOnColourId), juce::Colour (0xFF007A53));
        EXPECT_EQ (w.viewport (row.tab).getBounds(), row.viewport);
        EXPECT_EQ (w.viewport (row.tab).getName(), "new viewport");
        // Only the Common tab starts lit, and only its viewport starts visible.
        EXPECT_EQ (button.getToggleState(), row.tab == Tab::commonTab);
        EXPECT_EQ (w.viewport (row.tab).isVisible(), row.tab == Tab::commonTab);
    }
    EXPECT_TRUE (w.viewport (Tab::commonTab).isVerticalScrollBarShown());
    EXPECT_FALSE (w.viewport (Tab::commonTab).isHorizontalScrollBarShown());
    // Tab numbers run Common 0, Headphone 1, I/O 2, which is not the order of the makers: there
    // Headphone comes first and Common last.
    EXPECT_EQ (w.getSelectedTab(), 0);
    for (auto* page : { headphone, inputOutput, common })
        EXPECT_EQ (&page->pageController(), &rig.controller()) << "each page is handed the window's controller";

    EXPECT_EQ (w.confirmButton().getButtonText(), "Confirm");
    EXPECT_EQ (w.confirmButton().getTooltip(), "Confirm changes and exit.");
    EXPECT_EQ (w.confirmButton().getBounds(), juce::Rectangle<int> (640, 560, 150, 32));
    EXPECT_FALSE (w.confirmButton().isEnabled());
    EXPECT_EQ (w.cancelButton().getButtonText(), "Cancel");
    EXPECT_EQ (w.cancelButton().getTooltip(), "Cancel changes and exit.");
    EXPECT_EQ (w.cancelButton().getBounds(), juce::Rectangle<int> (10, 560, 150, 32));
    EXPECT_TRUE (w.cancelButton().isEnabled());

    EXPECT_TRUE (uitest::saveScreenshot (w, "z120-settings-window"));

    // The window grows by 100 each way. Confirm follows the bottom right corner, from 640, 560 to
    // 740, 660; Cancel keeps its x of 10 and moves down only. The headphone viewport stretches
    // with the window, while the I/O viewport stays 800 wide.
    w.setSize (900, 700);
    EXPECT_EQ (w.confirmButton().getPosition(), juce::Point<int> (740, 660));
    EXPECT_EQ (w.cancelButton().getPosition(), juce::Point<int> (10, 660));
    EXPECT_EQ (w.viewport (Tab::headphoneTab).getWidth(), 900);
    EXPECT_EQ (w.viewport (Tab::inputOutputTab).getWidth(), 800);
}

TEST_F (Z120Window, TabsShowTheirPageAndAChangeStarsTheCurrentTab)
{
    auto& w = openInFrame();
    click (w.tabButton (Tab::headphoneTab));
    EXPECT_EQ (w.getSelectedTab(), 1);
    EXPECT_TRUE (w.tabButton (Tab::headphoneTab).getToggleState());
    EXPECT_FALSE (w.tabButton (Tab::commonTab).getToggleState());
    EXPECT_TRUE (w.viewport (Tab::headphoneTab).isVisible());
    EXPECT_FALSE (w.viewport (Tab::commonTab).isVisible());
    EXPECT_FALSE (w.viewport (Tab::inputOutputTab).isVisible());

    headphone->mark();
    EXPECT_TRUE (w.confirmButton().isEnabled());
    EXPECT_EQ (w.tabButton (Tab::headphoneTab).getButtonText(), "Headphone*");
    // A second change on a tab already starred must not add another star.
    headphone->mark();
    EXPECT_EQ (w.tabButton (Tab::headphoneTab).getButtonText(), "Headphone*");

    click (w.tabButton (Tab::inputOutputTab));
    EXPECT_EQ (w.getSelectedTab(), 2);
    EXPECT_TRUE (w.viewport (Tab::inputOutputTab).isVisible());
    EXPECT_FALSE (w.viewport (Tab::headphoneTab).isVisible());
    inputOutput->mark();
    EXPECT_EQ (w.tabButton (Tab::inputOutputTab).getButtonText(), "I/O*");
    // The star stays on a tab after the user leaves it, and a tab without changes gets none.
    EXPECT_EQ (w.tabButton (Tab::headphoneTab).getButtonText(), "Headphone*");
    EXPECT_EQ (w.tabButton (Tab::commonTab).getButtonText(), "Common");

    // Clicking the lit tab again keeps it.
    click (w.tabButton (Tab::inputOutputTab));
    EXPECT_EQ (w.getSelectedTab(), 2);
    EXPECT_TRUE (w.viewport (Tab::inputOutputTab).isVisible());
}

TEST_F (Z120Window, ClosingDecidesWhetherThePagesKeepTheirChanges)
{
    enum class How
    {
        confirm,
        cancel,
        closeButton,
        shutDown,
    };
    // In the rows where no question is expected, the scripted answer is the opposite of the
    // expected outcome. Confirm, for example, has the answer "no" and must still commit, so a
    // window that wrongly used the answer would fail.
    const struct
    {
        const char* name;
        How how;
        bool mark;
        bool answer;
        bool questionShown;
        bool commit;
    } cases[] = {
        { "the program ending after a change: no question, restored", How::shutDown, true, true, false, false },
        { "confirm after a change", How::confirm, true, false, false, true },
        { "cancel without a change", How::cancel, false, true, false, false },
        { "cancel after a change, yes", How::cancel, true, true, true, true },
        { "cancel after a change, no", How::cancel, true, false, true, false },
        { "close button after a change, no", How::closeButton, true, false, true, false },
        { "close button after a change, yes", How::closeButton, true, true, true, true },
        { "close button without a change", How::closeButton, false, true, false, false },
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE (row.name);
        log.clear();
        // One rig serves all rows, so the prompts and answers of the previous row are replaced; an
        // answer that was not used would otherwise remain for the next one.
        rig.prompts.shown.clear();
        rig.prompts.answers = { row.answer };

        auto& w = openInFrame();
        if (row.mark)
            common->mark();
        switch (row.how)
        {
            case How::confirm: click (w.confirmButton()); break;
            case How::cancel: click (w.cancelButton()); break;
            case How::closeButton: frame->closeButtonPressed(); break;
            case How::shutDown:
                // Has to come before the close. The same mark and answer without this call make up
                // the row "close button after a change, yes", which asks and commits; with it,
                // nothing is asked and the pages restore.
                w.takeBackUnconfirmedEdits();
                frame->closeButtonPressed();
                break;
        }

        // From here on w refers to a deleted window, so the checks below use only the log and the
        // prompts.
        EXPECT_EQ (window.getComponent(), nullptr);
        EXPECT_EQ (frame.getComponent(), nullptr);
        const std::string decision = row.commit ? " commit" : " restore";
        EXPECT_EQ (pageOrder(), (Log { "Headphone" + decision, "I/O" + decision, "Common" + decision }));
        // Stops the test on a wrong count, because front() below needs at least one prompt.
        ASSERT_EQ (rig.prompts.shown.size(), row.questionShown ? 1u : 0u);
        if (row.questionShown)
        {
            const auto& question = rig.prompts.shown.front();
            EXPECT_EQ (question.kind, uitest::ScriptedPrompts::Kind::question);
            EXPECT_EQ (question.icon, juce::MessageBoxIconType::QuestionIcon);
            EXPECT_EQ (question.title, "Save settings");
            EXPECT_EQ (question.text, "Settings have changed. Do you want to save changes before exiting?");
            EXPECT_EQ (question.firstButton, "Yes");
            EXPECT_EQ (question.secondButton, "No");
        }
    }
}

TEST_F (Z120Window, DiscardedChangesPutTheUserEqualiserBackBeforeThePagesRestore)
{
    enum class How
    {
        confirm,
        cancel,
    };
    // Without a mark the window has no change to discard, so the edited gain of 3 stays even
    // though the pages are told to restore. Only a marked change answered with "no" brings back
    // -2.
    const struct
    {
        const char* name;
        How how;
        bool mark;
        bool answer;
        double gainSeenByTheFirstPage;
    } cases[] = {
        { "no", How::cancel, true, false, kOpeningGainDb },
        { "yes", How::cancel, true, true, kChangedGainDb },
        { "confirm", How::confirm, true, false, kChangedGainDb },
        { "cancel without a mark", How::cancel, false, false, kChangedGainDb },
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE (row.name);
        // Set before the window opens, so that this is the gain to return to; the changed gain is
        // set after opening and plays the part of the user's edit.
        setUserEqGain (kOpeningGainDb);
        log.clear();
        rig.prompts.answers = { row.answer };

        auto& w = openInFrame();
        setUserEqGain (kChangedGainDb);
        if (row.mark)
            headphone->mark();
        click (row.how == How::confirm ? w.confirmButton() : w.cancelButton());

        // Formatted through juce::String just as the page callback does, so that the two texts can
        // be compared exactly.
        const std::string gain = juce::String (row.gainSeenByTheFirstPage).toStdString();
        ASSERT_GE (log.size(), 3u);
        // The conditional applies to the whole "or" expression: the result is "commit" if the
        // answer is yes or the window was confirmed. The row "cancel without a mark" has neither,
        // so it gives "restore".
        EXPECT_EQ (log[0], "Headphone " + std::string (row.answer || row.how == How::confirm ? "commit" : "restore"));
        EXPECT_EQ (log[1], "adapter gain " + gain);
        // Adapter and group must agree, so an edit has to reach, and a discard has to put back,
        // the active group's record as well as the adapter.
        EXPECT_EQ (log[2], "group gain " + gain);
    }
}

TEST_F (Z120Window, TheMonitorPanelShownIsRefreshedBeforeThePagesGo)
{
    // The second ID is the counterexample: a panel of the same class that must not be refreshed
    // when the window closes.
    for (const char* id : { "MonitorController", "EditGroup" })
    {
        SCOPED_TRACE (id);
        log.clear();
        rig.host.setContentComponent (new RecordingPanel (id, log));
        click (openInFrame().cancelButton());

        Log expected { "Headphone restore", "I/O restore", "Common restore" };
        // Put at the front because the panel has to be updated before the first page is destroyed.
        if (juce::String (id) == "MonitorController")
            expected.insert (expected.begin(), "panel updated");
        EXPECT_EQ (pageOrder(), expected);
    }
}

TEST_F (Z120Window, InAToolWindowItOutlivesAGroupChangeAndStaysTheOnlyOne)
{
    juce::Component mainWindow;
    mainWindow.setBounds (100, 50, 1000, 700);
    rig.screens.activeWindow = &mainWindow;

    window = new WindowZ120Acu (adapter(), rig.controller(), recordingMakers());
    uicommon::openToolWindow (window.getComponent(), "Settings  - Z120A", 800, 650);
    ASSERT_NE (window.getComponent(), nullptr);
    ASSERT_NE (window->getParentComponent(), nullptr);
    // The tool window opens 20 right of and 20 below the active window's corner: 100, 50 becomes
    // 120, 70.
    EXPECT_EQ (window->getParentComponent()->getTopLevelComponent()->getBounds(), juce::Rectangle<int> (120, 70, 800, 650));
    // Leaves a pending change, so the checks below also show that neither the group change nor the
    // second window commits, discards or asks about it.
    common->mark();

    uicommon::closeToolWindows ("group");
    ASSERT_NE (window.getComponent(), nullptr);
    // Pages log when destroyed, so an empty log means that none has gone.
    EXPECT_TRUE (log.empty());

    // A second one goes at once, with nothing pending: its pages restore, nothing is asked.
    juce::Component::SafePointer<WindowZ120Acu> second = new WindowZ120Acu (adapter(), rig.controller(), recordingMakers());
    uicommon::openToolWindow (second.getComponent(), "Settings  - Z120A", 800, 650);
    EXPECT_EQ (second.getComponent(), nullptr);
    // These lines come from the second window's pages; the first window is still open and has
    // logged nothing.
    EXPECT_EQ (pageOrder(), (Log { "Headphone restore", "I/O restore", "Common restore" }));
    EXPECT_TRUE (rig.prompts.shown.empty());
    EXPECT_NE (window.getComponent(), nullptr);
    EXPECT_TRUE (window->confirmButton().isEnabled());
}

TEST_F (Z120Window, TheStandardPagesSizeThemselvesAndCloseQuietly)
{
    const auto checkPages = [this] {
        // Without makers the window builds its standard pages. It is destroyed when the lambda
        // returns, and the test expects that to raise no question.
        WindowZ120Acu w (adapter(), rig.controller());
        const struct
        {
            Tab tab;
            juce::Rectangle<int> size;
            bool isExpectedClass;
        } pages[] = {
            { Tab::headphoneTab, { 790, 490 }, dynamic_cast<PanelZ120HPSettings*> (w.viewport (Tab::headphoneTab).getViewedComponent()) != nullptr },
            { Tab::inputOutputTab, { 790, 470 }, dynamic_cast<PanelZ120IOSettings*> (w.viewport (Tab::inputOutputTab).getViewedComponent()) != nullptr },
            { Tab::commonTab, { 790, 550 }, dynamic_cast<PanelZ120Settings*> (w.viewport (Tab::commonTab).getViewedComponent()) != nullptr },
        };
        for (const auto& page : pages)
        {
            EXPECT_TRUE (page.isExpectedClass);
            EXPECT_EQ (w.viewport (page.tab).getViewedComponent()->getLocalBounds(), page.size);
        }
    };
    checkPages();

    // Leaves no active group, as the next line verifies, so the same checks are repeated for pages
    // that have no group to read from.
    rig.controller().activateGroup (0);
    ASSERT_EQ (rig.controller().getActiveGroup(), nullptr);
    checkPages();
    EXPECT_TRUE (rig.prompts.shown.empty());
}

TEST_F (Z120Window, WithoutAnActiveGroupDiscardingPutsTheDefaultEqualiserBack)
{
    rig.controller().activateGroup (0);
    ASSERT_EQ (rig.controller().getActiveGroup(), nullptr);
    // Set before opening, yet not the value expected at the end: with no active group, discarding
    // falls back to a default constructed equaliser and not to the gain the adapter had.
    setUserEqGain (kChangedGainDb);

    rig.prompts.answers = { false };
    auto& w = openInFrame();
    headphone->mark();
    click (w.cancelButton());

    // Entry 0 is the headphone page's decision and entry 1 the adapter's gain; no group line
    // follows, as there is no active group.
    EXPECT_EQ (log[1], "adapter gain " + juce::String (Z120UserEq().channel.bands[0].g).toStdString());
}
// What a group holds of the records the settings window takes back.
struct GroupSettings
{
    // The order of the fields matters, because the values are given as plain lists: { -3.0, -4.0,
    // -5.0, -2.0, 32 } means headphone, analog and digital trim, then the equaliser gain, then the
    // impedance.
    double headphoneTrim, analogTrim, digitalTrim, userEqGain;
    int impedance;

    // Copies the values out under the lock, so the result can be compared and printed without
    // holding it.
    static GroupSettings of (MainController& controller, GroupRecord& group)
    {
        const Lock lock (controller.nodeListMutex);
        return { group.headphone.get().trim, group.analogOut.get().trim, group.digitalOut.get().trim,
                 group.userEq.get().channel.bands[0].g, group.headphoneImpedance };
    }
    // Changes one field in each record and leaves the rest alone. It takes the lock itself, so the
    // test calls it after its own locked block has ended.
    void storeIn (MainController& controller, GroupRecord& group) const
    {
        const Lock lock (controller.nodeListMutex);
        group.headphone.update ([this] (Z120HeadphoneSettings& record) { record.trim = headphoneTrim; });
        group.analogOut.update ([this] (Z120OutputSettings& record) { record.trim = analogTrim; });
        group.digitalOut.update ([this] (Z120OutputSettings& record) { record.trim = digitalTrim; });
        group.userEq.update ([this] (Z120UserEq& record) { record.channel.bands[0].g = userEqGain; });
        group.headphoneImpedance = impedance;
    }
    // The doubles are compared exactly, which suits the whole numbers used here, as a double holds
    // them without rounding.
    bool operator== (const GroupSettings& other) const
    {
        return headphoneTrim == other.headphoneTrim && analogTrim == other.analogTrim && digitalTrim == other.digitalTrim
               && userEqGain == other.userEqGain && impedance == other.impedance;
    }
};

// GoogleTest picks this up to describe the values when a comparison fails; otherwise it would
// print the raw bytes.
std::ostream& operator<< (std::ostream& out, const GroupSettings& settings)
{
    return out << "hp trim " << settings.headphoneTrim << ", aout trim " << settings.analogTrim << ", dout trim "
               << settings.digitalTrim << ", ueq gain " << settings.userEqGain << ", " << settings.impedance << " ohm";
}

TEST_F (Z120Window, AGroupPickedOnTheControllerWhileOpenIsNotGivenTheFirstGroupsSettings)
{
    // Every field differs between the two groups, so a single value carried over from one to the
    // other shows up.
    const GroupSettings firstSettings { -3.0, -4.0, -5.0, -2.0, 32 };
    const GroupSettings secondSettings { -8.0, -9.0, -10.0, -6.0, 250 };
    GroupRecord* first = nullptr;
    GroupRecord* second = nullptr;
    {
        const Lock lock (rig.controller().nodeListMutex);
        first = rig.controller().getActiveGroup();
        rig.setup().addGroupCopy();
        // Adding a copy makes it the active group, so the pointer to the first one has to be taken
        // before that.
        second = rig.controller().getActiveGroup();
    }
    firstSettings.storeIn (rig.controller(), *first);
    secondSettings.storeIn (rig.controller(), *second);
    rig.controller().activateGroup (1);

    // Opened on the first group; the user picks the second on the controller, which the
    // controller's poll activates, and closes the window with Cancel without an edit.
    for (const bool closeButton : { false, true })
    {
        SCOPED_TRACE (closeButton ? "close button" : "Cancel");
        // Uses the standard pages, since the recording ones would not show what a real restore
        // writes to the groups.
        window = new WindowZ120Acu (adapter(), rig.controller());
        frame = new WindowWrapper ("Settings  - Z120A", window.getComponent());
        auto* simulated = dynamic_cast<sim::SimReferenceController*> (&rig.controllerRig.network().device (0));
        ASSERT_NE (simulated, nullptr);
        simulated->pickGroup (2);
        rig.controllerRig.passes (5);
        // The pick is made on the device, so the controller must poll it and finish the switch
        // before the window closes. The two checks below confirm that both sides are on the second
        // group; without that the test would prove nothing.
        ASSERT_TRUE (uitest::pumpUntil ([&] { return ! rig.controller().groupSwitchPending(); }));
        ASSERT_EQ (rig.controller().getActiveGroup(), second) << "the key was taken";
        ASSERT_EQ (simulated->headphone.trim, secondSettings.headphoneTrim) << "the controller plays the second group";

        if (closeButton)
            frame->closeButtonPressed();
        else
            click (window->cancelButton());
        ASSERT_EQ (window.getComponent(), nullptr);

        // The window was opened on the first group, so its restore must neither write those
        // settings into the second group nor alter the first.
        EXPECT_EQ (GroupSettings::of (rig.controller(), *second), secondSettings);
        EXPECT_EQ (GroupSettings::of (rig.controller(), *first), firstSettings);
        EXPECT_EQ (simulated->headphone.trim, secondSettings.headphoneTrim) << "nothing of the first group sent";
        EXPECT_EQ (simulated->analogOut.trim, secondSettings.analogTrim);
        EXPECT_EQ (simulated->digitalOut.trim, secondSettings.digitalTrim);
        EXPECT_TRUE (rig.prompts.shown.empty()) << "no edit, no question";

        // Back to the first group, so that the second pass starts as the first one did.
        rig.controller().activateGroup (1);
    }
}
} // namespace
} // namespace TAV_FILE_ID
