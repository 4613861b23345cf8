#include "CalibrationPageFixture.h"
#include "calibration/OptimisationLaunchers.h"
#include "ui/calibration/OptimizationProgressWindow.h"
#include "core/SetupStamp.h"
#include "platform/ChildProcess.h"
#include "sim/SimMicrophoneFiles.h"
#include "sim/SimRoom.h"
#include "sim/SimTwowayGen2.h"
#include "sim/cloud/CloudCalibrationService.h"
#include "sim/cloud/CloudCorrectionFiles.h"
#include "sim/cloud/CloudLoginService.h"
#include "sim/cloud/CloudReportService.h"
#include "cloud/CalibrationJobShared.h"
#include "cloud/ServiceRequests.h"
#include "cloud/Utils.h"
#include "support/core/CloudStandInRig.h"
#include "ui/calibration/FitOraDefinition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
using namespace calibrationtest;
namespace tones = sim::measurementsignal;

constexpr uint32_t kLeft = 0x20A001, kRight = 0x20A002, kCentre = 0x20A003;
constexpr uint32_t kMonitors[] = { kLeft, kRight, kCentre };
constexpr int kOneKilohertz = 17;        // the multitone's 1 kHz tone
constexpr int kLastLowTone = 14;         // 500 Hz: tones 0 .. 14 span 20 Hz to 500 Hz
// The limit holds for one wait, not for a whole calibration: calibrate() waits twice, so a stuck
// run can take up to about ten minutes to fail.
constexpr int kRunLimitMs = 300000;

// What a calibration left in the room; -1 for what was never measured.
struct Convergence
{
    // A calibration that stops early leaves the -1 marks in place, and the test's lower bounds of
    // 0 then fail instead of taking an unmeasured figure for a small error.
    int arrivalErrorSamples = -1;
    double levelErrorDb = -1.0;
    double peakResidualDb = -1.0;
    // Counts single values, not monitors: one changed figure in one band adds 1.
    int secondRunChanges = -1;
};

// The settings of a simulated monitor that a calibration sets.
struct Played
{
    uint32_t levelWord = 0;
    uint32_t delaySamples = 0;
    std::array<std::array<float, 5>, sim::SimGen2Settings::kBandCount> bands {};

    // The cast to a reference throws std::bad_cast for a device of another class, so only
    // SimTwowayGen2 monitors may be passed. The result is a copy and keeps its values when the
    // device is calibrated again.
    static Played of (const sim::SimDevice& device)
    {
        const auto& settings = dynamic_cast<const sim::SimTwowayGen2&> (device).settings;
        return { settings.levelWord, settings.delaySamples, settings.bands };
    }

    // Compares exactly, even the floats, because a repeated run has to arrive at the same numbers
    // and not at close ones. A new delay and two changed values in one band give 0 + 1 + 2 = 3.
    int differencesTo (const Played& other) const
    {
        int count = (levelWord != other.levelWord ? 1 : 0) + (delaySamples != other.delaySamples ? 1 : 0);
        for (size_t band = 0; band < bands.size(); ++band)
            for (size_t i = 0; i < bands[band].size(); ++i)
                count += bands[band][i] != other.bands[band][i] ? 1 : 0;
        return count;
    }
};

// The calibration page on a studio in a simulated room: left and right V830A a mirrored pair
// with a room mode at 62.5 Hz, the centre V820A flat, each at its own distance and level. The
// program's measurement window runs, a finished measurement opens the program's local
// optimisation window on the stand-in engine, and the microphone's correction file is there.
class StudioRig : public CalibrationPageRig
{
public:
    StudioRig()
    {
        // The base class has just installed a launcher that only records; clearing it lets the
        // program's measurement window open.
        CalibrateComponent::setMeasurementLauncher ({});
        // The launcher captures this rig and stays installed after the constructor, so the
        // destructor has to remove it before the rig's members go.
        calibration::installLocalOptimisationLauncher (
            [this] (calibration::CalibrationOwner& owner, int positionCount, int loudspeakerCount, int method,
                    const OpenedGroup& measured) {
                (new OptimizationProgressWindow (rig.controller(), owner, positionCount, loudspeakerCount, method, &measured))
                    ->launchThread();
            });
        // juce::Time counts months from 0, so this is 5 January 2025. The fixed clock keeps the
        // calibration text, checked later as "5 Jan 2025", the same on whatever day the test runs.
        setupstamp::setClock ([] { return juce::Time (2025, 0, 5, 12, 0); });
    }

