// What the Group Preset menu's items do.

#include "MainMenus.h"

#include "MainComponent.h"
#include "adapter/Adapter.h"
#include "core/GroupRecord.h"
#include "core/MainController.h"
#include "core/NodeListLock.h"
#include "core/OpenedGroup.h"
#include "core/SetupModel.h"
#include "devices/FilterBand.h"
#include "ui/calibration/RefCalComponent.h"
#include "ui/calibration/RiVozComponent.h"
#include "ui/common/GroupNoLongerActive.h"
#include "ui/common/Makers.h"
#include "ui/common/Prompts.h"
#include "ui/layout/GroupPresetInfo.h"
#include "ui/panel/MonitorControllerComponent.h"
#include "ui/panel/ProfilerComponent.h"
#include "ui/panel/StoreSettingsComponent.h"

#include <mutex>

namespace
{
using Lock = std::lock_guard<NodeListLock>;

// The count at which refuseMoreGroups stops Add and Duplicate.
constexpr int kMostGroups = 15;
} // namespace

// Items that replace the page or change the groups mostly close the tool windows and write the
// setup around that step. Where the write stands relative to the change decides what the file
// holds.
void MainMenus::runGroupPresetItem (int itemId)
{
    switch (itemId)
    {
        case groupAdd:
            if (refuseMoreGroups())
                break;
            closeToolWindows();
            writeSetup();
            {
                // The lock covers only the change to the model and is released before the page is
                // built. The setup was written just before, so the file still holds the groups
                // without the new one.
                const Lock lock (controller.nodeListMutex);
                if (SetupModel* setup = controller.getSetupModel())
                    setup->addGroup();
            }
            showGroupPage();
            setAllNormal();
            break;
        case groupDuplicate:
            if (refuseMoreGroups())
                break;
            closeToolWindows();
            // Here the change comes before the write, so the duplicate is already in the file when
            // the new monitor page loads it.
            controller.duplicateCurrentGroup();
            writeSetup();
            if (auto* page = showNewMonitorPage())
                page->reloadCurrentGroup();
            break;
        case groupEdit:
            closeToolWindows();
            writeSetup();
            showGroupPage();
            setAllNormal();
            break;
        case groupCalibrate:
            closeToolWindows();
            writeSetup();
            showPage (uicommon::makePage (uicommon::PageKind::calibration, controller));
            setAllNormal();
            break;
        case groupDelete:
            deleteGroup();
            break;
        case groupProfiler:
            openProfiler();
            break;
        case groupLoudnessCalibration:
            showPage (std::make_unique<RefCalComponent> (controller));
            break;
        case groupWooferCalibration:
            closeToolWindows();
            writeSetup();
            showPage (std::make_unique<RiVozComponent> (controller));
            setAllNormal();
            break;
        case groupSetPreset1:
            setPresetToCurrentLevel (1);
            break;
        case groupSetPreset2:
            setPresetToCurrentLevel (2);
            break;
        case groupStore:
            closeToolWindows();
            main.openInToolWindow (new StoreSettingsComponent (controller), TRANS ("Store Group Settings to the Monitors"), 0,
                                   800, 600);
            break;
        case groupSummary:
            (void) main.showDialog (new GroupPresetInfo (controller), TRANS ("Group Preset Summary"), 600, 700);
            break;
        default:
            break;
    }
}

// Called before anything else is done, so a refusal leaves the tool windows, the file and the page
// as they were. Without a setup the count stays 0 and nothing is refused.
bool MainMenus::refuseMoreGroups()
{
    int groups = 0;
    {
        const Lock lock (controller.nodeListMutex);
        if (const SetupModel* setup = controller.getSetupModel())
            groups = setup->groupCount();
    }
    // With 14 groups one more may be added, making 15; with 15 the box is shown.
    if (groups < kMostGroups)
        return false;
    uicommon::prompts().showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, "Info", TRANS ("No more group presets allowed."));
    return true;
}

