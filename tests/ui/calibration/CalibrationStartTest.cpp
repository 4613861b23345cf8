#include "CalibrationPageFixture.h"
#include "sim/SimNetworkJson.h"
#include "sim/SimReferenceController.h"
#include "sim/cloud/CloudCorrectionFiles.h"
#include "support/core/CloudStandInRig.h"
#include "ui/calibration/FitOraDefinition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
using namespace calibrationtest;
using Kind = uitest::ScriptedPrompts::Kind;

constexpr int kUnset = 7;   // a method index no check writes

// One Start Calibration click, from the state the row sets up.
struct StartRow
{
    const char* name;
    bool local;   // the method combo shows "Local Fitora" (the engine installed)
    // Runs after the preparation common to the rows, so it can undo parts of it; null when a row
    // needs nothing more.
    std::function<void (CalibrationPageRig&)> prepare;
    std::vector<bool> answers;
    const char* title;   // the last box shown; "" for none
    Kind kind;
    bool dialogOpened;
    // The group's flag after the click. Rows that stop at an early check expect true even with the
    // local method selected, so the flag may change only once those checks are passed.
    bool cloudCalibration;
    // kUnset as the expected value means that the start ended before it stored the method.
    int methodIndex;
};

// The page rig with the cloud's microphone files scripted.
struct StartRig : CalibrationPageRig
{
    // As a member of the derived class it is installed after the base has built its rig, and
    // removed before that rig goes.
    RecordingCloudHook cloudHook;
};

// Each row builds a rig of its own; the framework's GUI runs for all of them.
class CalibrationStartChecks : public ::testing::Test
{
};

