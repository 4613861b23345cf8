/*
 * Plays a user's way through the program's windows for tests: a road is a list of steps, each with
 * a label, a condition to wait for and an optional action. The builders return such lists for
 * pages, boxes, menus and choosers, and walkRoad runs one list in order. A timer polls the current
 * step's condition, acts once it holds and fails the road when it stays false past the limit. As
 * the timer also ticks inside a box's modal loop, one step may open a box and the next answer it.
 * Steps keep a pointer to the fixture, which must outlive the walk.
 */
#include "FirstRoad.h"

#include "InfoPopupRoad.h"
#include "UserHands.h"
#include "app/AppGlobals.h"
#include "core/MainController.h"
#include "node/NodeRecord.h"
#include "ui/calibration/CalibrateComponent.h"
#include "ui/calibration/FitOraDefinition.h"
#include "ui/common/ShellHost.h"
#include "ui/layout/CreateLayoutComponent.h"
#include "ui/layout/EditGroupComponent.h"
#include "ui/layout/HexDeviceComponent.h"
#include "ui/layout/HexLayoutComponent.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

namespace apptest
{
// ---- walking ----

namespace
{
// Runs the steps from a timer, so that a step can act while an earlier step's box runs its own
// modal loop (the timer fires inside it too).
class RoadWalker : private juce::Timer
{
public:
    RoadWalker (std::vector<RoadStep> roadSteps, int limitMs) : steps (std::move (roadSteps)), stepLimitMs (limitMs) {}
    // Ends the ticks before the members that timerCallback() uses are destroyed.
    ~RoadWalker() override { stopTimer(); }

    // Blocks the caller and runs the message loop in slices of 20 ms; the steps themselves happen
    // in timerCallback(). `failure` is overwritten in either case and is empty on success. A road
    // without steps succeeds at once.
    bool walk (juce::String& failure)
    {
        // The first step's limit counts from here, not from when the walker was built.
        stepStarted = juce::Time::getMillisecondCounter();
        startTimer (kTickMs);
        while (! finished())
            juce::MessageManager::getInstance()->runDispatchLoopUntil (kTickMs);
        stopTimer();
        failure = failed;
        return failed.isEmpty();
    }

private:
    static constexpr int kTickMs = 20;
    // On a loaded machine the display took over three seconds to hand the focus back.
    static constexpr int kFocusWaitMs = 10000;

    // A failure ends the walk whatever steps remain. Success needs both the last step taken and no
    // action still running on the stack.
    bool finished() const { return failed.isNotEmpty() || (next >= steps.size() && acting == 0); }

    // A tick does one thing at most: it posts the marker or takes one step. After an action, the
    // first tick posts the marker, later ticks return until it is delivered, and only then is the
    // next step's ready() asked.
    void timerCallback() override
    {
        // `next` may already be past the end here, as the timer goes on ticking while the last
        // action runs its modal loop.
        if (failed.isNotEmpty() || next >= steps.size() || *markerPending)
            return;
        // A late timer fires again within the same pass of the timers: without this, the next
        // step could act before the program has taken in the messages the last action posted
        // (a group reload's notice closing the editor a click has just opened).
        if (drainBeforeNextStep)
        {
            // Cleared as the marker is posted, so that one action leads to one marker.
            drainBeforeNextStep = false;
            *markerPending = true;
            juce::MessageManager::callAsync ([pending = markerPending] { *pending = false; });
            return;
        }
        // The reference stays valid while nested ticks advance `next`, because the vector does not
        // change after construction.
        auto& step = steps[next];
        // The order matters: ready() is not asked while the welcome picture shows, but it is asked
        // before the focus wait, because some conditions bring the program to the front
        // themselves. A condition is therefore polled many times and has to bear that.
        if (welcomePictureShows() || ! step.ready() || waitsForTheProgramInFront())
        {
            // Unsigned subtraction gives the right time even when the millisecond counter wraps:
            // from 4294967290 to 10 is 16 ms. The focus wait counts from the same start, so a step
            // limit under 10000 ms runs out first if the program stays in the background.
            if (juce::Time::getMillisecondCounter() - stepStarted > (juce::uint32) stepLimitMs)
                giveUp ("step " + juce::String ((int) next + 1) + " (" + step.what + ") never became ready; "
                        + (step.seen ? "saw " + step.seen() + "; " : juce::String())
                        + "open boxes: " + screen::describeModals() + "; done before: " + done.joinIntoString (", "));
            return;
        }
        // Noted before the action runs, so "done before" in a failure message can name a step
        // whose action is still waiting in its box.
        done.add (step.what);
        // Advanced before the action, or a tick inside the action's modal loop would take the same
        // step again.
        ++next;
        // The next step's time starts before this action runs, so whatever the action itself takes
        // counts against the next step's limit.
        stepStarted = juce::Time::getMillisecondCounter();
        // Set before acting: an action may run a box's modal loop, inside which the next steps run.
        drainBeforeNextStep = true;
        // A count rather than a flag, since actions nest: a step that answers a box acts while the
        // step that opened the box has not returned.
        ++acting;
        if (step.act)
            step.act();   // may run a box's modal loop, inside which the next steps run
        --acting;
    }