    ~StudioRig()
    {
        setupstamp::setClock ({});
        calibration::installLocalOptimisationLauncher ({});
        // The cloud launcher is set by the cloud test and not by this class, but its lambda refers
        // to the rig, so it must not outlive it.
        calibration::installCloudOptimisationLauncher ({});
    }

    StudioRig (const StudioRig&) = delete;
    StudioRig& operator= (const StudioRig&) = delete;

    // Without `correctionFile` the microphone's correction is not there yet: a calibration
    // downloads it.
    ::testing::AssertionResult startStudio (bool correctionFile = true)
    {
        room = std::make_shared<sim::SimRoom>();
        // Distances 4.0, 4.5 and 3.0 and levels -18, -22 and -2 dB all differ, so a run that sets
        // no delay or no level cannot meet the checks. Left and right carry the same mode, which
        // is why equal filters are expected of them.
        room->setEntry (kLeft, { 4.0, -18.0, { { 62.5, 8.0, 5.0 } } });
        room->setEntry (kRight, { 4.5, -22.0, { { 62.5, 8.0, 5.0 } } });
        room->setEntry (kCentre, { 3.0, -2.0, {} });
        rig.controllerRig.network().setRoom (room);
        if (! rig.start (uitest::PageRig::AddressOne::adapter,
                         { { kLeft, "V830A", 1, 1, true }, { kRight, "V830A", 1, 5, true }, { kCentre, "V820A", 1, 0, true } }))
            return ::testing::AssertionFailure() << "the network did not start";
        // The fine level keeps the start clear of the microphone level box, while the missing
        // login below brings up the question that calibrate() answers.
        microphoneAt (kFineLevel);
        rig.controller().loggedIn.store (false);

        const juce::File working (rig.controller().workingFolder);
        installLocalEngine();
        if (! juce::File (DUET_STANDIN).copyFileTo (working.getChildFile ("duet.exe"))
            || ! working.getChildFile ("duet.exe").setExecutePermission (true))
            return ::testing::AssertionFailure() << "no engine in the working folder";
        const juce::File microphones = rig.controller().microphonesFolder;
        // For juce::Result the ! is true on failure, and a folder that already exists counts as
        // success. Without the correction this method makes neither folder nor file.
        if (correctionFile && ! microphones.createDirectory())
            return ::testing::AssertionFailure() << "no microphone folder";
        // The name carries 000001, the serial that calibrate() types into the page; the two have
        // to stay equal for the start to find the file.
        if (correctionFile
            && ! sim::writeFlatMicrophoneCorrection (microphones.getChildFile ("HovrinU720A000001.txt"), "000001"))
            return ::testing::AssertionFailure() << "no correction file";
        if (! setups().createDirectory())
            return ::testing::AssertionFailure() << "no setup folder";
        // The page comes last, so that it is built on a network, an engine and folders that are
        // already there.
        openPage();
        return ::testing::AssertionSuccess();
    }

