// What the File and Help menus' items do.

#include "MainMenus.h"

#include "AppGlobals.h"
#include "BinaryData.h"
#include "MainComponent.h"
#include "TAVAbout.h"
#include "core/MainController.h"
#include "platform/AtomicFile.h"
#include "platform/DefaultProgram.h"
#include "ui/common/DialogUtilities.h"
#include "ui/common/Makers.h"
#include "ui/common/Prompts.h"
#include "ui/common/SetupNotSaved.h"
#include "ui/common/SetupSaveAs.h"

namespace
{
constexpr const char* kSetupPattern = "*.rux";

// The maker's pages that Help opens. Not chosen yet: an item whose address is empty is shown
// disabled.
constexpr const char* kVideoSeriesAddress = "";
constexpr const char* kOnlineAddresses[] { "", "", "", "", "", "" };   // website, video channel, social media
constexpr int kOnlineCount = (int) std::size (kOnlineAddresses);
} // namespace

juce::String MainMenus::helpAddress (int itemId)
{
    if (itemId == helpVideos)
        return kVideoSeriesAddress;
    if (itemId >= helpWebsite && itemId < helpWebsite + kOnlineCount)
        return kOnlineAddresses[itemId - helpWebsite];
    return {};
}

bool MainMenus::runFileItem (int itemId)
{
    if (itemId >= fileFirstRecent && itemId < fileFirstRecent + 10)
    {
        closeToolWindows();
        writeSetupWithPath();
        juce::String path;
        if (controller.getRecentFile (itemId % fileFirstRecent, path))
            openSetup (path);
        else
            showNewMonitorPage();
        return true;
    }

    switch (itemId)
    {
        case fileNew:
        {
            closeToolWindows();
            writeSetupWithPath();
            (void) controller.enterLayoutMode();
            controller.newSetup();
            uicommon::MakerArguments wizardMode;
            wizardMode.editMode = false;
            showPage (uicommon::makePage (uicommon::PageKind::layout, controller, wizardMode));
            break;
        }
        case fileOpen:
        {
            closeToolWindows();
            const juce::File chosen = uicommon::prompts().chooseFileToOpen (
                TRANS ("TAV - Open the RUX File..."), juce::File (controller.getSetupFilesFolder()), kSetupPattern);
            if (chosen != juce::File())
            {
                writeSetupWithPath();
                openSetup (chosen.getFullPathName());
            }
            break;
        }
        case fileSave:
            closeToolWindows();
            (void) writeSetup();
            break;
        case fileSaveAs:
            return saveSetupAs();
        case fileOpenFromCloud:
            openFromCloud();
            break;
        case fileSaveToCloud:
            saveToCloud();
            break;
        case fileImport:
        {
            closeToolWindows();
            const juce::File chosen = uicommon::prompts().chooseFileToOpen (
                TRANS ("TAV - Import Setup..."), juce::File (controller.getLegacySetupFolder()), kSetupPattern);
            if (chosen != juce::File() && controller.importSetup (chosen.getFullPathName()))
                showNewMonitorPage();
            break;
        }
        case fileExit:
            if (requestQuit)
                requestQuit();
            break;
        default:
            break;
    }
    return true;
}

void MainMenus::openSetup (const juce::String& path)
{
    // A setup that cannot be read reports itself; the monitor page shows whichever setup is open.
    (void) controller.ReadSetup (path);
    showNewMonitorPage();
}

bool MainMenus::saveSetupAs()
{
    closeToolWindows();
    const juce::File chosen = uicommon::chooseSetupFileToSave (controller.getSetupFilesFolder());
    if (chosen != juce::File())
    {
        if (! isValidFileName (chosen.getFileNameWithoutExtension()))
        {
            uicommon::showRefusedSetupNameBox();
            return false;
        }
        // A failed save keeps the page, as a refused name does.
        if (! controller.WriteSetup (chosen.getFullPathName(), true))
        {
            uicommon::showSetupNotSavedBox();
            return false;
        }
    }
    showNewMonitorPage();
    return true;
}

void MainMenus::openFromCloud()
{
    closeToolWindows();
    writeSetupWithPath();
    if (! controller.loggedIn.load())
        showCloudLogin();
    // Logged in, the setups kept in the cloud are listed once the cloud services exist.
}

void MainMenus::saveToCloud()
{
    closeToolWindows();
    if (! controller.loggedIn.load())
    {
        uicommon::prompts().showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, TRANS ("Action Required"),
                                                 TRANS ("Please log in to the Hovrin Cloud and try again!"));
        showCloudLogin();
    }
    // Logged in, the setup is uploaded once the cloud services exist.
}

void MainMenus::runHelpItem (int itemId)
{
    if (itemId == helpVideos || (itemId >= helpWebsite && itemId < helpWebsite + kOnlineCount))
    {
        if (const juce::String address = helpAddress (itemId); address.isNotEmpty())
            (void) platform::openWithDefaultProgram (address);
        return;
    }
    switch (itemId)
    {
        case helpManual:
            openManual();
            break;
        case helpExport:
            exportToDesktop();
            break;
        case helpAbout:
            (void) main.showDialog (new TAVAbout (controller), TRANS ("About TAV"), 484, 438);
            break;
        default:
            break;
    }
}

void MainMenus::openManual()
{
    const juce::File manual =
        juce::File (controller.getAppDataFolder()).getChildFile ("TAV Manual (" + juce::String (kAppVersion) + ").pdf");
    if (! manual.existsAsFile())
    {
        // Whole or not at all: a cut file would pass for the manual from then on.
        (void) platform::writeFileAtomically (manual, [] (juce::OutputStream& out) {
            return out.write (BinaryData::TAVManual_pdf, (size_t) BinaryData::TAVManual_pdfSize);
        });
    }
    if (manual.existsAsFile())
        (void) platform::openWithDefaultProgram (manual.getFullPathName());
    else
        uicommon::prompts().showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, TRANS ("Error"),
                                                 manual.getFullPathName() + TRANS (" cannot be found!"));
}

void MainMenus::exportToDesktop()
{
    const juce::String title = TRANS ("Export Setup to Desktop");
    if (controller.exportSetupZip ("ExportToDesktop"))
        uicommon::prompts().showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, title,
                                                 TRANS ("Setup has been exported to the desktop."));
    else
        uicommon::prompts().showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title,
                                                 TRANS ("Failed to export the setup to the desktop."));
}
