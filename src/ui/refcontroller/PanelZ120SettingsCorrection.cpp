// The Common page's correction files: the measurement microphone's filter ("Load Cal") and the
// X720 headphone correction (the variant combo box, its serial box and "Load to Z120"). A file
// that is not on disk comes from the cloud behind a progress window with Cancel, so the message
// thread never waits for the network.
#include "HeadphoneEqNames.h"
#include "PanelZ120Settings.h"

#include "WindowZ120Acu.h"
#include "adapter/Adapter.h"
#include "cloud/Utils.h"
#include "core/MainController.h"
#include "core/MicrophoneSerial.h"
#include "platform/SafeName.h"
#include "ui/common/Prompts.h"
#include "ui/common/RunWithProgress.h"

#include <memory>
#include <optional>

namespace
{
using Icon = juce::MessageBoxIconType;

const char* const kMicrophoneTitle = "Microphone Serial";
const char* const kHeadphoneTitle = "Headphone EQ";
const char* const kMicrophoneNotInCloud =
    "Failed to find correction data for the given serial number from the cloud, please check the serial number and your internet connection.";
const char* const kMicrophoneNotLoaded = "Failed to load the microphone data to Hovrin Z120A!";

// The filter file of the typed serial in the Microphones folder; nothing for a serial that
// cannot name a file there.
std::optional<juce::File> microphoneFilterFile (const MainController& controller, const juce::String& serial)
{
    const juce::String name = microphoneserial::filterFileName (serial);
    if (! platform::isSafeFileName (name.toStdString()))
        return std::nullopt;
    return platform::childInside (controller.microphonesFolder, name);
}

std::optional<juce::File> headphoneEqFile (const MainController& controller, const juce::String& name)
{
    // The extension is added before the check, so the name tested is exactly the one opened: "abc"
    // is tested as "abc.json".
    const juce::String fileName = name + ".json";
    if (! platform::isSafeFileName (fileName.toStdString()))
        return std::nullopt;
    return platform::childInside (controller.systemFolder, fileName);
}

// False both for a refused name and for a file not yet on disk. loadMicrophoneCalibration tells
// these apart with has_value(), because only the second can be downloaded.
bool existsAsFile (const std::optional<juce::File>& file)
{
    return file.has_value() && file->existsAsFile();
}

void tell (Icon icon, const char* title, const juce::String& text)
{
    uicommon::prompts().showMessageBoxAsync (icon, TRANS (title), text);
}
} // namespace

// ---- the microphone filter ----

void PanelZ120Settings::loadMicrophoneCalibration()
{
    // The serial the adapter holds before the load, not the text typed in the box. Each failing
    // path after the question puts it back, so the box does not go on naming a microphone that was
    // not loaded.
    const juce::String fallback = adapter.microphoneSettings().sn;
    if (! uicommon::prompts().askQuestion (Icon::QuestionIcon, TRANS (kMicrophoneTitle),
                                           TRANS ("The measurement microphone filter will be changed. Are you sure that you want to change?"),
                                           TRANS ("Yes"), TRANS ("No"), this))
        return;
    // Set on the answer Yes, before the outcome is known; a cancelled or failed load does not take
    // it back here.
    window.markSettingsChanged();

    const juce::String serial = microphoneSerial->getText();
    const auto file = microphoneFilterFile (controller, serial);
    if (existsAsFile (file))
    {
        finishMicrophoneLoad (*file, fallback);
        return;
    }
    if (! file.has_value())
    {
        // A serial naming no file in the folder is one the cloud cannot have.
        tell (Icon::WarningIcon, kMicrophoneTitle, TRANS (kMicrophoneNotInCloud));
        microphoneSerial->setText (fallback, false);
        return;
    }

    // Shared by the job, which writes it, and the completion, which reads it; a plain local
    // variable would be gone once this method returned. It starts false, so a job cancelled before
    // its check counts as not found.
    auto found = std::make_shared<bool> (false);
    MainController* const mainController = &controller;   // outlives every page
    // Becomes null when the page is deleted. The job does not capture the page at all, and the
    // completion tests this pointer before it touches a control.
    juce::Component::SafePointer<PanelZ120Settings> page (this);
    uicommon::runWithProgress (
        TRANS (kMicrophoneTitle), true,
        [mainController, serial, found] (platform::ProgressReporter&, std::shared_ptr<platform::HttpCancelToken> token) {
            *found = Utils::CheckMicFileInCloud (*mainController, serial, "filter", token) == "MicFoundInCloud";
            // The download's result is not used: finishMicrophoneLoad looks for the file itself,
            // so a download that left none ends in its warning.
            if (*found)
                (void) Utils::DownloadMicFileFromCloud (*mainController, serial, "filter", token);
        },
        [page, found, target = *file, fallback] (bool cancelled) {
            if (page == nullptr)
                return;
            if (! cancelled && ! *found)
                tell (Icon::WarningIcon, kMicrophoneTitle, TRANS (kMicrophoneNotInCloud));
            if (cancelled || ! *found)
            {
                page->microphoneSerial->setText (fallback, false);
                return;
            }
            page->finishMicrophoneLoad (target, fallback);
        });
}