    // From the Start Calibration click to the page's confirmation: the not-logged-in question
    // answered "Yes", Measure in the set-up dialog, then the run on its own windows.
    ::testing::AssertionResult calibrate (int methodIndex)
    {
        auto& p = page();
        // Serial and method are set without notifying the page, so it has to read them from the
        // controls when the start runs.
        p.serialEditor.setText ("000001", false);
        p.methodCombo.setSelectedItemIndex (methodIndex, juce::dontSendNotification);
        // Goes to the front because the caller may have queued answers for later boxes: on the
        // second run the "Save" answer is already waiting and has to come after this one.
        rig.prompts.answers.push_front (true);
        // Emptied so that the count of one below speaks of this run's dialog alone.
        rig.host.dialogs.clear();
        p.buttonClicked (&p.startButton);
        // The start goes on after the click returns, so messages are pumped until it ends; looking
        // for the dialog at once would be too early.
        if (! uitest::pumpUntil ([&] { return ! p.isStarting(); }, kRunLimitMs))
            return ::testing::AssertionFailure() << "the start's cloud step did not end";
        if (rig.host.dialogs.size() != 1)
            return ::testing::AssertionFailure() << "no set-up dialog; last box: " << lastBox();
        auto* dialog = dynamic_cast<FitOraDefinition*> (rig.host.dialogs[0].content.get());
        if (dialog == nullptr)
            return ::testing::AssertionFailure() << "the dialog is no FitOraDefinition";
        dialog->buttonClicked (&dialog->measureButton);

        // The confirmation alone is not enough: the wait also lasts until no modal window is left,
        // so that the next click or check does not meet one that is still open.
        const bool confirmed = uitest::pumpUntil (
            [&] { return p.calibrated && juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }, kRunLimitMs);
        if (! confirmed)
            return ::testing::AssertionFailure() << "not confirmed; last box: " << lastBox();
        return ::testing::AssertionSuccess();
    }

    juce::String lastBox() const
    {
        return rig.prompts.shown.empty() ? juce::String ("none") : rig.prompts.shown.back().title + " / " + rig.prompts.shown.back().text;
    }

    juce::StringArray titlesShown() const
    {
        juce::StringArray titles;
        for (const auto& box : rig.prompts.shown)
            titles.add (box.title);
        return titles;
    }

    juce::File setups() const { return rig.controllerRig.folders.at ("S"); }
    juce::File working() const { return juce::File (rig.controllerRig.controller->workingFolder); }

    sim::SimRoom::Hearing hearing (uint32_t id)
    {
        // Worked out afresh from the device's present settings, so the same call before and after
        // a run shows what the run changed.
        return room->evaluate (id, sim::SimPlayback::of (rig.controllerRig.device (id)));
    }

    std::map<uint32_t, Played> played()
    {
        std::map<uint32_t, Played> settings;
        for (const uint32_t id : kMonitors)
            settings[id] = Played::of (rig.controllerRig.device (id));
        return settings;
    }

    // The spread of the arrivals and the 1 kHz levels, and left's and right's largest distance
    // from their 1 kHz level from 20 Hz to 500 Hz.
    void measureConvergence (Convergence& figures)
    {
        std::vector<int> arrivals;
        std::vector<double> levels;
        figures.peakResidualDb = 0.0;
        for (const uint32_t id : kMonitors)
        {
            const auto heard = hearing (id);
            arrivals.push_back (heard.arrivalSamples);
            const double reference = heard.toneLevelDb[kOneKilohertz];
            levels.push_back (reference);
            if (id == kCentre)
                continue;
            // Each of the 15 tones is compared with the monitor's own 1 kHz level, so a wrong
            // overall level shows in levelErrorDb and not here.
            for (int k = 0; k <= kLastLowTone; ++k)
                figures.peakResidualDb = std::max (figures.peakResidualDb, std::abs (heard.toneLevelDb[(size_t) k] - reference));
        }
        // The spread from the earliest to the latest monitor: the arrivals 922, 946 and 874 of the
        // untouched room would give 946 - 874 = 72.
        figures.arrivalErrorSamples = *std::max_element (arrivals.begin(), arrivals.end()) - *std::min_element (arrivals.begin(), arrivals.end());
        figures.levelErrorDb = *std::max_element (levels.begin(), levels.end()) - *std::min_element (levels.begin(), levels.end());
    }

    std::shared_ptr<sim::SimRoom> room;
};