    // A user acts on the program once its window is the active one again (after a box closed,
    // the display hands the focus back a little later); a menu opened before then closes at once.
    // Should the focus not come back, the step goes on after a while.
    bool waitsForTheProgramInFront() const
    {
        // The wait is measured from the start of the step, so a step that has already polled for
        // ten seconds no longer waits for the focus.
        return ! juce::Process::isForegroundProcess() && juce::Time::getMillisecondCounter() - stepStarted < (juce::uint32) kFocusWaitMs;
    }

    // The program's welcome picture lies over the middle of the main window for its first
    // seconds; a user waits for it to go before reaching for what lies beneath.
    static bool welcomePictureShows()
    {
        auto& desktop = juce::Desktop::getInstance();
        for (int i = desktop.getNumComponents(); --i >= 0;)
            if (auto* splash = dynamic_cast<juce::SplashScreen*> (desktop.getComponent (i)); splash != nullptr && splash->isVisible())
                return true;
        return false;
    }

    // Closes every box and chooser left open, so that the actions waiting in them return.
    void giveUp (const juce::String& reason)
    {
        // Set before the boxes close, so that ticks arriving while the waiting actions return take
        // no further step.
        failed = reason;
        auto& modals = *juce::ModalComponentManager::getInstance();
        // Index 0 is the front-most box. Counting down from the last keeps the remaining indices
        // valid while closed boxes drop out of the count.
        for (int i = modals.getNumModalComponents(); --i >= 0;)
            if (auto* modal = modals.getModalComponent (i))
                modal->exitModalState (0);
    }

    std::vector<RoadStep> steps;
    // The labels of the steps taken so far, used in the failure message.
    juce::StringArray done;
    const int stepLimitMs;
    // Index of the step being waited for; it equals steps.size() once all have been taken.
    size_t next = 0;
    // How many actions are on the stack now, one inside the other.
    int acting = 0;
    // When the current step began to wait; both the step limit and the focus wait are measured
    // from it.
    juce::uint32 stepStarted = 0;
    // Empty while the walk goes well. Any text in it stops the ticks from acting and ends walk().
    juce::String failed;
    // The next step waits until a message posted after the last action has been delivered, and
    // with it every message posted before. Shared: the message may outlive the walk.
    bool drainBeforeNextStep = false;
    std::shared_ptr<bool> markerPending = std::make_shared<bool> (false);
};

CreateLayoutComponent* layoutPage (ProgramFixture& program)
{
    // Null on another page and also while any box is open over the layout page, because
    // pageShown() asks for a screen without modal components.
    return pageShown (program, "CreateLayout") ? dynamic_cast<CreateLayoutComponent*> (program.currentPage()) : nullptr;
}

int devicesInUnplaced (CreateLayoutComponent& page)
{
    // The reference controller is kept apart from the list of nodes and counts as one device more:
    // three unplaced nodes and the controller make 4.
    return (int) page.unplaced().size() + (page.unplacedReferenceController() != nullptr ? 1 : 0);
}

// The devices the layout page still shows in UnPlaced.
std::optional<int> unplacedCount (ProgramFixture& program)
{
    auto* page = layoutPage (program);
    // No number is given during a drag, when the count is about to change. An empty optional
    // equals no number, not even 0, so a step waiting for a count goes on waiting.
    if (page == nullptr || page->isDragAndDropActive())
        return std::nullopt;
    return devicesInUnplaced (*page);
}

// The page the main window shows, what UnPlaced holds there and how many nodes the program's
// setup holds: why a device step did not come.
juce::String unplacedSeen (ProgramFixture& program)
{
    // Takes the current page directly instead of through layoutPage(), so that the report still
    // tells the count when a box lies over the page, which is one reason for a step not to come.
    auto* page = program.currentPage();
    juce::String seen = "page " + (page != nullptr ? page->getComponentID().quoted() : juce::String ("none"));
    if (auto* layout = dynamic_cast<CreateLayoutComponent*> (page))
    {
        // Both the count the steps compare and the text the page displays are given, so a
        // difference between the two can be seen in the failure message.
        seen << ", UnPlaced holding " << devicesInUnplaced (*layout) << " (its counter reads " << layout->unplacedCounter.getText() << ")";
        if (layout->isDragAndDropActive())
            seen << " during a drag";
    }
    std::vector<std::shared_ptr<NodeRecord>> nodes;
    // Without a main controller the list stays empty and the message reports 0 nodes.
    if (mainController != nullptr)
        (void) mainController->copyNodeList (nodes);
    return seen << ", the program's setup holding " << (int) nodes.size() << " nodes";
}

// Where the next device goes: the centre cell first (the desk at the listening position),
// then the free cells ring by ring.
HexDeviceComponent* nextFreeCell (CreateLayoutComponent& page)
{
    auto* grid = page.grid();
    if (grid == nullptr)
        return nullptr;
    // The first match in ring order wins. A cell is free when it is enabled, is no border cell and
    // holds neither a node nor the reference controller. The cell stays owned by the grid, and
    // null means that no cell is left.
    for (const auto& ring : grid->getRings())
        for (const auto& cell : ring)
            if (cell != nullptr && cell->isEnabled() && ! cell->isBorder() && cell->node() == nullptr
                && cell->referenceController() == nullptr)
                return cell.get();
    return nullptr;
}

template <typename Kind>
Kind* modalOfKind()
{
    // Looks at the top modal component alone: a box of this kind with another one over it is not
    // found, and with no box open the result is null.
    return dynamic_cast<Kind*> (screen::topModal());
}

// The measurement set-up dialog in whichever window shows it.
FitOraDefinition* setUpDialog()
{
    // Goes through the desktop's windows instead of asking for the top modal component, so the
    // dialog is found whether or not it is the modal one.
    auto& desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* found = screen::find<FitOraDefinition> (*desktop.getComponent (i)))
            return found;
    return nullptr;
}

juce::FileChooserDialogBox* chooserTitled (const juce::String& title)
{
    // The title must match exactly, and the chooser must be on top. A further box over it makes
    // this null until that box is gone.
    auto* chooser = modalOfKind<juce::FileChooserDialogBox>();
    return chooser != nullptr && chooser->getName() == title ? chooser : nullptr;
}

// The row of the chooser's list that shows the file; none while the list does not show it.
std::optional<int> listedRow (juce::FileChooserDialogBox& chooser, const juce::String& fileName)
{
    auto* list = screen::find<juce::FileListComponent> (chooser);
    // While the folder is still being read, row numbers can change, so no row is given yet.
    if (list == nullptr || list->directoryContentsList.isStillLoading())
        return std::nullopt;
    for (int row = 0; row < list->directoryContentsList.getNumFiles(); ++row)
        if (list->directoryContentsList.getFile (row).getFileName() == fileName)
        {
            // The list lays its rows out after it learnt of the files: until then a click there misses.
            auto* rowComponent = list->getComponentForRowNumber (row);
            // The row's position is taken relative to the list component, the same coordinates a
            // click on the list uses. What lies at the row's centre must be the row itself or
            // something inside it. A row scrolled out of view has no component on screen and so
            // counts as not listed.
            auto* hit = list->getComponentAt (list->getRowPosition (row, true).getCentre());
            const bool clickable = rowComponent != nullptr && (hit == rowComponent || rowComponent->isParentOf (hit));
            return clickable ? std::optional<int> (row) : std::nullopt;
        }
    return std::nullopt;
}
} // namespace

