// What the Setup menu's items do: the system options stored in the setup.

#include "MainMenus.h"

#include "MainComponent.h"
#include "adapter/Adapter.h"
#include "core/MainController.h"
#include "core/NodeListLock.h"
#include "core/SetupModel.h"
#include "devices/DeviceRecord.h"
#include "knob/hovPowerMateUSB.h"
#include "ui/common/Makers.h"
#include "ui/common/Prompts.h"
#include "ui/common/SetupNotSaved.h"
#include "ui/common/ShellHost.h"
#include "ui/panel/MonitorControllerComponent.h"

#include <mutex>

namespace
{
using Lock = std::lock_guard<NodeListLock>;

constexpr int kZpsDelayMinutes[] { -1, 2, 10, 30, 60, 120, 180, 240 };   // items 21 to 28

void showInfo (const juce::String& text)
{
    uicommon::prompts().showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, TRANS ("Info"), text);
}

juce::String levelText (float level)
{
    return devicerecord::formatDecimal (level);
}
} // namespace

void MainMenus::runSetupItem (int itemId)
{
    if (itemId >= setupZpsNeverSleep && itemId < setupZpsNeverSleep + (int) std::size (kZpsDelayMinutes))
    {
        setZpsDelay (kZpsDelayMinutes[itemId - setupZpsNeverSleep]);
        return;
    }
    if (itemId >= setupZpsHigh && itemId <= setupZpsHigh + 2)
    {
        setZpsSensitivity (itemId - setupZpsHigh);
        return;
    }

    switch (itemId)
    {
        case setupZpsWithTav:
            changeSetupOption ("SignalDetectionEnabled",
                               [] (SetupModel& setup) { setup.signalDetectionEnabled = ! setup.signalDetectionEnabled; });
            controller.armSignalDetection();
            break;
        case setupAutomaticPowerUp:
            changeSetup ([] (SetupModel& setup) { setup.automaticPowerUp = ! setup.automaticPowerUp; });
            writeSetupOption ("AutomaticPowerUp");
            break;
        case setupAutomaticShutDown:
            changeSetup ([] (SetupModel& setup) { setup.automaticShutDown = ! setup.automaticShutDown; });
            writeSetupOption ("AutomaticShutDown");
            break;
        case setupShutDownGroupOff:
            changeSetup ([] (SetupModel& setup) { setup.shutDownGroupOffDevices = ! setup.shutDownGroupOffDevices; });
            writeSetupOption ("ShutDownGroupOffDevices");
            break;
        case setupUsbController:
        {
            // The reader switched off goes only after changeSetup let go of the lock: its
            // thread is joined.
            std::unique_ptr<hovPowerMateUSB> switchedOff;
            changeSetup ([&switchedOff] (SetupModel& setup) { switchedOff = setup.setPowerMateEnabled (! setup.isPowerMateEnabled()); });
            writeSetupOption ("PowerMateKnopEnabled");
            switchedOff.reset();
            break;
        }
        case setupRfRemote:
            changeSetup ([] (SetupModel& setup) { setup.rfRemoteEnabled = ! setup.rfRemoteEnabled; });
            writeSetupOption ("RFRemoteEnabled");
            break;
        case setupStartupLevelEnabled:
            changeSetupOption ("StartupLevelEnabled", [] (SetupModel& setup) { setup.startupLevelEnabled = ! setup.startupLevelEnabled; });
            break;
        case setupStartupLevelToCurrent:
            setStartupLevelToCurrent();
            break;
        case setupMaxLevelToCurrent:
            setMaxLevelToCurrent();
            break;
        case setupMaxLevelRemove:
            removeMaxLevel();
            break;
        case setupLedOn:
        case setupLedOff:
            changeSetupOption ("LEDOFF", [itemId] (SetupModel& setup) { setup.setLedStateAll (itemId == setupLedOff ? 1 : 0); });
            break;
        case setupEditLayout:
        {
            // The page's Cancel, and a quit on it, read the setup back from its file: what was
            // set before the page opened is written first, as Add and Edit do.
            closeToolWindows();
            writeSetup();
            uicommon::MakerArguments editMode;
            editMode.editMode = true;
            showPage (uicommon::makePage (uicommon::PageKind::layout, controller, editMode));
            break;
        }
        default:
            break;
    }
}

void MainMenus::changeSetup (const std::function<void (SetupModel&)>& change)
{
    const Lock lock (controller.nodeListMutex);
    if (SetupModel* setup = controller.getSetupModel())
        change (*setup);
}

