#pragma once

#include "ProgramFixture.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CreateLayoutComponent;
class HexDeviceComponent;

namespace apptest
{
// One step of a road: it waits until `ready` answers true, then acts as the user would. An
// action may open a modal box or chooser and so return only when that closes; the steps after
// it run meanwhile, inside the box's own loop.
struct RoadStep
{
    juce::String what;
    std::function<bool()> ready;
    std::function<void()> act;
    // What the step saw when it never became ready, beyond the boxes open then; optional.
    std::function<juce::String()> seen {};
};

// Walks the steps in order on the message thread. True when every step ran; else false with
// the step that never became ready (what it saw, and the boxes open then) in `failure`.
[[nodiscard]] bool walkRoad (std::vector<RoadStep> steps, juce::String& failure, int stepLimitMs = 20000);

// The button labelled `text` shows inside `root` and takes clicks (a chooser enables its Save
// once the typed name arrived).
[[nodiscard]] bool buttonReady (juce::Component* root, const juce::String& text);
// Clicks it; a test failure when it does not show (nothing when `root` is null).
void clickButton (juce::Component* root, const juce::String& text);

// Puts `more` at the end of `road`: a later road goes on where another ends.
void appendSteps (std::vector<RoadStep>& road, std::vector<RoadStep> more);

// The main window shows the page of component ID `id`, with no box over it.
bool pageShown (ProgramFixture& program, const char* id);

// The first road of a new user on the five devices of the studio: from the layout page every
// device dragged from UnPlaced onto the grid one by one, Confirm Layout, the group named,
// Confirm Group, Yes to "Confirm Z120A Settings", the setup named in the save chooser, Skip
// FitOra (and Skip Syncora when that page follows), up to the monitor control panel.
struct FirstRoad
{
    int devices = 5;   // the reference controller and the four loudspeakers
    // False for a studio behind the USB adapter: nothing asks to confirm the reference
    // controller's settings.
    bool referenceController = true;
    juce::String groupName = "Road Group";
    juce::String setupName = "RoadSetup";
    // Where the device UnPlaced shows goes; empty: the centre cell first, then the free cells
    // ring by ring.
    std::function<HexDeviceComponent* (CreateLayoutComponent& page)> targetCell;

    // The steps from the program's first page to the monitor control panel, for walkRoad; later
    // roads append theirs.
    std::vector<RoadStep> steps (ProgramFixture& program) const;
};

// On the calibration page: `holdTheCheck` holds the cloud's answer to the reachability check,
// Start Calibration shows its "Start Calibration" progress window, and Cancel closes it, leaving
// the calibration page with nothing launched over it.
std::vector<RoadStep> cancelStartCalibrationWhileTheCloudIsAsked (ProgramFixture& program, std::function<void()> holdTheCheck);

// On the calibration page: "Local Fitora" picked from the method list, Start Calibration, Yes to "Not logged in
// to the MyHovrin", then, once the set-up dialog shows, `atTheDialog` before its Cancel.
std::vector<RoadStep> startLocalCalibrationUpToTheSetUpDialog (ProgramFixture& program, std::function<void()> atTheDialog);

// On the calibration page: "Local Fitora" started as above, Measure in the set-up dialog, the
// takes and the optimisation on the studio's room, and "Save" to "Calibration Completed", up to
// the page reading "Confirm FitOra".
std::vector<RoadStep> calibrateLocallyUpToConfirmFitOra (ProgramFixture& program);

// File > Open, the setup picked from the chooser's list by its file name, Open.
std::vector<RoadStep> openSetupFromFileMenu (ProgramFixture& program, const juce::String& fileName);
// File > Open Recent, its first entry (the setup opened or saved last) taken.
std::vector<RoadStep> openRecentFromFileMenu (ProgramFixture& program);

// With no box open: the menu bar's menu `menuIndex` (File 0, Group Preset 1, Setup 2, Settings 3,
// Services 4, Help 5) opened, and the item `presses` key presses down into it taken (separators
// are passed over); negative `presses` count up from its last item (-1: the last).
std::vector<RoadStep> menuBarItem (ProgramFixture& program, int menuIndex, int presses, const juce::String& item);
// The same down submenus: `presses` front counts in the menu as above, the item reached opened to
// the right; each next count goes down from the first item of the submenu it opened (highlighted
// as it opens); the last item reached is taken.
std::vector<RoadStep> menuBarItemInSubmenus (ProgramFixture& program, int menuIndex, std::vector<int> presses,
                                             const juce::String& item);
// True once the program is in front; a program the display left behind another window (slow to
// hand the focus back after a box closed) is clicked to the front, as the user would.
[[nodiscard]] bool programInFront (ProgramFixture& program);
// For the step after a menu of the menu bar was opened: true once a menu shows; a menu the
// display closed at once (the focus coming back late) is opened again.
[[nodiscard]] bool menuShownOrOpenedAgain (ProgramFixture& program, int menuIndex);

// On the monitor control panel: Setup > "Edit Layout", then Cancel on the layout page, back to a
// new monitor control panel.
std::vector<RoadStep> editLayoutThenCancel (ProgramFixture& program);

// On the monitor control panel: Group Preset > "Standard Loudness SPL Calibration", a click on
// the monitor's cell (soloed), Start Calibration, "Start"; the room's microphone hears the monitor
// as the volume steps, OK to the outcome box, and Confirm, enabled by a success, writes the setup,
// back to the panel. `look` (when given) sees the question ("question") and the page before
// Confirm ("page").
std::vector<RoadStep> calibrateTheReferenceLevelFromGroupMenu (
    ProgramFixture& program, uint32_t monitorId, std::function<void (juce::Component& shown, const char* what)> look = {});

// After Store in the store dialog: "Yes" to its questions ("Low Startup Level" first when the
// setup's start-up level asks it), up to the store's progress window.
std::vector<RoadStep> answerYesToTheStoreQuestions();

// On the monitor control panel: Group Preset > "Calibrate", "Cloud FitOra 2" as the method,
// Start Calibration (Yes to "Not logged in to the MyHovrin" when asked), Measure in the set-up
// dialog, the measurement and the cloud job on their own windows, "Save" to "Calibration
// Completed", Confirm FitOra (and Skip Syncora when that page follows), up to the panel.
std::vector<RoadStep> calibrateInTheCloudFromGroupMenu (ProgramFixture& program);
} // namespace apptest