bool buttonReady (juce::Component* root, const juce::String& text)
{
    // A null root gives false, so callers can pass the result of a box lookup straight in and poll
    // until the box opens.
    auto* button = root != nullptr ? screen::findButton (*root, text) : nullptr;
    return button != nullptr && button->isEnabled();
}

void clickButton (juce::Component* root, const juce::String& text)
{
    // A missing root is passed over in silence, while a missing button is recorded as a test
    // failure. answerYesToTheStoreQuestions() relies on this when the box it would answer has
    // already gone.
    if (root == nullptr)
        return;
    if (auto* button = screen::findButton (*root, text))
        hands::click (*button);
    else
        ADD_FAILURE() << "no button \"" << text << "\" shows";
}

void appendSteps (std::vector<RoadStep>& road, std::vector<RoadStep> more)
{
    // `more` is the function's own copy, so its steps and the closures in them can be moved out.
    for (auto& step : more)
        road.push_back (std::move (step));
}

// Blocks until the road ends and must be called on the message thread, as it runs the message
// loop. It returns false when a step never became ready. A failure recorded by an action with
// ADD_FAILURE does not stop the walk or show up in `failure`; the test framework reports it.
bool walkRoad (std::vector<RoadStep> steps, juce::String& failure, int stepLimitMs)
{
    RoadWalker walker (std::move (steps), stepLimitMs);
    return walker.walk (failure);
}

bool pageShown (ProgramFixture& program, const char* id)
{
    auto* page = program.currentPage();
    // Being the current page is not enough: with any modal component open the page counts as not
    // shown, since a user could not reach it.
    return page != nullptr && page->getComponentID() == id && screen::topModal() == nullptr;
}

// ---- the first road ----

namespace
{
// After the calibration page: Skip Syncora when that page follows (a bass-managed subwoofer),
// then the monitor control panel.
std::vector<RoadStep> skipSyncoraToThePanel (ProgramFixture& program)
{
    // The closures run after this function has returned, so they copy this pointer rather than
    // refer to a local.
    auto* p = &program;
    std::vector<RoadStep> road;
    // Ready on either page, so the road is the same whether or not the Syncora page comes. The
    // action looks again at which page it is and does nothing on the panel.
    road.push_back ({ "Skip Syncora when that page follows",
                      [p] {
                          return (pageShown (*p, "Syncora") && buttonReady (p->currentPage(), "Skip Syncora"))
                                 || pageShown (*p, "MonitorController");
                      },
                      [p] {
                          if (pageShown (*p, "Syncora"))
                              clickButton (p->currentPage(), "Skip Syncora");
                      } });
    // A step without an action waits for its condition and then counts as done; at the end of a
    // road it checks where the road led.
    road.push_back ({ "the monitor control panel", [p] { return pageShown (*p, "MonitorController"); }, {} });
    return road;
}
} // namespace