TEST_F (CalibrationStartChecks, EachStateEndsAtItsBox)
{
    const auto offlineSecond = [] (CalibrationPageRig& f) {
        const Lock lock (f.rig.controller().nodeListMutex);
        f.rig.controllerRig.node (kSecond)->setOnline (false);
    };
    const StartRow rows[] {
        { "cloud unreachable", false, nullptr, {}, "Cloud connection error", Kind::modalBox, false, true, kUnset },
        { "no nodes", true, nullptr, {}, "Select the woofer extension and monitor pair(s)", Kind::question, false, true, kUnset },
        { "adapter offline", true,
          [] (CalibrationPageRig& f) {
              f.rig.controllerRig.hid->unplug (sim::kSimAdapterPath);
              // Losing the link may take several passes; the limit of five keeps the loop finite
              // if the controller does not notice the unplugging.
              for (int i = 0; i < 5 && f.rig.controller().adapterLinked.load(); ++i)
                  f.rig.controllerRig.passes (1);
          },
          {}, "HNet adapter offline", Kind::asyncBox, false, true, kUnset },
        { "second member offline", true, offlineSecond, {}, "Loudspeakers Offline", Kind::asyncBox, false, true, kUnset },
        { "no microphone", true,
          [] (CalibrationPageRig& f) {
              // Takes back the microphone that the loop attaches before it calls prepare.
              f.usbAdapter().queueEvent (0x33);
              f.rig.controllerRig.passes (1);
          },
          {}, "Microphone not connected", Kind::asyncBox, false, true, kUnset },
        { "not logged in, No", true, [] (CalibrationPageRig& f) { f.rig.controller().loggedIn.store (false); }, { false },
          "Not logged in to the MyHovrin", Kind::question, false, true, kUnset },
        { "level too low", true, [] (CalibrationPageRig& f) { f.microphoneAt (kLowLevel); }, {},
          "Microphone level problem", Kind::asyncBox, false, true, kUnset },
        { "noise high, No", true, [] (CalibrationPageRig& f) { f.microphoneAt (kNoisyLevel); }, { false },
          "High background noise level", Kind::question, false, true, kUnset },
        { "local, correction file present", true,
          [] (CalibrationPageRig& f) {
              const juce::File microphones = f.rig.controller().microphonesFolder;
              ASSERT_TRUE (microphones.createDirectory());
              // The content does not matter to this row, which only needs a file of this name to
              // make the download unnecessary. The 000001 in it is the serial typed into the page
              // below.
              ASSERT_TRUE (microphones.getChildFile ("HovrinU720A000001.txt").replaceWithText ("correction"));
          },
          {}, "", Kind::asyncBox, true, false, 1 },
        { "local, download fails", true, nullptr, {}, "Error", Kind::asyncBox, false, false, 1 },
    };

    for (const auto& row : rows)
    {
        // What the last row's rig left waiting arrives now that it has gone, before this row starts.
        uitest::deliverWaitingMessages();
        SCOPED_TRACE (row.name);
        // Built inside the loop, so that a row's hook and launcher are removed before the next row
        // installs its own.
        StartRig test;
        test.start (std::string (row.name) == "no nodes" ? std::vector<uitest::RigNode> {} : kTwoMonitors);
        // A fine level and a login are the starting point, set before prepare so that a row can
        // override them. The low row then reports 64111 instead of 202736, a factor of 3.16 or 10
        // dB less.
        test.microphoneAt (kFineLevel);
        test.rig.controller().loggedIn.store (true);
        // The engine is installed before the page is opened, so that it is there when the page is
        // built.
        if (row.local)
            test.installLocalEngine();
        if (row.prepare)
            row.prepare (test);

        auto& p = test.openPage();
        p.serialEditor.setText ("000001", false);
        // The combo below is changed without notification, so a value other than kUnset after the
        // click can only come from the start itself.
        p.methodIndex = kUnset;
        if (row.local)
            p.methodCombo.setSelectedItemIndex (1, juce::dontSendNotification);
        for (bool answer : row.answers)
            test.rig.prompts.answers.push_back (answer);
        p.buttonClicked (&p.startButton);
        // The start goes on after the click returns. A timeout ends the whole table and not just
        // this row, because the rows share one test function.
        ASSERT_TRUE (uitest::pumpUntil ([&] { return ! p.isStarting(); }, 20000));

        const auto& shown = test.rig.prompts.shown;
        if (std::string (row.title).empty())
        {
            EXPECT_TRUE (shown.empty());
        }
        else
        {
            // Has to stop the test here, since back() on an empty list is undefined.
            ASSERT_FALSE (shown.empty());
            EXPECT_EQ (shown.back().title, row.title);
            EXPECT_EQ (shown.back().kind, row.kind);
        }
        EXPECT_EQ (test.rig.host.dialogs.size(), row.dialogOpened ? 1u : 0u);
        if (row.dialogOpened)
        {
            EXPECT_EQ (test.rig.host.dialogs[0].className, "FitOraDefinition");
            EXPECT_EQ (test.rig.host.dialogs[0].title, "Preparations for Measurements");
            EXPECT_EQ (test.rig.host.dialogs[0].width, 600);
            EXPECT_EQ (test.rig.host.dialogs[0].height, 700);
        }
        {
            const Lock lock (test.rig.controller().nodeListMutex);
            EXPECT_EQ (test.rig.controller().getActiveGroup()->isCloudCalibration(), row.cloudCalibration);
        }
        EXPECT_EQ (p.methodIndex, row.methodIndex);
        // No row gets as far as asking whether the cloud has a file: the cloud row ends at the
        // connection, and the local method goes straight to the download.
        EXPECT_TRUE (test.cloudHook.checks.isEmpty());

        if (std::string (row.name) == "second member offline")
        {
            // The online member is checked as well: a start stopped by its offline partner has to
            // leave it in "layout".
            EXPECT_EQ (test.node (kFirst).state(), "layout");
        }
        if (std::string (row.name) == "local, download fails")
        {
            // Exactly one request, for the correction. The hook's default answer of false makes it
            // fail, which leads to the "Error" box.
            EXPECT_EQ (test.cloudHook.downloads, juce::StringArray ("000001/correction"));
        }
        if (std::string (row.name) == "local, correction file present")
        {
            EXPECT_TRUE (test.cloudHook.downloads.isEmpty());
        }
    }
}
} // namespace