void MainMenus::deleteGroup()
{
    // The group the user chose to delete: another one may be made active while the question is
    // open (a controller key, MIDI), and that one is not deleted in its place.
    const OpenedGroup chosen (controller);
    const juce::String title = TRANS ("Notification");
    // The list lock is not held while the question is open, so other threads are not kept waiting
    // for the user's answer.
    const bool confirmed = uicommon::prompts().askQuestion (
        juce::MessageBoxIconType::QuestionIcon, title,
        TRANS ("The current group will be deleted, are you sure you want to proceed?"), TRANS ("Yes"), TRANS ("No"));
    // The tool windows close on either answer; only what follows depends on a yes.
    closeToolWindows();
    if (! confirmed)
        return;

    // Counted after the answer, because the number of groups may have changed while the question
    // was open.
    int groups = 0;
    {
        const Lock lock (controller.nodeListMutex);
        if (const SetupModel* setup = controller.getSetupModel())
            groups = setup->groupCount();
    }
    // A missing setup leaves the count at 0 and ends here too, so the deletion below is reached
    // only with two or more groups counted.
    if (groups <= 1)
    {
        uicommon::prompts().showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, TRANS ("Info"),
                                                 TRANS ("The last group cannot be deleted, there must be at least one group."));
        return;
    }
    // Carries the outcome out of the locked block, so that the box, the file write and the page
    // change all happen after the lock is released.
    bool deleted = false;
    {
        // Checked and deleted in one hold of the lock: no switch comes in between.
        const Lock lock (controller.nodeListMutex);
        // deleteCurrentGroup takes no group and acts on whichever is current, so the chosen one
        // has to be confirmed as active first.
        if (chosen.isActive())
        {
            controller.deleteCurrentGroup();
            deleted = true;
        }
    }
    if (! deleted)
    {
        uicommon::tellGroupNoLongerActive (chosen, title, "it was not deleted.");
        return;
    }
    // Reached only after a real deletion. The file is written first, then the adapter, if there is
    // one, pushes the group settings, and the new page loads the group that is now current.
    writeSetup();
    if (Adapter* adapter = controller.getAdapter())
        (void) adapter->pushGroupSettings();
    if (auto* page = showNewMonitorPage())
        page->reloadCurrentGroup();
}

void MainMenus::openProfiler()
{
    // A profiler backs up the group's members as it is made: an open one is only brought forward.
    if (! uicommon::bringToolWindowToFront ("ProfilerComponent"))
        main.openInToolWindow (new ProfilerComponent (controller), TRANS ("Tonal Balance Profiler"), 0, 800, 600);

    // The profiler now sets the first shelves: a profile chosen before may still sit in the
    // second high shelf.
    bool shelvesUntouched = false;
    {
        // The values are read under the lock and judged into a flag, so the warning box opens
        // without holding it.
        const Lock lock (controller.nodeListMutex);
        if (const GroupRecord* group = controller.getActiveGroup())
        {
            FilterBand low, high;
            group->shelves (low, high);
            // A room profile is set, yet both first shelves are flat, so the profile's effect may
            // lie elsewhere. Profile 2 with gains 0.0 and 0.0 brings the warning; with a low gain
            // of -1.5 it does not.
            shelvesUntouched = group->getRoomProfile() > 0 && low.gain == 0.0 && high.gain == 0.0;
        }
    }
    if (shelvesUntouched)
        uicommon::prompts().showMessageBoxAsync (
            juce::MessageBoxIconType::WarningIcon, TRANS ("Tonal Balance Profiler Version Warning"),
            TRANS ("Tonal Balance Profiler functionality updated, it now uses LF Shelf1 and HF Shelf1 filters. Please check "
                   "from acoustic editors if HF Shelf2 was previously set and clear that if needed. Click Cancel to prevent "
                   "any changes."));
}

// `which` is 1 or 2, as the two menu items pass it. Both presets are stored in the setup, but only
// the first is also handed to the adapter.
void MainMenus::setPresetToCurrentLevel (int which)
{
    // Read once, so the setup and the adapter receive the same value even if the level moves
    // meanwhile.
    const float level = currentLevel();
    {
        const Lock lock (controller.nodeListMutex);
        if (SetupModel* setup = controller.getSetupModel())
            setup->setPresetLevel (which, level);
    }
    writeSetup();
    if (which == 1)
        if (Adapter* adapter = controller.getAdapter())
        {
            // The current settings are fetched, one field is changed and the whole is set again,
            // so the other volume settings keep their values.
            Z120VolumeSettings settings = adapter->volumeSettings();
            settings.presetLevel = level;
            adapter->setVolume (settings, false);
        }
    // The pointer is null while another page is shown; there is then no monitor page to refresh.
    if (auto* page = monitorPage())
        page->updateFromSystemState();
}