// The whole calibration twice on the studio; the figures are kept for the line printed after.
// The microphone's correction comes from the cloud stand-in on the first Start Calibration.
void calibrateTheStudio (Convergence& figures)
{
    // This is a void function of its own because a failing ASSERT_ macro returns from the function
    // it stands in; the rig is then destroyed, while the figures live on in the caller.
    StudioRig studio;
    controllertest::CloudStandInRig cloud { studio.rig.controllerRig.folders.root };
    ASSERT_TRUE (cloud.started);
    const sim::CloudCorrectionFiles correctionFiles (*cloud.server);
    ASSERT_TRUE (studio.startStudio (false));
    cloud.connect (studio.rig.controller());
    // The hook keeps a reference to the controller and uninstalls itself when it goes, so it is
    // declared after the rig that holds the controller.
    StandInCloudHook cloudHook (studio.rig.controller());
    const juce::File correction = studio.rig.controller().microphonesFolder.getChildFile ("HovrinU720A000001.txt");
    // The file has to be absent first, or finding it after the run would not prove a download.
    ASSERT_FALSE (correction.exists());

    // Before: each monitor as far and as loud as the room has it, left and right with the mode.
    EXPECT_EQ (studio.hearing (kCentre).arrivalSamples, 874);
    // Arrival grows by 48 samples for each 1.0 of distance: from 3.0 to 4.0 it goes from 874 to
    // 922, and from 4.0 to 4.5 by half of that, to 946.
    EXPECT_EQ (studio.hearing (kLeft).arrivalSamples, 922);
    EXPECT_EQ (studio.hearing (kRight).arrivalSamples, 946);
    // The entries' levels give the difference: -2 - (-22) = 20 dB.
    EXPECT_NEAR (studio.hearing (kCentre).toneLevelDb[kOneKilohertz] - studio.hearing (kRight).toneLevelDb[kOneKilohertz], 20.0, 0.3);
    // Tone 14 is 500 Hz and tone 17 is 1 kHz, so three tones make an octave. Tone 5 lies nine
    // tones, or three octaves, below 500 Hz: 500 / 8 = 62.5 Hz, the mode's frequency, where its 8
    // dB show.
    EXPECT_NEAR (studio.hearing (kLeft).toneLevelDb[5] - studio.hearing (kLeft).toneLevelDb[kOneKilohertz], 8.0, 0.5);

    {
        const Lock lock (studio.rig.controller().nodeListMutex);
        for (const uint32_t id : kMonitors)
            EXPECT_EQ (studio.node (id).className(), "TwowayGen2") << id;
    }

    // Answers the Save As box, which comes because the setup has no path yet. It is queued before
    // the click, since the boxes are answered while the run goes on.
    studio.rig.prompts.files.push_back (studio.setups().getChildFile ("Room.rux"));
    ASSERT_TRUE (studio.calibrate (CalibrateComponent::kLocalFitOra));
    EXPECT_EQ (correction.loadFileAsString().toStdString(), sim::flatMicrophoneCorrectionText ("000001"));
    // The whole list is compared, so an error box or a further question fails here too.
    EXPECT_EQ (studio.titlesShown(), juce::StringArray ({ "Not logged in to the MyHovrin", "TAV - Save As..." }));
    EXPECT_EQ (studio.page().skipButton.getButtonText(), "Confirm FitOra");
    EXPECT_EQ (studio.page().methodCombo.getText(), "Local Fitora");
    EXPECT_EQ (studio.rig.controller().getCurrentSetupPath(), studio.setups().getChildFile ("Room.rux").getFullPathName());

    studio.measureConvergence (figures);
    // The target is 946, the arrival of the farthest monitor, because a delay can only make a
    // monitor later: left has to wait 946 - 922 = 24 samples and the centre 946 - 874 = 72.
    for (const uint32_t id : kMonitors)
        EXPECT_NEAR (studio.hearing (id).arrivalSamples, 946, 1) << id;
    const auto left = studio.hearing (kLeft);
    // Tone 4 lies a third of an octave below the mode; a notch set too low or too wide would pull
    // it down.
    EXPECT_LT (std::abs (left.toneLevelDb[4] - left.toneLevelDb[kOneKilohertz]), 1.0);

    // Left and right are a mirrored pair: the same notches.
    const auto settings = studio.played();
    EXPECT_EQ (settings.at (kLeft).bands, settings.at (kRight).bands);
    // The centre has no mode to correct, so equal bands here would mean that left and right got no
    // notch of their own.
    EXPECT_NE (settings.at (kLeft).bands, Played::of (studio.rig.controllerRig.device (kCentre)).bands);

    juce::String date, user;
    {
        const Lock lock (studio.rig.controller().nodeListMutex);
        studio.group().getCalibrationTexts (user, date);
    }
    EXPECT_EQ (date, "Calibrated 5 Jan 2025");

    const juce::File groupFolder (studio.rig.controller().getCurrentGroupFolder());
    EXPECT_EQ (groupFolder.getParentDirectory(), studio.setups().getChildFile ("_Room"));
    // Two files for the group and four for each monitor, named by its serial: 2 + 3 * 4 = 14.
    juce::StringArray expectedFiles { "duet.txt", "fitora_levels.txt" };
    for (const uint32_t id : kMonitors)
    {
        const juce::String serial = studio.node (id).serialText();
        for (const char* extension : { ".wav", ".txt", ".tt", ".ttd" })
            expectedFiles.add (serial + extension);
    }
    for (const auto& name : expectedFiles)
        EXPECT_TRUE (groupFolder.getChildFile (name).existsAsFile()) << name;

    // The setup is named now: the second run asks before it applies.
    studio.rig.prompts.answers.push_back (true);   // "Save"
    // Cleared so that the comparison below sees only the second run's boxes. Save As is not among
    // them, because the setup has its path by now.
    studio.rig.prompts.shown.clear();
    ASSERT_TRUE (studio.calibrate (CalibrateComponent::kLocalFitOra));
    EXPECT_EQ (studio.titlesShown(), juce::StringArray ({ "Not logged in to the MyHovrin", "Calibration Completed" }));
    const auto after = studio.played();
    // From here on 0 means compared and equal; a run that fails earlier leaves the -1.
    figures.secondRunChanges = 0;
    for (const uint32_t id : kMonitors)
        figures.secondRunChanges += settings.at (id).differencesTo (after.at (id));
}