namespace
{
// The cloud method with the cloud stand-in reachable.
class CloudCalibrationStart : public CalibrationPageFixture
{
protected:
    void startOn (uitest::PageRig::AddressOne addressOne)
    {
        // The microphone is left to each test, because the USB adapter reports it through events
        // and the reference controller through its monitor values.
        start (kTwoMonitors, addressOne);
        ASSERT_TRUE (cloud.started);
        cloud.connect (rig.controller());
        rig.controller().loggedIn.store (true);
    }

    void clickStart (const juce::String& serial)
    {
        // Opens a new page for each click, so nothing typed earlier remains. The method combo is
        // left as the page sets it, and the first test below confirms that this is the cloud
        // method.
        auto& p = openPage();
        p.serialEditor.setText (serial, false);
        p.buttonClicked (&p.startButton);
        ASSERT_TRUE (uitest::pumpUntil ([&] { return ! p.isStarting(); }, 20000));
    }

    RecordingCloudHook cloudHook;
    // Uses the base's folders, which exist by now because bases are constructed before members.
    controllertest::CloudStandInRig cloud { rig.controllerRig.folders.root };
};

TEST_F (CloudCalibrationStart, UnknownSerialIsReportedAndTheDialogStillOpens)
{
    startOn (uitest::PageRig::AddressOne::adapter);
    microphoneAt (kFineLevel);
    // The hook answers "NotFoundInCloud" unless told otherwise, and that makes this serial an
    // unknown one.
    clickStart ("123456");

    ASSERT_EQ (rig.prompts.shown.size(), 1u);
    EXPECT_EQ (rig.prompts.shown[0].title, "Invalid Mic Serial");
    EXPECT_EQ (rig.prompts.shown[0].text,
               "Your microphone serial number is not valid, a default serial number will be used for the calibration.");
    EXPECT_EQ (rig.prompts.shown[0].kind, uitest::ScriptedPrompts::Kind::modalBox);
    EXPECT_EQ (cloudHook.checks, juce::StringArray ("123456/correction"));
    ASSERT_EQ (rig.host.dialogs.size(), 1u);
    EXPECT_EQ (rig.host.dialogs[0].title, "Preparations for Measurements");
    EXPECT_EQ (page().methodIndex, CalibrateComponent::kCloudFitOra);
    EXPECT_TRUE (logHas ("Start Cloud Calibration:"));
    EXPECT_TRUE (logHas ("\tConnection to cloud server OK."));
    // Taken last because it is held to the end of the test; no messages are pumped after it.
    const Lock lock (rig.controller().nodeListMutex);
    EXPECT_TRUE (group().isCloudCalibration());
}

TEST_F (CloudCalibrationStart, ReferenceControllerGetsTheFilterOnlyWhenItIsMissing)
{
    const struct
    {
        const char* serial;
        // Which name counts depends on the serial: 200001 needs the HovrinV800A file and is not
        // served by the HovrinU720A one, while for 199999 the HovrinU720A file is enough.
        const char* presentFile;   // in "Microphones"; "" none
        bool downloads;
        const char* filterDownload;   // the expected filter download; "" none
    } rows[] {
        { "200001", "HovrinV800A200001_filter.json", true, "" },
        { "200001", "HovrinU720A200001_filter.json", true, "200001/filter" },
        { "199999", "HovrinU720A199999_filter.json", true, "" },
        { "199999", "", false, "199999/filter" },   // the download fails: the record stays
        { "../../x", "", true, "" },                 // a serial that cannot name a file is not looked up
    };
    startOn (uitest::PageRig::AddressOne::referenceController);
    Z120MonitorValues mon;
    mon.micPlugged = true;
    mon.micRms = 40.0;
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.serial + juce::String (" ") + row.presentFile);
        const juce::File microphones = rig.controller().microphonesFolder;
        // The rows share one rig, so the folder is emptied each time; a filter left by an earlier
        // row would hide a missing one.
        ASSERT_TRUE (microphones.deleteRecursively());
        ASSERT_TRUE (microphones.createDirectory());
        if (*row.presentFile != 0)
        {
            ASSERT_TRUE (microphones.getChildFile (row.presentFile).replaceWithText ("{}"));
        }
        // Written again for each row, so that a record changed by one click does not carry over
        // into the next row.
        Z120MicrophoneSettings mic;
        mic.sn = "777777";
        rig.controllerRig.adapter().mic.set (mic);
        rig.controllerRig.adapter().mon.set (mon);
        // The cloud is said to know each microphone, so the rows differ only in whether the filter
        // is fetched and whether that succeeds.
        cloudHook.checkAnswer = "MicFoundInCloud";
        cloudHook.downloadAnswer = row.downloads;
        cloudHook.checks.clear();
        cloudHook.downloads.clear();
        rig.host.dialogs.clear();