// The values the closures need are copied out of this object, so the returned steps can be walked
// after it is gone.
std::vector<RoadStep> FirstRoad::steps (ProgramFixture& program) const
{
    std::vector<RoadStep> road;
    auto* p = &program;

    for (int placed = 0; placed < devices; ++placed)
    {
        // What UnPlaced must hold before this drag. With three devices the drags wait for 3, 2 and
        // 1, and Confirm Layout waits for 0, so a drag that missed its cell stops the road at the
        // following step. `devices` has to include the reference controller if there is one, as
        // the count does.
        const int leftUnplaced = devices - placed;
        road.push_back ({ "drag device " + juce::String (placed + 1) + " of " + juce::String (devices)
                              + " from UnPlaced onto the grid",
                          [p, leftUnplaced] { return unplacedCount (*p) == leftUnplaced; },
                          [p, chooseCell = targetCell] {
                              auto* page = layoutPage (*p);
                              // The cell is chosen when the step acts, not when the road is built,
                              // because the earlier drags have filled cells by then. An empty
                              // `targetCell` falls back to the next free cell.
                              auto* target = page == nullptr ? nullptr : chooseCell ? chooseCell (*page) : nextFreeCell (*page);
                              // The walk goes on after this failure, but the next step then waits
                              // for a lower count that does not come and ends the road.
                              if (target == nullptr)
                                  { ADD_FAILURE() << "no free cell on the grid"; return; }
                              hands::drag (page->unplacedCell, *target);
                          },
                          [p] { return unplacedSeen (*p); } });
    }
    road.push_back ({ "Confirm Layout",
                      [p] { return unplacedCount (*p) == 0 && buttonReady (p->currentPage(), "Confirm Layout"); },
                      [p] { clickButton (p->currentPage(), "Confirm Layout"); } });

    const auto name = groupName;
    road.push_back ({ "name the group", [p] { return pageShown (*p, "EditGroup"); },
                      [p, name] {
                          if (auto* page = dynamic_cast<EditGroupComponent*> (p->currentPage()))
                              hands::typeInto (page->nameEditor, name);
                      } });
    // Waits for the editor to read exactly the typed name, so that the group is not confirmed with
    // part of it or with its former name.
    road.push_back ({ "Confirm Group",
                      [p, name] {
                          auto* page = dynamic_cast<EditGroupComponent*> (p->currentPage());
                          return pageShown (*p, "EditGroup") && page != nullptr && page->nameEditor.getText() == name
                                 && buttonReady (page, "Confirm Group");
                      },
                      [p] { clickButton (p->currentPage(), "Confirm Group"); } });
    // Added only when the question is expected: a step whose box never opens would fail the whole
    // road.
    if (referenceController)
        road.push_back ({ "Yes to \"Confirm Z120A Settings\"", [] { return buttonReady (screen::boxTitled ("Confirm Z120A Settings"), "Yes"); },
                          [] { clickButton (screen::boxTitled ("Confirm Z120A Settings"), "Yes"); } });

    const auto setup = setupName;
    road.push_back ({ "the setup's name in the save chooser", [] { return chooserTitled ("TAV - Save As...") != nullptr; },
                      [setup] {
                          auto* chooser = chooserTitled ("TAV - Save As...");
                          auto* nameBox = chooser != nullptr ? screen::find<juce::TextEditor> (*chooser) : nullptr;
                          if (nameBox == nullptr)
                              { ADD_FAILURE() << "the save chooser has no name box"; return; }
                          hands::typeInto (*nameBox, setup);
                      } });
    // Typing and saving are separate steps, so Save is clicked once the name box is seen to hold
    // the whole name.
    road.push_back ({ "Save in the save chooser",
                      [setup] {
                          auto* chooser = chooserTitled ("TAV - Save As...");
                          auto* nameBox = chooser != nullptr ? screen::find<juce::TextEditor> (*chooser) : nullptr;
                          return nameBox != nullptr && nameBox->getText() == setup && buttonReady (chooser, "Save");
                      },
                      [] { clickButton (chooserTitled ("TAV - Save As..."), "Save"); } });

    road.push_back ({ "Skip FitOra", [p] { return pageShown (*p, "FitOra") && buttonReady (p->currentPage(), "Skip FitOra"); },
                      [p] { clickButton (p->currentPage(), "Skip FitOra"); } });
    appendSteps (road, skipSyncoraToThePanel (*p));
    return road;
}

// Starts on the calibration page and ends there too, with the box that opened in between
// cancelled.
std::vector<RoadStep> cancelStartCalibrationWhileTheCloudIsAsked (ProgramFixture& program, std::function<void()> holdTheCheck)
{
    std::vector<RoadStep> road;
    auto* p = &program;
    road.push_back ({ "Start Calibration", [p] { return pageShown (*p, "FitOra") && buttonReady (p->currentPage(), "Start Calibration"); },
                      [p, hold = std::move (holdTheCheck)] {
                          // Runs before the click, so whatever it arranges is in place when the
                          // program handles Start Calibration. It may be empty.
                          if (hold)
                              hold();
                          clickButton (p->currentPage(), "Start Calibration");
                      } });
    road.push_back ({ "Cancel in \"Start Calibration\"", [] { return buttonReady (screen::boxTitled ("Start Calibration"), "Cancel"); },
                      [] { clickButton (screen::boxTitled ("Start Calibration"), "Cancel"); } });
    // pageShown() stays false while the cancelled box is still modal, so this step also proves
    // that the box has closed.
    road.push_back ({ "the calibration page, nothing over it", [p] { return pageShown (*p, "FitOra"); }, {} });
    return road;
}