TEST (CalibrationEndToEnd, SimulatedRoom)
{
    Convergence figures;
    // A failed ASSERT_ inside only returns to here and the test goes on, so the line is printed in
    // that case too and the bounds report what was not measured.
    calibrateTheStudio (figures);

    // The captured log has given the standard output back now.
    std::printf ("calibration convergence: arrival error %d samples, level error %.3f dB, peak residual %.3f dB, "
                 "second run changes %d values\n",
                 figures.arrivalErrorSamples, figures.levelErrorDb, figures.peakResidualDb, figures.secondRunChanges);
    std::fflush (stdout);

    EXPECT_GE (figures.arrivalErrorSamples, 0);
    EXPECT_LE (figures.arrivalErrorSamples, 1);
    EXPECT_GE (figures.levelErrorDb, 0.0);
    EXPECT_LE (figures.levelErrorDb, 0.3);
    EXPECT_GE (figures.peakResidualDb, 0.0);
    EXPECT_LE (figures.peakResidualDb, 1.0);
    EXPECT_EQ (figures.secondRunChanges, 0);
}

// The cloud's optimiser as a test runs it: the stand-in on the working folder, its results
// applied and the page confirmed, as the cloud window does once the results are in.
void runCloudStandIn (MainController& controller, calibration::CalibrationOwner& owner)
{
    // An assertion that fails in this function returns before the page is confirmed, and
    // calibrate() then runs into its time limit.
    const juce::File working (controller.workingFolder);
    platform::ChildProcess cloud;
    ASSERT_TRUE (cloud.start ({ FITORA2_STANDIN, working.getFullPathName() }, working)) << cloud.errorText();
    // The output is drained during the wait, because a child process that fills its output pipe
    // would block and not end.
    while (cloud.isRunning())
    {
        (void) cloud.discardWaitingOutput();
        juce::Thread::sleep (10);
    }
    ASSERT_TRUE (working.getChildFile ("totav.json").existsAsFile());
    ASSERT_TRUE (controller.applyCloudFitOraResults (working.getChildFile ("totav.json")));
    // Confirmed last, because calibrate() takes the confirmation as the end of the run and the
    // settings are examined right after it.
    owner.confirmFitOra();
}