void MainMenus::changeSetupOption (const char* documentKey, const std::function<void (SetupModel&)>& change)
{
    changeSetup (change);
    // Not written here; but a page whose Cancel (or a quit on it) reads the setup back from its
    // file would drop it without a word. So the option alone goes into that file, and the
    // page's own work stays out of it until confirmed.
    if (pageReadsTheSetupFileBack())
        writeSetupValueAlone (documentKey);
}

void MainMenus::writeSetupOption (const char* documentKey)
{
    // The whole setup would put a page's unconfirmed work into the file its Cancel (or a quit
    // on it) reads back, and that Cancel would then keep it. A new setup has no file yet: the
    // option goes in with its first save, as everything else of it does.
    if (pageReadsTheSetupFileBack())
        writeSetupValueAlone (documentKey);
    else
        writeSetupWithPath();
}

bool MainMenus::pageReadsTheSetupFileBack() const
{
    return uicommon::shownPageTakesSetupBack() && controller.isSetupOpen() && controller.getCurrentSetupPath().isNotEmpty();
}

void MainMenus::writeSetupValueAlone (const char* documentKey)
{
    if (! controller.writeSetupValues ({ documentKey }))
        uicommon::showSetupNotSavedBox();
}

void MainMenus::setZpsDelay (int minutes)
{
    changeSetupOption ("ZPSDelay", [minutes] (SetupModel& setup) { setup.setZpsDelay ((float) minutes); });
    controller.resetSignalDetection();
    controller.armSignalDetection();
}

void MainMenus::setZpsSensitivity (int sensitivity)
{
    changeSetupOption ("ZPSSensitivity", [sensitivity] (SetupModel& setup) { setup.setZpsSensitivity ((float) sensitivity); });
    controller.resetSignalDetection();
    controller.armSignalDetection();
}

void MainMenus::setStartupLevelToCurrent()
{
    const float level = currentLevel();
    float maxLevel = 0.0f;
    bool stored = false;
    {
        const Lock lock (controller.nodeListMutex);
        if (SetupModel* setup = controller.getSetupModel())
        {
            maxLevel = setup->getMaxLevelLimit();
            if (level <= maxLevel)
            {
                setup->startupLevel = level;
                stored = true;
            }
        }
    }
    if (! stored)
    {
        showInfo (TRANS ("Startup Level cannot be above the Max Level Restriction: ") + levelText (maxLevel) + " dB.");
        return;
    }
    if (Adapter* adapter = controller.getAdapter())
        (void) adapter->setStartLevel (level);
    writeSetupOption ("StartupLevel");
    if (auto* page = monitorPage())
        page->updateVolumeRange();
    showInfo (TRANS ("Startup Level is set to ") + levelText (level) + " dB.");
}

void MainMenus::setMaxLevelToCurrent()
{
    float level = currentLevel();
    float startupLevel = 0.0f;
    bool stored = false;
    {
        const Lock lock (controller.nodeListMutex);
        if (SetupModel* setup = controller.getSetupModel())
        {
            startupLevel = setup->startupLevel;
            if (level >= startupLevel)
            {
                setup->setMaxLevelLimit (level);
                stored = true;
                level = setup->getMaxLevelLimit();   // the restriction's own range may have moved it
            }
        }
    }
    if (! stored)
    {
        showInfo (TRANS ("Max level restriction cannot be below the Startup Level: ") + levelText (startupLevel) + " dB.");
        return;
    }
    if (Adapter* adapter = controller.getAdapter())
        (void) adapter->setMaxLevel (level);
    if (auto* page = monitorPage())
    {
        page->showLevelRestrictionLabel (true);
        page->updateVolumeRange();
    }
    writeSetupOption ("Volume_Max_Limit");
    showInfo (TRANS ("Max level restriction is set to ") + levelText (level) + " dB.");
}

void MainMenus::removeMaxLevel()
{
    changeSetup ([] (SetupModel& setup) { setup.setMaxLevelLimit (0.0f); });
    if (Adapter* adapter = controller.getAdapter())
        (void) adapter->setMaxLevel (0.0f);
    if (auto* page = monitorPage())
    {
        page->showLevelRestrictionLabel (false);
        page->updateVolumeRange();
    }
    writeSetupOption ("Volume_Max_Limit");
    showInfo (TRANS ("Max level restriction is removed."));
}