namespace
{
// "Local Fitora" picked, Start Calibration and Yes to "Not logged in to the MyHovrin".
std::vector<RoadStep> startLocalCalibration (ProgramFixture& program)
{
    // Ends with the Yes click. What follows is left to the two callers, which both go on from the
    // set-up dialog.
    std::vector<RoadStep> road;
    auto* p = &program;
    road.push_back ({ "open the method list",
                      [p] { return pageShown (*p, "FitOra") && buttonReady (p->currentPage(), "Start Calibration"); },
                      [p] {
                          if (auto* page = dynamic_cast<CalibrateComponent*> (p->currentPage()))
                              hands::click (page->methodCombo);
                      } });
    // The opened list is recognised as a modal component other than the page itself.
    road.push_back ({ "pick \"Local Fitora\", the item under \"Cloud FitOra 2\"",
                      [p] { return screen::topModal() != nullptr && screen::topModal() != p->currentPage(); },
                      [] {
                          auto* list = screen::topModal();
                          // A single press down is right as long as the list opens on "Cloud
                          // FitOra 2". Should another item be taken, the next step does not find
                          // "Local Fitora" in the combo box and times out there.
                          hands::press (*list, juce::KeyPress (juce::KeyPress::downKey));
                          hands::press (*list, juce::KeyPress (juce::KeyPress::returnKey));
                      } });
    road.push_back ({ "Start Calibration with \"Local Fitora\"",
                      [p] {
                          auto* page = dynamic_cast<CalibrateComponent*> (p->currentPage());
                          return pageShown (*p, "FitOra") && page != nullptr && page->methodCombo.getText() == "Local Fitora"
                                 && buttonReady (page, "Start Calibration");
                      },
                      [p] { clickButton (p->currentPage(), "Start Calibration"); } });
    road.push_back ({ "Yes to \"Not logged in to the MyHovrin\"", [] { return buttonReady (screen::boxTitled ("Not logged in to the MyHovrin"), "Yes"); },
                      [] { clickButton (screen::boxTitled ("Not logged in to the MyHovrin"), "Yes"); } });
    return road;
}
} // namespace

std::vector<RoadStep> startLocalCalibrationUpToTheSetUpDialog (ProgramFixture& program, std::function<void()> atTheDialog)
{
    auto road = startLocalCalibration (program);
    auto* p = &program;
    // `atTheDialog` runs while the dialog is open, so a test can inspect it. The dialog is looked
    // up again afterwards in case the check has closed it.
    road.push_back ({ "the set-up dialog, then its Cancel", [] { return setUpDialog() != nullptr; },
                      [check = std::move (atTheDialog)] {
                          if (check)
                              check();
                          if (auto* dialog = setUpDialog())
                              hands::click (dialog->cancelButton);
                      } });
    // Both conditions are needed, as setUpDialog() also finds a dialog that is not modal, which
    // pageShown() alone would miss.
    road.push_back ({ "the calibration page, nothing over it",
                      [p] { return pageShown (*p, "FitOra") && setUpDialog() == nullptr; }, {} });
    return road;
}

// Stops with the Confirm FitOra button enabled but not clicked, leaving the caller to decide what
// happens to the result.
std::vector<RoadStep> calibrateLocallyUpToConfirmFitOra (ProgramFixture& program)
{
    auto road = startLocalCalibration (program);
    auto* p = &program;
    road.push_back ({ "Measure in the set-up dialog", [] { return setUpDialog() != nullptr && setUpDialog()->measureButton.isShowing(); },
                      [] { hands::click (setUpDialog()->measureButton); } });
    // This one wait spans the whole measurement and optimisation, so the step limit given to
    // walkRoad() must be longer than both together.
    road.push_back ({ "\"Save\" to \"Calibration Completed\" once measured and optimised",
                      [] { return buttonReady (screen::boxTitled ("Calibration Completed"), "Save"); },
                      [] { clickButton (screen::boxTitled ("Calibration Completed"), "Save"); } });
    road.push_back ({ "the page reads \"Confirm FitOra\"", [p] { return pageShown (*p, "FitOra") && buttonReady (p->currentPage(), "Confirm FitOra"); },
                      {} });
    return road;
}

bool programInFront (ProgramFixture& program)
{
    // The answer is for the moment of the call: after asking for the front it still returns false,
    // and a later poll finds out whether the request worked.
    if (juce::Process::isForegroundProcess())
        return true;
    if (auto* content = program.mainContent())
        content->getTopLevelComponent()->toFront (true);
    return false;
}

// Meant as a step's condition, though it acts as well: each poll without a menu tries to open one.
// It returns false even after opening it, so the step's action runs on a later tick, with the menu
// on top. Any modal component counts as the menu.
bool menuShownOrOpenedAgain (ProgramFixture& program, int menuIndex)
{
    if (screen::topModal() != nullptr)
        return true;
    // A menu opened while the program is not in front closes at once (the framework's menus
    // close whenever the program loses the focus), as happens when the display is slow to hand
    // the focus back after a box closed, or does not: the user clicks the program's window and
    // opens the menu again.
    auto* content = program.mainContent();
    if (content == nullptr || ! programInFront (program))
        return false;
    if (auto* bar = screen::find<juce::MenuBarComponent> (*content))
        bar->showMenu (menuIndex);
    return false;
}

