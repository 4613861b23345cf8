// What the File and Help menus' items do.

#include "MainMenus.h"

#include "AppGlobals.h"
#include "BinaryData.h"
#include "MainComponent.h"
#include "TAVAbout.h"
#include "cloud/FreshenAccessToken.h"
#include "cloud/Utils.h"
#include "core/CloudRequest.h"
#include "core/MainController.h"
#include "platform/AtomicFile.h"
#include "platform/DefaultProgram.h"
#include "ui/common/DialogUtilities.h"
#include "ui/common/Makers.h"
#include "ui/cloud/CloudOpen.h"
#include "ui/cloud/CloudSaveThread.h"
#include "ui/cloud/CloudUserSpace.h"
#include "ui/common/Prompts.h"
#include "ui/common/RunWithProgress.h"
#include "ui/common/SetupNotSaved.h"
#include "ui/common/SetupSaveAs.h"

namespace
{
// Both file choosers in runFileItem, the one for opening and the one for importing, filter on this
// pattern.
constexpr const char* kSetupPattern = "*.rux";

// The maker's pages that Help opens. Not chosen yet: an item whose address is empty is shown
// disabled.
constexpr const char* kVideoSeriesAddress = "";
// Entry n belongs to the Help item with the id helpWebsite + n, so the order here has to follow
// the order of the ids: id 12 reads entry 2.
constexpr const char* kOnlineAddresses[] { "", "", "", "", "", "" };   // website, video channel, social media
// Taken from the array itself, so the range checks in helpAddress and runHelpItem follow its
// length: six entries cover the ids 10 to 15.
constexpr int kOnlineCount = (int) std::size (kOnlineAddresses);
} // namespace

// An id that has no address gives an empty string, which runHelpItem takes as nothing to open.
juce::String MainMenus::helpAddress (int itemId)
{
    if (itemId == helpVideos)
        return kVideoSeriesAddress;
    // The upper bound keeps the index inside the array: id 10 reads entry 0, id 15 reads entry 5,
    // and id 16 falls through to the empty result.
    if (itemId >= helpWebsite && itemId < helpWebsite + kOnlineCount)
        return kOnlineAddresses[itemId - helpWebsite];
    return {};
}

// The result is handed on to the menu bar's rebuild decision. Only Save As can make it false; the
// other items give true even when the user cancelled or a step failed.
bool MainMenus::runFileItem (int itemId)
{
    // The recent files are a range of ids, 20 to 29, so they are taken out ahead of the switch,
    // which handles the single ids.
    if (itemId >= fileFirstRecent && itemId < fileFirstRecent + 10)
    {
        // The open setup goes to its own path first, because openSetup then reads another one in
        // its place and saves nothing itself.
        closeToolWindows();
        writeSetupWithPath();
        juce::String path;
        // The remainder turns the id into a list index: 20 gives 0, 23 gives 3 and 29 gives 9.
        // When the controller has no entry at that index, the open setup stays and just gets a new
        // monitor page.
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
            // The write has to come before newSetup, while the setup and path held by the
            // controller are still those of the old setup.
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
            // An empty File means nothing was chosen. The open setup is then neither written nor
            // replaced, though the tool windows are already closed.
            if (chosen != juce::File())
            {
                writeSetupWithPath();
                openSetup (chosen.getFullPathName());
            }
            break;
        }
        // The result can be dropped because writeSetup shows its own error box, and the page stays
        // the same either way.
        case fileSave:
            closeToolWindows();
            (void) writeSetup();
            break;
        // A refused name or a failed save has to reach the caller as false, so this item returns
        // directly instead of falling to the common true below.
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
            // The page is rebuilt only after an import that succeeded; on a cancel or a failure
            // the current page stays.
            if (chosen != juce::File() && controller.importSetup (chosen.getFullPathName()))
                showNewMonitorPage();
            break;
        }
        // An empty std::function throws when it is called, hence the test before the quit request.
        case fileExit:
            if (requestQuit)
                requestQuit();
            break;
        default:
            break;
    }
    return true;
}

// Callers write the open setup beforehand if its changes are to be kept.
void MainMenus::openSetup (const juce::String& path)
{
    // A setup that cannot be read reports itself; the monitor page shows whichever setup is open.
    (void) controller.ReadSetup (path);
    showNewMonitorPage();
}