        clickStart (row.serial);
        EXPECT_EQ (rig.host.dialogs.size(), 1u);
        EXPECT_EQ (cloudHook.downloads, *row.filterDownload != 0 ? juce::StringArray (row.filterDownload) : juce::StringArray());
        // The filter names another microphone than the controller's: its record is kept, and the
        // editor shows the controller's serial.
        EXPECT_EQ (rig.controllerRig.adapter().microphoneSettings().sn, "777777");
        // Only the second row has both an expected download and a successful one, so only there
        // does the editor change, from 200001 to 777777. In the fourth the download fails and
        // 199999 stays.
        EXPECT_EQ (page().serialEditor.getText(), row.downloads && *row.filterDownload != 0 ? "777777" : row.serial);
    }
}
// The cloud code itself behind the hook, on the stand-in's correction files.
TEST_F (CloudCalibrationStart, TheControllersMicrophoneFilterComesFromTheCloud)
{
    startOn (uitest::PageRig::AddressOne::referenceController);
    const sim::CloudCorrectionFiles files (*cloud.server);
    StandInCloudHook standIn (rig.controller());

    Z120MicrophoneSettings mic;
    // The same serial as the one clicked with, unlike in the test above, so the downloaded filter
    // belongs to the controller's own microphone and is sent on to it.
    mic.sn = "102030";
    rig.controllerRig.adapter().mic.set (mic);
    Z120MonitorValues mon;
    mon.micPlugged = true;
    mon.micRms = 40.0;
    rig.controllerRig.adapter().mon.set (mon);
    auto* controller = dynamic_cast<sim::SimReferenceController*> (
        rig.controllerRig.network().findDevice (sim::makeAdapterState (6).uniqueId));
    ASSERT_NE (controller, nullptr);
    // Emptied so that a "mic" message found below can only have been sent because of the click.
    controller->messages.clear();

    clickStart ("102030");
    EXPECT_EQ (rig.host.dialogs.size(), 1u);
    const juce::File filter = rig.controller().microphonesFolder.getChildFile ("HovrinU720A102030_filter.json");
    EXPECT_EQ (filter.loadFileAsString().toStdString(), sim::CloudCorrectionFiles::filterText ("102030"));
    EXPECT_EQ (rig.controllerRig.adapter().microphoneSettings().sn, "102030");
    EXPECT_EQ (controller->microphone.sn, "102030") << "the controller got its \"mic\"";
    // Searching with rfind from position 0 can match only at the very start, so this asks whether
    // a message begins with the "mic" key.
    EXPECT_TRUE (std::any_of (controller->messages.begin(), controller->messages.end(),
                              [] (const std::string& message) { return message.rfind ("{\"mic\"", 0) == 0; }));
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