namespace
{
// With no box open: the menu bar's menu `menuIndex` opened, then `inTheMenu` done to it once it shows.
std::vector<RoadStep> inMenuBarMenu (ProgramFixture& program, int menuIndex, const juce::String& what,
                                     std::function<void (juce::Component& menu)> inTheMenu)
{
    auto* p = &program;
    std::vector<RoadStep> road;
    // Waiting for a screen without boxes matters here, since the next step takes whatever modal
    // component is on top for the menu.
    road.push_back ({ "open the menu bar's menu " + juce::String (menuIndex),
                      [p] { return p->currentPage() != nullptr && screen::topModal() == nullptr; },
                      [p, menuIndex] {
                          auto* bar = screen::find<juce::MenuBarComponent> (*p->mainContent());
                          if (bar == nullptr)
                              { ADD_FAILURE() << "no menu bar"; return; }
                          bar->showMenu (menuIndex);
                      } });
    // Condition and action run in the same tick, so the modal component just found is still there
    // when the action uses it.
    road.push_back ({ what, [p, menuIndex] { return menuShownOrOpenedAgain (*p, menuIndex); },
                      [inTheMenu] { inTheMenu (*screen::topModal()); } });
    return road;
}

// `presses` key presses down (negative: up) in the menu.
void moveInMenu (juce::Component& menu, int presses)
{
    // The sign picks the key and the size the number of presses: 3 presses down three times, -1
    // presses up once, and 0 presses nothing.
    const int key = presses < 0 ? juce::KeyPress::upKey : juce::KeyPress::downKey;
    for (int i = 0; i < std::abs (presses); ++i)
        hands::press (menu, juce::KeyPress (key));
}
} // namespace

// The press count chooses the item; `item` is merely the label in failure messages. A menu opened
// from the bar has nothing highlighted, so the first press down lands on the first item, and 4
// takes Calibrate from Add, Duplicate, Edit, Calibrate.
std::vector<RoadStep> menuBarItem (ProgramFixture& program, int menuIndex, int presses, const juce::String& item)
{
    return inMenuBarMenu (program, menuIndex, item, [presses] (juce::Component& menu) {
        moveInMenu (menu, presses);
        hands::press (menu, juce::KeyPress (juce::KeyPress::returnKey));
    });
}

// `presses` has one entry per menu level, the menu bar's menu first. With {2, 0} the menu gets two
// presses down and the right key, and the submenu then gets Return with no press down.
std::vector<RoadStep> menuBarItemInSubmenus (ProgramFixture& program, int menuIndex, std::vector<int> presses,
                                             const juce::String& item)
{
    // Each menu once it shows: the key that takes its item, or opens that item's submenu.
    const auto takeOrOpen = [] (juce::Component& menu, int down, bool take) {
        // Return takes an item at the last level; on the levels before it the right key opens the
        // highlighted item's submenu.
        moveInMenu (menu, down);
        hands::press (menu, juce::KeyPress (take ? juce::KeyPress::returnKey : juce::KeyPress::rightKey));
    };
    // The menu acted on last: a submenu opens as the modal window over it.
    auto lastMenu = std::make_shared<juce::Component::SafePointer<juce::Component>>();
    // `presses` must not be empty, as its size less one and its first entry are both used. The
    // pointer above is shared so that all the steps see the menu recorded last, and it turns null
    // if that menu is deleted.
    const size_t last = presses.size() - 1;
    auto road = inMenuBarMenu (program, menuIndex, item + ", its menu", [=] (juce::Component& menu) {
        *lastMenu = &menu;
        takeOrOpen (menu, presses.front(), last == 0);
    });
    // One step per submenu: three entries give two steps here, and a single entry gives none
    // because the first menu has already taken the item.
    for (size_t level = 1; level <= last; ++level)
        road.push_back ({ item + ", its submenu " + juce::String ((int) level),
                          [lastMenu] {
                              auto* top = screen::topModal();
                              // Right after the key press the old menu can still be on top; a
                              // different modal component means that the submenu has opened.
                              return top != nullptr && top != lastMenu->getComponent();
                          },
                          [=] {
                              auto* menu = screen::topModal();
                              *lastMenu = menu;
                              takeOrOpen (*menu, presses[level], level == last);
                          } });
    return road;
}

std::vector<RoadStep> openRecentFromFileMenu (ProgramFixture& program)
{
    constexpr int kFileMenu = 0;
    constexpr int kOpenRecentItem = 3;   // New, Open..., Open Recent
    // The File menu, under the list once that opens over it.
    auto fileMenu = std::make_shared<juce::Component::SafePointer<juce::Component>>();
    auto road = inMenuBarMenu (program, kFileMenu, "File > \"Open Recent\", its list opened to the right",
                               [fileMenu] (juce::Component& menu) {
                                   *fileMenu = &menu;
                                   // Three presses down reach Open Recent from a menu with nothing
                                   // highlighted.
                                   moveInMenu (menu, kOpenRecentItem);
                                   hands::press (menu, juce::KeyPress (juce::KeyPress::rightKey));
                               });
    // Return comes without a press down, because a submenu opened with the right key starts with
    // its first item highlighted. The entry must therefore exist: the setups opened before decide
    // what this step opens.
    road.push_back ({ "its first entry, the setup opened last",
                      [fileMenu] {
                          auto* top = screen::topModal();
                          return top != nullptr && top != fileMenu->getComponent();
                      },
                      [] { hands::press (*screen::topModal(), juce::KeyPress (juce::KeyPress::returnKey)); } });
    return road;
}