// Ends both the local and the downloaded path. Success is read back from the adapter: with
// "700123" in the box, it must report sn "700123" after loading. If it still reports "700001", the
// warning appears and the box returns to the fallback.
void PanelZ120Settings::finishMicrophoneLoad (const juce::File& file, const juce::String& fallback)
{
    if (file.existsAsFile())
    {
        adapter.loadMicrophoneFile (file);
        if (microphoneSerial->getText() == adapter.microphoneSettings().sn)
        {
            tell (Icon::InfoIcon, kMicrophoneTitle, TRANS ("Microphone data loaded to Hovrin Z120A."));
            return;
        }
    }
    tell (Icon::WarningIcon, kMicrophoneTitle, TRANS (kMicrophoneNotLoaded));
    microphoneSerial->setText (fallback, false);
}

// ---- the headphone correction ----

void PanelZ120Settings::showHeadphoneSerial (bool visible)
{
    // The caption pointer is set in buildControls, so this must not run before it.
    headphoneSerial->setVisible (visible);
    headphoneSerialCaption->setVisible (visible);
}

// Turns the stored record into a combo item and a serial text. An empty sn or a set eqbp shows "No
// calibration"; otherwise the variant is read from sn. The selections send no notification, since
// the page is only being filled and nothing should go back to the controller.
void PanelZ120Settings::showHeadphoneEqAtOpen()
{
    const auto headphone = adapter.currentGroupHeadphoneSettings();
    headphoneSerial->setText (headphone.sn, false);
    if (headphone.sn.isEmpty() || headphone.eqbp)
    {
        showHeadphoneSerial (false);
        headphoneEqStateAtOpen = 0;
        headphoneCalibration->setSelectedItemIndex (0, juce::dontSendNotification);
        return;
    }
    headphoneEqStateAtOpen = 1;
    const int item = headphoneeq::itemOfSuffix (headphone.sn);
    // A name with no known variant leaves nothing selected: id 0 means no item in JUCE, the index
    // then reads -1, and loadOrClearHeadphoneEq does neither.
    if (item > 0)
        headphoneCalibration->setSelectedItemIndex (item, juce::dontSendNotification);
    else
        headphoneCalibration->setSelectedId (0, juce::dontSendNotification);
    headphoneSerial->setText (headphoneeq::shownSerial (headphone.sn), false);
}

// Choosing an item only switches the stored correction on or off; a new file is loaded by
// loadHeadphoneEq. The record's sn is left alone, so going from "No calibration" back to a variant
// turns the same correction on again without a load.
void PanelZ120Settings::selectHeadphoneVariant()
{
    // Loading and clearing disable the button, and a new choice here makes it usable again.
    loadEqualiser->setEnabled (true);
    auto headphone = groupHeadphone();
    int item = headphoneCalibration->getSelectedItemIndex();
    if (item < 0)
    {
        item = 0;
        headphoneCalibration->setSelectedItemIndex (0, juce::dontSendNotification);
    }
    showHeadphoneSerial (item > 0);
    // Item 0 sets the bypass and items 1 to 4 release it. groupHeadphone returns a copy, so the
    // change has to be handed to putGroupRecord.
    headphone.eqbp = item == 0;
    putGroupRecord (&GroupRecord::headphone, headphone, [&] { adapter.setHeadphone (headphone, false); });
    if (headphoneeq::itemOfSuffix (headphone.sn) > 0)
        headphoneSerial->setText (headphoneeq::shownSerial (headphone.sn), false);
    if (item != headphoneEqStateAtOpen)
        window.markSettingsChanged();
}

void PanelZ120Settings::loadOrClearHeadphoneEq()
{
    // With no item selected (a stored name without a variant) there is nothing to load or clear.
    const int item = headphoneCalibration->getSelectedItemIndex();
    if (item > 0)
        loadHeadphoneEq();
    else if (item == 0)
        clearHeadphoneEq();
}