TEST (CalibrationEndToEnd, SimulatedRoomWithTheCloudMethod)
{
    StudioRig studio;
    // The scripted hook is enough here, since startStudio() puts the correction file in place.
    RecordingCloudHook cloudHook;
    controllertest::CloudStandInRig cloud { studio.rig.controllerRig.folders.root };
    ASSERT_TRUE (cloud.started);
    ASSERT_TRUE (studio.startStudio());
    cloud.connect (studio.rig.controller());
    // Takes the place of the cloud window. The lambda refers to studio, whose destructor removes
    // the launcher.
    calibration::installCloudOptimisationLauncher ([&studio] (calibration::CalibrationOwner& owner, int, int,
                                                              const OpenedGroup&) {
        runCloudStandIn (studio.rig.controller(), owner);
    });

    ASSERT_TRUE (studio.calibrate (CalibrateComponent::kCloudFitOra));
    EXPECT_TRUE (studio.working().getChildFile ("tofitora.json").existsAsFile());

    // The run's input reaches the cloud's calibration service as the client sends it; a run
    // that ends "FitoraDone" is the calibration the report order then asks about.
    const sim::CloudLoginService accounts (*cloud.server);
    sim::CloudCalibrationService calibrations (*cloud.server);
    const sim::CloudReportService reports (*cloud.server, accounts, calibrations);
    const juce::File input = studio.working().getChildFile ("tofitora.json");
    const juce::File upload = studio.working().getChildFile ("report-upload.zip");
    ASSERT_TRUE (cloud::packUploadArchive (upload, { input })) << "packed as the job client packs its upload";
    MainController& controller = studio.rig.controller();
    // The order counts: the upload brings the input that the run then works on, and only the
    // upload carries the archive.
    for (const char* script : { "upload-measdata.php", "run-fo2.php" })
    {
        platform::HttpRequest request;
        request.method = "POST";
        // The two parts are joined as they stand, so the configured URL has to bring its own
        // closing slash.
        request.address = controller.cloudFitoraUrl + script;
        request.multipart = true;
        if (juce::String (script) == "upload-measdata.php")
            request.fileParts = { platform::HttpFilePart { "file", "ToUpload.zip", "application/zip", upload, "binary" } };
        ASSERT_EQ (controller.cloudTransport().send (request).status, 200) << script;
    }
    ASSERT_EQ (Utils::Login (controller, "user@localhost", juce::String (accounts.account().password), {}), "LoginOK");
    const auto status = cloud::checkKorveStatus (controller, nullptr);
    ASSERT_EQ (status.status, 200);
    // The file that was sent is the reference; the status holds the same four facts under other
    // keys, such as "cal_date" for "date".
    const juce::var sent = juce::JSON::parse (input.loadFileAsString());
    const juce::var last = status.json.getProperty ("last_cal", {});
    EXPECT_EQ (last["cal_date"].toString(), sent["date"].toString());
    EXPECT_EQ (last["cal_time"].toString(), sent["time"].toString());
    EXPECT_EQ (last["setup_name"].toString(), sent["setupname"].toString());
    EXPECT_EQ (last["group_name"].toString(), sent["groupname"].toString());
    // A missing property of a juce::var reads as empty text, so a date or time missing on both
    // sides would compare equal above; this rules that out.
    EXPECT_TRUE (sent["date"].toString().isNotEmpty() && sent["time"].toString().isNotEmpty());

    Convergence figures;
    studio.measureConvergence (figures);
    for (const uint32_t id : kMonitors)
        EXPECT_NEAR (studio.hearing (id).arrivalSamples, 946, 1) << id;
    // No lower bounds are needed here: measureConvergence() has just run, and a spread cannot be
    // negative.
    EXPECT_LE (figures.arrivalErrorSamples, 1);
    EXPECT_LE (figures.levelErrorDb, 0.3);
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