std::vector<RoadStep> editLayoutThenCancel (ProgramFixture& program)
{
    auto* p = &program;
    constexpr int kSetupMenu = 2;
    // One press up in a freshly opened menu goes to its last item, so the count does not depend on
    // how many items come before it.
    auto road = menuBarItem (program, kSetupMenu, -1, "Setup > \"Edit Layout\", its last item");
    road.push_back ({ "Cancel on the layout page",
                      [p] { return layoutPage (*p) != nullptr && buttonReady (p->currentPage(), "Cancel"); },
                      [p] { clickButton (p->currentPage(), "Cancel"); } });
    road.push_back ({ "the monitor control panel again", [p] { return pageShown (*p, "MonitorController"); }, {} });
    return road;
}

// `look`, when given, is called twice: with the question box and "question", then with the main
// content and "page". Both calls come just before the click that leaves that view, so a test can
// inspect it while it is still shown.
std::vector<RoadStep> calibrateTheReferenceLevelFromGroupMenu (ProgramFixture& program, uint32_t monitorId,
                                                              std::function<void (juce::Component& shown, const char* what)> look)
{
    auto* p = &program;
    // The Group Preset menu's items counted by the down key, separators skipped: Add, Duplicate,
    // Edit, Calibrate, Delete, Tonal Balance Profiler, Standard Loudness SPL Calibration.
    constexpr int kLoudnessCalibrationItem = 7;
    auto road = menuBarItem (program, 1, kLoudnessCalibrationItem, "\"Standard Loudness SPL Calibration\"");
    road.push_back ({ "a click on the monitor's cell",
                      [p, monitorId] {
                          auto* cell = pageShown (*p, "RefCal") ? cellOf (*p->currentPage(), monitorId) : nullptr;
                          return cell != nullptr && cell->isShowing();
                      },
                      [p, monitorId] { hands::click (*cellOf (*p->currentPage(), monitorId)); } });
    // The click on the cell takes effect later. Waiting for the node to read "soloed" keeps the
    // calibration from being started before the monitor is chosen.
    road.push_back ({ "Start Calibration",
                      [p, monitorId] {
                          auto* cell = cellOf (*p->currentPage(), monitorId);
                          return cell != nullptr && cell->node()->state() == "soloed";
                      },
                      [p] { clickButton (p->currentPage(), "Start Calibration"); } });
    // This box is known by its Start button instead of a title, so any top box with such a button
    // enabled is answered.
    road.push_back ({ "\"Start\" to the question", [] { return buttonReady (screen::topModal(), "Start"); },
                      [look] {
                          if (look)
                              look (*screen::topModal(), "question");
                          clickButton (screen::topModal(), "Start");
                      } });
    // Its title; the enabled Confirm below tells a success from a failure.
    road.push_back ({ "the outcome box", [] { return buttonReady (screen::boxTitled ("Reference Level Calibration"), "OK"); },
                      [] { clickButton (screen::topModal(), "OK"); } });
    // Waits for an enabled Confirm with no box left open; after a failed calibration the road ends
    // here with a timeout.
    road.push_back ({ "Confirm", [p] { return pageShown (*p, "RefCal") && buttonReady (p->currentPage(), "Confirm"); },
                      [p, look] {
                          if (look)
                              look (*p->mainContent(), "page");
                          clickButton (p->currentPage(), "Confirm");
                      } });
    road.push_back ({ "back on the monitor control panel", [p] { return pageShown (*p, "MonitorController"); }, {} });
    return road;
}

// Needs no fixture, since the boxes are found by their titles. The road must be entered with the
// store already requested.
std::vector<RoadStep> answerYesToTheStoreQuestions()
{
    std::vector<RoadStep> road;
    road.push_back ({ "\"Yes\" to the store's first question",
                      [] {
                          return buttonReady (screen::boxTitled ("Low Startup Level"), "Yes")
                                 || buttonReady (screen::boxTitled ("Store Acoustic Settings"), "Yes");
                      },
                      [] { clickButton (screen::topModal(), "Yes"); } });
    // Two ways lead here. If Low Startup Level came first, Store Acoustic Settings is open now and
    // gets its Yes. If the first step already answered that one, the box titled "Store Group
    // Settings to the Monitors" makes this step ready, and the click finds no box and does
    // nothing.
    road.push_back ({ "\"Yes\" to \"Store Acoustic Settings\" unless already answered",
                      [] {
                          return buttonReady (screen::boxTitled ("Store Acoustic Settings"), "Yes")
                                 || screen::boxTitled ("Store Group Settings to the Monitors") != nullptr;
                      },
                      [] { clickButton (screen::boxTitled ("Store Acoustic Settings"), "Yes"); } });
    return road;
}