void PanelZ120Settings::loadHeadphoneEq()
{
    // Copied before anything changes and handed by value through the download, so that a failure
    // can put the old selection and serial back.
    const auto previous = adapter.currentGroupHeadphoneSettings();
    if (! uicommon::prompts().askQuestion (Icon::QuestionIcon, TRANS (kHeadphoneTitle),
                                           TRANS ("The headphone EQ will be changed. Are you sure that you want to change?"),
                                           TRANS ("Yes"), TRANS ("No"), this))
        return;
    loadEqualiser->setEnabled (false);

    // The name joins serial and variant; itemOfSuffix and shownSerial take it apart again. The
    // item is above 0 here, as loadOrClearHeadphoneEq has checked.
    const juce::String name = headphoneeq::correctionName (headphoneSerial->getText(), headphoneCalibration->getSelectedItemIndex());
    const auto file = headphoneEqFile (controller, name);
    // A name that cannot be a file in the System folder is missing: no request, no file.
    if (! file.has_value() || file->existsAsFile())
    {
        finishHeadphoneLoad (name, previous);
        return;
    }

    MainController* const mainController = &controller;   // outlives every page
    juce::Component::SafePointer<PanelZ120Settings> page (this);
    uicommon::runWithProgress (
        TRANS (kHeadphoneTitle), true,
        [mainController, name] (platform::ProgressReporter&, std::shared_ptr<platform::HttpCancelToken> token) {
            (void) Utils::DownloadHPFileFromCloud (*mainController, name, token);
        },
        [page, name, previous] (bool cancelled) {
            if (page == nullptr)
                return;
            if (cancelled)
                page->headphoneSerial->setText (headphoneeq::shownSerial (previous.sn), false);
            else
                page->finishHeadphoneLoad (name, previous);
        });
}

void PanelZ120Settings::finishHeadphoneLoad (const juce::String& name, const Z120HeadphoneSettings& previous)
{
    // One load judges the outcome: a second download could fail after this one reported success.
    const auto load = Utils::LoadHeadphoneEqFile (controller, name);
    if (load.text.isNotEmpty())
        uicommon::prompts().showMessageBoxAsync (load.warning ? Icon::WarningIcon : Icon::InfoIcon, load.title, load.text);
    // For a missing file only the box text goes back. Otherwise the adapter's sn decides: equal to
    // the requested name, the controls are already right; anything else restores the combo box
    // too.
    if (load.outcome == cloud::HeadphoneEqLoad::Outcome::missing)
        headphoneSerial->setText (headphoneeq::shownSerial (previous.sn), false);
    else if (adapter.currentGroupHeadphoneSettings().sn != name)
        restoreHeadphoneSelection (previous);
}

// For an old name without a known variant the combo box falls to item 0 and notifies. A load
// starts from an item above 0, so this is a real change and the notification is sent.
void PanelZ120Settings::restoreHeadphoneSelection (const Z120HeadphoneSettings& previous)
{
    const int item = headphoneeq::itemOfSuffix (previous.sn);
    if (item > 0)
    {
        headphoneCalibration->setSelectedItemIndex (item, juce::dontSendNotification);
        headphoneSerial->setText (headphoneeq::shownSerial (previous.sn), false);
    }
    else
        // The variant selection runs for "No calibration" and sends the bypass.
        headphoneCalibration->setSelectedItemIndex (0, juce::sendNotificationAsync);
}

void PanelZ120Settings::clearHeadphoneEq()
{
    if (! uicommon::prompts().askQuestion (Icon::QuestionIcon, TRANS (kHeadphoneTitle),
                                           TRANS ("The headphone EQ will be cleared. Are you sure that you want to clear?"),
                                           TRANS ("Yes"), TRANS ("No"), this))
        return;
    loadEqualiser->setEnabled (false);
    adapter.setHeadphone (Z120HeadphoneSettings {}, true);
    // The clear is judged by reading the record back: a name still present means that the default
    // record did not take effect.
    if (adapter.currentGroupHeadphoneSettings().sn.isNotEmpty())
    {
        tell (Icon::WarningIcon, kHeadphoneTitle, TRANS ("Failed to clear the headphone EQ from Hovrin Z120A!"));
        headphoneSerial->setText ({}, false);
    }
    else
        tell (Icon::InfoIcon, kHeadphoneTitle, TRANS ("Headphone EQ cleared from Hovrin Z120A."));
}