// A refused name and a failed write both give false and leave the current page in place. A
// finished save and a cancelled chooser both end on a new monitor page and give true.
bool MainMenus::saveSetupAs()
{
    closeToolWindows();
    const juce::File chosen = uicommon::chooseSetupFileToSave (controller.getSetupFilesFolder());
    if (chosen != juce::File())
    {
        // The name is judged without its extension and before anything is written, so a refused
        // name leaves no file behind.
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

// Works in two halves: this one saves the open setup and starts the requests on a worker, and
// openFromCloudAnswered shows the outcome. The local save comes first, so it happens even when the
// user turns out not to be logged in.
void MainMenus::openFromCloud()
{
    closeToolWindows();
    writeSetupWithPath();
    if (! controller.loggedIn.load())
    {
        showCloudLogin();
        return;
    }

    // The token check and the listing run on a worker, so the window stays alive and the user
    // may cancel.
    struct Listing
    {
        // Filled by the worker and read by the finishing callback. Both hold it through a
        // shared_ptr because this function may have returned before either of them runs.
        juce::String status, count, reply;
    };
    const auto answer = std::make_shared<Listing>();
    // The worker captures the controller alone and not `this`, so it cannot touch the menus or the
    // window from its thread. The controller has to outlive the worker.
    MainController* const session = &controller;
    uicommon::runWithProgress (
        TRANS ("Open from Cloud"), true,
        [session, answer] (platform::ProgressReporter&, std::shared_ptr<platform::HttpCancelToken> token) {
            // The access token is renewed before the listing is requested, since the request
            // depends on it. The `token` passed along is something else: the cancel token that
            // lets the user stop either call.
            cloud::freshenAccessToken (*session, token);
            answer->reply = session->listCloudSetups (token);
            juce::String problem;
            const juce::var json = cloudrequest::readObject (answer->reply, problem);
            // A reply that is not a JSON object, as after a lost connection, becomes status "0",
            // which openFromCloudAnswered reports as no connection.
            answer->status = json.isObject() ? cloudrequest::valueOf (json, "status_code") : juce::String ("0");
            answer->count = cloudrequest::valueOf (json, "number_of_setups");
        },
        [window = juce::Component::SafePointer<MainComponent> (&main), this, answer] (bool cancelled) {
            // The SafePointer turns null once the main component is deleted, so `this` is used
            // only while the window still exists. A cancelled run shows nothing, whatever the
            // worker had fetched.
            if (! cancelled && window != nullptr)
                openFromCloudAnswered (answer->status, answer->count, answer->reply);
        });
}

void MainMenus::openFromCloudAnswered (const juce::String& status, const juce::String& count, const juce::String& listing)
{
    // The literals are passed untranslated and go through TRANS here, so each branch below needs
    // only the English text.
    const auto tell = [] (const char* title, const char* text) {
        uicommon::prompts().showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, TRANS (title), TRANS (text));
    };
    constexpr const char* kOpenError = "Error opening from Cloud";
    // Codes are compared as text. The order matters at the end: "200" with a count of "0" is
    // caught before the plain "200", so an empty cloud space gives a box and not an empty dialog.
    if (status == "0")
        tell (kOpenError, "Cannot connect to the Cloud, please check your Internet connection and try again!");
    else if (status == "400")
        tell (kOpenError, "Bad request to the cloud. Please re-login to TAV and try again!");
    else if (status == "401")
        tell (kOpenError, "Unauthorized access to the cloud. Please re-login to TAV and try again!");
    else if (status == "409")
        tell (kOpenError, "Failed to open setup from cloud. Please update TAV and try again!");
    else if (status == "200" && count == "0")
        tell ("Cloud space is empty", "There is no setup in your Cloud space!");
    else if (status == "200")
    {
        // CloudOpen is given only the controller, so the listing has to be stored there before the
        // dialog is made.
        controller.cloudSetupList = listing;
        (void) main.showDialog (new CloudOpen (controller), TRANS ("Open from Cloud"), 800, 650);
    }
}

// A setup without a path skips the local write and goes on to the space check. With a path, a
// failed write ends the run, and writeSetup has already told the user.
void MainMenus::saveToCloud()
{
    closeToolWindows();
    if (! controller.loggedIn.load())
    {
        uicommon::prompts().showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, TRANS ("Action Required"),
                                                 TRANS ("Please log in to the Hovrin Cloud and try again!"));
        showCloudLogin();
        return;
    }
    // The archive is made from the file on disk: without this save the cloud copy would miss
    // every change since the last one.
    if (controller.getCurrentSetupPath().isNotEmpty() && ! writeSetup())
        return;

    // The token check, the space check and a full space's listing run on a worker, so the
    // window stays alive and the user may cancel.
    struct SpaceCheck
    {
        // `listing` is filled only when the space is full; otherwise it stays empty and
        // saveToCloudAnswered does not use it.
        juce::String status, spaceStatus, listing;
    };
    const auto answer = std::make_shared<SpaceCheck>();
    MainController* const session = &controller;
    // Read before the worker starts, so the check uses the name from the moment the item was
    // chosen. A path ending in Studio.rux gives "Studio".
    const juce::String setupName = juce::File (controller.getCurrentSetupPath()).getFileNameWithoutExtension();
    uicommon::runWithProgress (
        TRANS ("Save to Cloud"), true,
        [session, setupName, answer] (platform::ProgressReporter&, std::shared_ptr<platform::HttpCancelToken> token) {
            cloud::freshenAccessToken (*session, token);
            const juce::String reply = Utils::CheckUserSpace (*session, setupName, token);
            juce::String problem;
            const juce::var json = cloudrequest::readObject (reply, problem);
            answer->status = json.isObject() ? cloudrequest::valueOf (json, "status_code") : juce::String ("0");
            answer->spaceStatus = cloudrequest::valueOf (json, "space_status");
            // The second request is made only for a full space, where the user needs to see the
            // stored setups. It runs here so that its wait is covered by the same progress window
            // and cancel token.
            if (answer->status == "200" && answer->spaceStatus == "Full")
                answer->listing = session->listCloudSetups (token);
        },
        [window = juce::Component::SafePointer<MainComponent> (&main), this, answer] (bool cancelled) {
            if (! cancelled && window != nullptr)
                saveToCloudAnswered (answer->status, answer->spaceStatus, answer->listing);
        });
}