std::vector<RoadStep> calibrateInTheCloudFromGroupMenu (ProgramFixture& program)
{
    auto* p = &program;
    constexpr int kGroupPresetMenu = 1;
    constexpr int kCalibrateItem = 4;   // Add, Duplicate, Edit, Calibrate
    auto road = menuBarItem (program, kGroupPresetMenu, kCalibrateItem, "Group Preset > \"Calibrate\"");
    road.push_back ({ "the calibration page with \"Cloud FitOra 2\", then Start Calibration",
                      [p] {
                          auto* page = dynamic_cast<CalibrateComponent*> (p->currentPage());
                          return pageShown (*p, "FitOra") && page != nullptr && buttonReady (page, "Start Calibration");
                      },
                      [p] {
                          auto* page = dynamic_cast<CalibrateComponent*> (p->currentPage());
                          // A mismatch is recorded as a test failure, yet the walk goes on with
                          // whatever method the page shows.
                          EXPECT_EQ (page->methodCombo.getText(), "Cloud FitOra 2") << "the method a new group starts with";
                          clickButton (page, "Start Calibration");
                      } });
    // One step for two possible openings, because whether the login question comes is not known
    // when the road is built. If it is open it is answered, and Measure is left to the following
    // step; otherwise Measure is clicked here.
    road.push_back ({ "the set-up dialog (Yes to \"Not logged in to the MyHovrin\" when asked), then Measure",
                      [] {
                          if (buttonReady (screen::boxTitled ("Not logged in to the MyHovrin"), "Yes"))
                              return true;
                          auto* dialog = setUpDialog();
                          return dialog != nullptr && dialog->measureButton.isShowing() && dialog->measureButton.isEnabled();
                      },
                      [] {
                          if (auto* box = screen::boxTitled ("Not logged in to the MyHovrin"))
                          {
                              clickButton (box, "Yes");
                              return;
                          }
                          hands::click (setUpDialog()->measureButton);
                      } });
    road.push_back ({ "Measure in the set-up dialog when the question came first",
                      [] {
                          auto* dialog = setUpDialog();
                          return dialog == nullptr || (dialog->measureButton.isShowing() && dialog->measureButton.isEnabled());
                      },
                      [] {
                          if (auto* dialog = setUpDialog())
                              hands::click (dialog->measureButton);
                      } });
    // The measurement and the cloud job both fall within this single wait, so the step limit must
    // allow for them together.
    road.push_back ({ "\"Save\" to \"Calibration Completed\" once the measurement and the cloud job ended",
                      [] { return buttonReady (screen::boxTitled ("Calibration Completed"), "Save"); },
                      [] { clickButton (screen::boxTitled ("Calibration Completed"), "Save"); } });
    road.push_back ({ "Confirm FitOra", [p] { return pageShown (*p, "FitOra") && buttonReady (p->currentPage(), "Confirm FitOra"); },
                      [p] { clickButton (p->currentPage(), "Confirm FitOra"); } });
    appendSteps (road, skipSyncoraToThePanel (*p));
    return road;
}

// No step changes the chooser's folder, so it must open on the one that holds `fileName`;
// otherwise the file is never listed and the road times out there. Files are compared by name
// alone, without their path.
std::vector<RoadStep> openSetupFromFileMenu (ProgramFixture& program, const juce::String& fileName)
{
    auto* p = &program;
    const juce::String title = "TAV - Open the RUX File...";
    std::vector<RoadStep> road;
    road.push_back ({ "open the File menu", [p] { return p->currentPage() != nullptr && screen::topModal() == nullptr; },
                      [p] {
                          auto* bar = screen::find<juce::MenuBarComponent> (*p->mainContent());
                          if (bar == nullptr)
                              { ADD_FAILURE() << "no menu bar"; return; }
                          hands::clickAt (*bar, { 12, bar->getHeight() / 2 });   // "File", the first menu
                      } });
    road.push_back ({ "Open... (the second item: New, Open...)", [] { return screen::topModal() != nullptr; },
                      [] {
                          auto* menu = screen::topModal();
                          hands::press (*menu, juce::KeyPress (juce::KeyPress::downKey));
                          hands::press (*menu, juce::KeyPress (juce::KeyPress::downKey));
                          hands::press (*menu, juce::KeyPress (juce::KeyPress::returnKey));
                      } });
    road.push_back ({ "pick " + fileName + " from the chooser's list",
                      [title, fileName] {
                          auto* chooser = chooserTitled (title);
                          return chooser != nullptr && listedRow (*chooser, fileName).has_value();
                      },
                      [title, fileName] {
                          auto* chooser = chooserTitled (title);
                          auto* list = screen::find<juce::FileListComponent> (*chooser);
                          if (list == nullptr)
                              { ADD_FAILURE() << "the chooser shows no file list"; return; }
                          // The condition returned just yes or no, so the row number is worked out
                          // again here, from the list as it is now.
                          const auto row = listedRow (*chooser, fileName);
                          if (! row.has_value())
                              { ADD_FAILURE() << fileName << " left the chooser's list"; return; }
                          hands::clickAt (*list, list->getRowPosition (*row, true).getCentre());
                      } });
    // The click on the row has worked once the browser reports the file as highlighted. Until then
    // Open could act on another file, so an enabled button alone is not enough.
    road.push_back ({ "Open in the chooser",
                      [title, fileName] {
                          auto* chooser = chooserTitled (title);
                          auto* browser = chooser != nullptr ? screen::find<juce::FileBrowserComponent> (*chooser) : nullptr;
                          return browser != nullptr && browser->getHighlightedFile().getFileName() == fileName
                                 && buttonReady (chooser, "Open");
                      },
                      [title] { clickButton (chooserTitled (title), "Open"); } });
    // Loading the setup falls within this wait. The panel counts as shown when the chooser and any
    // other box have closed.
    road.push_back ({ "the monitor control panel of the opened setup", [p] { return pageShown (*p, "MonitorController"); }, {} });
    return road;
}
} // namespace apptest