// Runs after the worker has finished. With status "200" the space status decides: "NotFull" starts
// the upload thread, "Full" opens the dialog with the listing fetched by the worker.
void MainMenus::saveToCloudAnswered (const juce::String& status, const juce::String& spaceStatus, const juce::String& listing)
{
    const auto tell = [] (const char* text) {
        uicommon::prompts().showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, TRANS ("Error saving to the Cloud"),
                                                 TRANS (text));
    };
    if (status == "0")
        tell ("Cannot connect to the Hovrin Cloud, please check your Internet connection and try again!");
    else if (status == "400")
        tell ("Bad request to the cloud. Please re-login to TAV and try again!");
    else if (status == "401")
        tell ("Unauthorized access to the cloud. Please re-login to TAV and try again!");
    else if (status == "409")
        tell ("Failed to save setup to cloud. Please update TAV and try again!");
    else if (status == "200" && spaceStatus == "NotFull")
        (new CloudSaveThread (controller))->launchThread();
    else if (status == "200" && spaceStatus == "Full")
    {
        // Stored before the dialog is made, since CloudUserSpace also receives nothing but the
        // controller.
        controller.cloudSetupList = listing;
        (void) main.showDialog (new CloudUserSpace (controller), TRANS ("Cloud Space is Full"), 800, 650);
    }
}

void MainMenus::runHelpItem (int itemId)
{
    // The same range as in helpAddress; the two have to stay in step, or an address item would
    // drop into the switch and do nothing.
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

// The manual is carried inside the program and unpacked into the data folder on first use. The
// version is part of the file name, so a new version unpacks its own copy and does not open an
// older one.
void MainMenus::openManual()
{
    const juce::File manual =
        juce::File (controller.getAppDataFolder()).getChildFile ("TAV Manual (" + juce::String (kAppVersion) + ").pdf");
    // A file that is already there is opened as it is; its content is not compared with the
    // built-in one.
    if (! manual.existsAsFile())
    {
        // Whole or not at all: a cut file would pass for the manual from then on.
        (void) platform::writeFileAtomically (manual, [] (juce::OutputStream& out) {
            return out.write (BinaryData::TAVManual_pdf, (size_t) BinaryData::TAVManual_pdfSize);
        });
    }
    // The result of the write is ignored above, so this second look at the disk decides: it covers
    // a file that was there before, one just written and a write that failed.
    if (manual.existsAsFile())
        (void) platform::openWithDefaultProgram (manual.getFullPathName());
    else
        uicommon::prompts().showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, TRANS ("Error"),
                                                 manual.getFullPathName() + TRANS (" cannot be found!"));
}

void MainMenus::exportToDesktop()
{
    const juce::String title = TRANS ("Export Setup to Desktop");
    // The export has returned before either box is shown, so the text reports its actual result.
    if (controller.exportSetupZip ("ExportToDesktop"))
        uicommon::prompts().showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, title,
                                                 TRANS ("Setup has been exported to the desktop."));
    else
        uicommon::prompts().showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title,
                                                 TRANS ("Failed to export the setup to the desktop."));
}
