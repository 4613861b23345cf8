// The system volume, mute and dim, the power state of the network, the bass-management and
// calibration bypasses, and how the knob, the remote keys and the wired knob reach them.
//
// The adapter's volume record mirrors the current level, mute and dim: every change here is
// handed to Adapter::setVolume, and the getters read it back from there.
#include "MainController.h"
#include "SharedValues.h"

#include "SetupModel.h"
#include "adapter/Adapter.h"
#include "devices/DeviceModel.h"
#include "hnet/DeviceWord.h"
#include "hnet/Encoders.h"
#include "hnet/hovHNetEngine.h"
#include "knob/hovPowerMateUSB.h"
#include "node/NodeRecord.h"
#include "platform/Pause.h"

#include <limits>

namespace
{
using corevalues::kLowestVolumeDb;
constexpr float kHighestVolumeDb = 0.0f;
constexpr float kOffDb = -120.0f;
using corevalues::kSilenceDb;
constexpr double kDimOffsetDb = -20.0;
constexpr double kCalibrationBypassOffsetDb = -2.0;
constexpr double kVolumeStepDb = 0.5;
constexpr double kMicrophoneReferenceDb = 114.0;

using corevalues::kPowerFramePauseMs;
constexpr int kPowerOnPauseMs = 40;
constexpr int kBypassSilencePauseMs = 150;
constexpr int kBassManagementSettlePauseMs = 400;

using hnet::PowerState;

using corevalues::kControllerSource;
constexpr const char* kPowerKey = "Power";
constexpr const char* kOutputHeadphone = "HEADPHONE";
constexpr const char* kOutputAnalog = "ANALOG";
constexpr const char* kOutputDigital = "DIGITAL";

using Lock = std::lock_guard<NodeListLock>;

// The lowest volume from below; a level that is not a number is taken as the lowest, never as
// a loud one.
float atLeastLowest (float dB)
{
    return dB >= kLowestVolumeDb ? dB : kLowestVolumeDb;
}

// Whether the reference controller's selected output leaves the level to the network: it does
// not for headphones, nor for an output whose level the controller adjusts itself.
bool outputTakesNetworkLevel (const Z120ConnectorSettings& conn)
{
    if (conn.out == kOutputHeadphone)
        return false;
    if (conn.out == kOutputAnalog && conn.adjA)
        return false;
    if (conn.out == kOutputDigital && conn.adjD)
        return false;
    return true;
}

int wholeDb (double dB)
{
    const int64_t word = hnet::toDeviceWordTruncated (dB);
    if (word > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (word < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return (int) word;
}
} // namespace

// ---- volume ----

float MainController::volumeMaxLimit()
{
    const Lock lock (nodeListMutex);
    return setupModel != nullptr ? setupModel->getMaxLevelLimit() : kHighestVolumeDb;
}

// One operation under the node-list lock: the wire, the setup and the adapter's record end with
// the same level when another thread sets the volume meanwhile.
void MainController::setVolume (float dB, const juce::String&)
{
    if (adapter == nullptr)
        return;

    const Lock lock (nodeListMutex);
    const Z120VolumeSettings atStart = adapter->volumeSettings();
    const float limit = volumeMaxLimit();
    const float v = atLeastLowest (dB > limit ? limit : dB);

    // A level set is the user's, the silence's own value too: a group switch under way ends with
    // it, and until then the studio stays silent.
    if (keepLevelForSwitchEnd (v))
    {
        if (setupModel != nullptr)
            setupModel->storeVolumeLevel (v);
        levelChanged.sendChangeMessage();
        return;
    }

    applyVolume (v);
    if (setupModel != nullptr)
        setupModel->storeVolumeLevel (v);

    Z120VolumeSettings afterApply = adapter->volumeSettings();
    afterApply.level = v;
    adapter->setVolume (afterApply, false);
    Z120VolumeSettings asStarted = atStart;
    asStarted.level = v;
    adapter->setVolume (asStarted, false);

    levelChanged.sendChangeMessage();
}

void MainController::applyVolume (float dB)
{
    if (adapter == nullptr)
        return;

    const Lock lock (nodeListMutex);
    // During a group switch's silence the record keeps what the reference controller shows.
    if (! switchSilenceKeepsLevels())
    {
        Z120VolumeSettings record = adapter->volumeSettings();
        record.level = atLeastLowest (dB);
        adapter->setVolume (record, false);
    }
    playOnNetwork (dB);
}

void MainController::playOnNetwork (float dB)
{
    if (engine == nullptr || adapter == nullptr)
        return;   // without an engine nothing reaches the network

    const Lock lock (nodeListMutex);
    // A group switch's silence holds whatever is played meanwhile (a mute, a dim, a bypass, a
    // level decided again, the factory reset's restore): the switch gives the user's level back
    // at its end, and the level is decided then.
    if (switchSilenceKeepsLevels())
    {
        engine->setMasterLevel (kSilenceDb);
        return;
    }

    const float v = atLeastLowest (dB);
    double offset = 0.0;
    if (calibrationBypassActive.load())
    {
        if (const GroupRecord* group = getActiveGroup())
        {
            juce::String status, text;
            group->getCalibrationTexts (status, text);
            if (text != GroupRecord::kNotCalibrated)
                offset = kCalibrationBypassOffsetDb;
        }
    }

    const int generation = adapter->generation();
    // The level holds for the adapter it was decided for (none while it is away, or not probed
    // yet after a plug-in: then the level is off) and the reference controller's output then:
    // the poll decides again when another is there or the output changed, before its discovery
    // re-broadcasts the remembered level to the devices found then.
    volumeDecidedFor.store (engine->isUsbConnected() ? volumeDecisionFor (generation) : (int) AdapterNone);
    const bool reachesNetwork = measurementRunning.load()
                                || (generation == AdapterLegacyG && v > kLowestVolumeDb)
                                || (generation == AdapterReferenceController && ! controllerAdjustsItsOwnLevel (generation));

    const double dim = dimActive.load() ? kDimOffsetDb : 0.0;
    engine->setMasterLevel (reachesNetwork ? (float) ((double) v + dim + offset) : kOffDb);
}

// A volume key's step: the level reaches the network, and the adapter's record when it moved;
// during a group switch's silence only at the switch's end.
void MainController::applyVolumeStep (float v, double previousLevel)
{
    if (! keepLevelForSwitchEnd (v))
    {
        applyVolume (v);
        if ((double) v != previousLevel)
        {
            Z120VolumeSettings record = adapter->volumeSettings();
            record.level = v;
            adapter->setVolume (record, false);
        }
    }
    levelChanged.sendChangeMessage();
}

void MainController::volumeUp()
{
    if (adapter == nullptr || adapter->hasWiredPotentiometer())
        return;

    const Lock lock (nodeListMutex);
    const double level = userLevelLocked();
    float v = hnet::toSingle (level + kVolumeStepDb);
    if (v > kHighestVolumeDb)
        v = kHighestVolumeDb;
    const float limit = volumeMaxLimit();
    if (v > limit)
        v = limit;

    applyVolumeStep (v, level);
}

void MainController::volumeDown()
{
    if (adapter == nullptr || adapter->hasWiredPotentiometer())
        return;

    const Lock lock (nodeListMutex);
    const double level = userLevelLocked();
    const float v = atLeastLowest (hnet::toSingle (level - kVolumeStepDb));

    applyVolumeStep (v, level);
}

float MainController::getVolume() const
{
    return adapter != nullptr ? hnet::toSingle (adapter->volumeSettings().level) : kLowestVolumeDb;
}

float MainController::getUserLevel()
{
    if (adapter == nullptr)
        return kLowestVolumeDb;
    const Lock lock (nodeListMutex);
    return hnet::toSingle (userLevelLocked());
}

double MainController::userLevelLocked() const
{
    return switchSilenceKeepsLevels() ? groupSwitchSilence.userLevel : adapter->volumeSettings().level;
}

bool MainController::controllerAdjustsItsOwnLevel (int generation) const
{
    return generation == AdapterReferenceController && ! outputTakesNetworkLevel (adapter->connectorSettings());
}

int MainController::volumeDecisionFor (int generation) const
{
    return generation * 2 + (controllerAdjustsItsOwnLevel (generation) ? 1 : 0);
}

bool MainController::switchSilenceKeepsLevels() const
{
    const GroupSwitchSilence& silence = groupSwitchSilence;
    return silence.switches > 0 && setupModel != nullptr && silence.setup.lock() == setupModel;
}

bool MainController::keepLevelForSwitchEnd (float dB)
{
    if (! switchSilenceKeepsLevels())
        return false;
    groupSwitchSilence.userLevel = dB;
    groupSwitchSilence.userActed = true;
    return true;
}

void MainController::takeReferenceControllerKeys()
{
    if (engine == nullptr || measurementRunning.load() || adapter->generationCode.load() != AdapterReferenceController
        || ! adapter->online.load())
        return;
    const Lock lock (nodeListMutex);
    (void) adapter->queryVolume();
}

void MainController::showOnReferenceController (double dB)
{
    Z120VolumeSettings record = adapter->volumeSettings();
    if (record.level == dB)
        return;
    record.level = dB;
    adapter->setVolume (record, false);
}

void MainController::keepReferenceControllerSilent()
{
    if (! switchSilenceKeepsLevels() || ! controllerAdjustsItsOwnLevel (adapter->generationCode.load())
        || adapter->volumeSettings().level == (double) kLowestVolumeDb)
        return;
    // A key pressed since the pass read the controller is taken before the silence goes over it.
    takeReferenceControllerKeys();
    // A key's mute walks the nodes, which lets the switch in: it may have ended meanwhile.
    if (switchSilenceKeepsLevels())
        showOnReferenceController (kLowestVolumeDb);
}

void MainController::rememberLevelBeforePreset()
{
    if (! adapter->volumeSettings().presetState)
        presetReturn = PresetReturn { adapter->volumeSettings().level, userLevelLocked() };
}

double MainController::levelAfterPresetKey (double dB, bool presetOn)
{
    const auto back = presetReturn;
    presetReturn.reset();
    if (presetOn || ! back.has_value())
        return dB;
    const float reported = hnet::toSingle (dB);
    // In a switch's silence the key's level may have been written over by the silence before
    // the controller was read again: it reports what it was last shown.
    const bool writtenOver = switchSilenceKeepsLevels() && reported == hnet::toSingle (adapter->volumeSettings().level);
    if (reported == hnet::toSingle (back->controllerGoesBackTo) || writtenOver)
        return back->userLevel;
    return dB;
}

// The reference controller shows a group switch's silence as its level: a level its knob turns
// while that silence stands was turned from the level it showed, and moves the user's level by
// as much. The record then takes the level the controller shows, from which its next report is
// turned; the user's level waits for the switch's end.
void MainController::AdapterLink::setVolume (float dB, const juce::String& source)
{
    const Lock lock (controller.nodeListMutex);
    if (! controller.switchSilenceKeepsLevels())
    {
        controller.setVolume (dB, source);
        return;
    }
    const double turned = controller.groupSwitchSilence.userLevel + ((double) dB - controller.adapter->volumeSettings().level);
    controller.showOnReferenceController (dB);
    controller.setVolume (hnet::toSingle (turned), source);
}

// The preset key takes the controller to a level of its own, not by a turn: the preset's level,
// or turning it off, the level the controller showed before. When it was turned on during a
// switch's silence, the controller showed the silence then, and the user's level is meant.
void MainController::AdapterLink::setVolumeByPresetKey (float dB, bool presetOn, const juce::String& source)
{
    const Lock lock (controller.nodeListMutex);
    const double level = controller.levelAfterPresetKey (dB, presetOn);
    if (presetOn)
        controller.rememberLevelBeforePreset();
    if (controller.switchSilenceKeepsLevels())
        controller.showOnReferenceController (dB);
    controller.setVolume (hnet::toSingle (level), source);
}

void MainController::pressReferenceControllerPreset (bool on, const juce::String& source)
{
    if (adapter == nullptr)
        return;
    const Lock lock (nodeListMutex);
    takeReferenceControllerKeys();
    Z120VolumeSettings record = adapter->volumeSettings();
    if (record.presetState == on)
        return;   // the controller's own key did it first
    if (on)
    {
        const float presetLevel = hnet::toSingle (record.presetLevel);
        lightPresetAfterKeys (presetLevel);
        setVolume (presetLevel, source);
        return;
    }
    const auto back = presetReturn;
    presetReturn.reset();
    record.presetState = false;
    adapter->setVolume (record, false);
    if (back.has_value())
        setVolume (hnet::toSingle (back->userLevel), source);
    else
        levelChanged.sendChangeMessage();
}

void MainController::lightReferenceControllerPreset (float presetLevel)
{
    if (adapter == nullptr)
        return;
    const Lock lock (nodeListMutex);
    takeReferenceControllerKeys();
    lightPresetAfterKeys (presetLevel);
}

void MainController::lightPresetAfterKeys (float presetLevel)
{
    rememberLevelBeforePreset();
    Z120VolumeSettings record = adapter->volumeSettings();
    record.presetLevel = presetLevel;
    record.presetState = true;
    adapter->setVolume (record, false);
}

void MainController::showPresetLampForLevel (float firstPreset, float secondPreset)
{
    if (adapter == nullptr)
        return;
    const Lock lock (nodeListMutex);
    const auto lit = [&] {
        const float level = hnet::toSingle (userLevelLocked());
        return level == firstPreset && level != secondPreset;
    };
    if (adapter->volumeSettings().presetState == lit())
        return;
    takeReferenceControllerKeys();
    Z120VolumeSettings record = adapter->volumeSettings();
    record.presetState = lit();
    if (! record.presetState)
        presetReturn.reset();   // the preset is over: its level was left another way
    adapter->setVolume (record, false);
}

// ---- mute and dim ----

// One operation under the node-list lock; only the walk over the nodes lets waiting threads in
// between two nodes.
void MainController::setMute (bool on, const juce::String&)
{
    if (adapter == nullptr)
        return;

    const Lock lock (nodeListMutex);
    applyVolume (hnet::toSingle (userLevelLocked()));
    if (setupModel != nullptr)
    {
        setupModel->volumeMute = on;
        // Kept alive while the walk lets other threads in.
        const std::shared_ptr<SetupModel> model = setupModel;
        model->setMuteAll (on);
    }

    // A mute the remote asked for is answered by this one.
    adapter->keyPending.store (false);
    adapter->muteRequest.store (0);

    Z120VolumeSettings record = adapter->volumeSettings();
    record.mute = on;
    adapter->setVolume (record, false);
    levelChanged.sendChangeMessage();
}

void MainController::setDim (bool on, const juce::String&)
{
    if (adapter == nullptr)
        return;

    const Lock lock (nodeListMutex);
    dimActive.store (on);
    applyVolume (hnet::toSingle (userLevelLocked()));
    if (setupModel != nullptr)
        setupModel->volumeDim = on;

    Z120VolumeSettings record = adapter->volumeSettings();
    record.dim = on;
    adapter->setVolume (record, false);
    levelChanged.sendChangeMessage();
}

bool MainController::isMuteActive() const
{
    return adapter != nullptr && adapter->volumeSettings().mute;
}

bool MainController::isDimActive() const
{
    return adapter != nullptr && adapter->volumeSettings().dim;
}

// ---- power ----

void MainController::sendPowerFrame (uint8_t address, hnet::PowerState state)
{
    if (engine == nullptr)
        return;
    const std::lock_guard<std::mutex> guard (framesLock);
    hnet::encodePowerState (*frames, address, state);
    (void) engine->exchange (*frames);   // sent once; a device that misses it keeps its state
}

bool MainController::nextStepOf (const SetupModel* model, const GroupRecord* group)
{
    nodeListMutex.letWaitersIn();
    return setupModel.get() == model && getActiveGroup() == group;
}

// Frame by frame under the node-list lock, which is released during the waits between them (they
// belong to the devices' power sequence) and lets waiting threads in between two devices. The
// sequence stops when the setup or its active group changed meanwhile.
void MainController::setPower (bool on, const juce::String&)
{
    if (adapter == nullptr)
        return;

    const Lock lock (nodeListMutex);
    const std::shared_ptr<SetupModel> model = setupModel;
    const GroupRecord* group = getActiveGroup();
    if (model != nullptr)
        model->systemPowerStatus = on ? 1 : 0;

    // A pause without the lock; false when the sequence is to stop.
    const auto pauseThenGoOn = [&] (int ms) {
        nodeListMutex.whileReleased ([ms] { platform::pause (ms); });
        return nextStepOf (model.get(), group);
    };

    if (! on)
    {
        resetSignalDetection();
        signalDetectionArmed.store (false);
        resetSignalDetection();
        sendPowerFrame (hnet::kBroadcast, PowerState::Standby);
        if (! pauseThenGoOn (kPowerFramePauseMs))
            return;
        sendPowerFrame (hnet::kBroadcast, PowerState::Standby);
        if (! pauseThenGoOn (kPowerFramePauseMs))
            return;
        sendPowerFrame (hnet::kBroadcast, PowerState::Off);
        if (! pauseThenGoOn (kPowerFramePauseMs))
            return;
        sendPowerFrame (hnet::kBroadcast, PowerState::Off);
    }
    else
    {
        resetSignalDetection();
        if (! pauseThenGoOn (kPowerFramePauseMs))
            return;
        sendPowerFrame (hnet::kBroadcast, PowerState::Wake);
        if (! pauseThenGoOn (kPowerFramePauseMs))
            return;
        sendPowerFrame (hnet::kBroadcast, PowerState::Wake);
        if (! pauseThenGoOn (kPowerOnPauseMs))
            return;
        sendPowerFrame (hnet::kBroadcast, PowerState::On);
        if (! pauseThenGoOn (kPowerFramePauseMs))
            return;
        for (const auto& node : nodesUnderLock())
        {
            if (! nextStepOf (model.get(), group))
                return;
            // Addresses are those the engine gave out, 2 to 124. A TE channel shares its
            // subwoofer's address, whose frame stands for it.
            if (node->address() == 0 || node->isTeChannel())
                continue;
            sendPowerFrame ((uint8_t) node->address(), node->inGroup() ? PowerState::On : PowerState::Standby);
        }
    }

    if (! pauseThenGoOn (kPowerFramePauseMs))
        return;
    adapter->setVolume (adapter->volumeSettings(), false);
    controllerStateChanged.sendChangeMessage();
}

bool MainController::autoShutDown()
{
    bool shutDown = false;
    {
        const Lock lock (nodeListMutex);
        shutDown = setupModel != nullptr && setupModel->automaticShutDown;
    }
    if (shutDown)
        setPower (false, kControllerSource);
    return true;
}

bool MainController::applyStartupPower()
{
    bool powerUp = false;
    {
        const Lock lock (nodeListMutex);
        powerUp = setupModel != nullptr && (setupModel->automaticPowerUp || setupModel->systemPowerStatus == 1);
    }
    setPower (powerUp, kControllerSource);
    return true;
}

int MainController::getSystemPowerStatus()
{
    const Lock lock (nodeListMutex);
    return setupModel != nullptr ? setupModel->systemPowerStatus : 0;
}

// ---- bypasses ----

void MainController::setBassManagementBypass (bool on, const juce::String&)
{
    if (adapter == nullptr)
        return;

    bassManagementBypassActive.store (on);
    if (engine != nullptr)
        engine->setMasterLevel (kSilenceDb);
    platform::pause (kBypassSilencePauseMs);
    if (engine != nullptr)
        sendBassManagementBypass (on);
    {
        const Lock lock (nodeListMutex);
        if (setupModel != nullptr)
            setupModel->subwooferBypass = on;
    }
    platform::pause (kBassManagementSettlePauseMs);

    applyVolume (getUserLevel());
    adapter->setVolume (adapter->volumeSettings(), false);

    bool bassManaged = false;
    {
        const Lock lock (nodeListMutex);
        bassManaged = setupModel != nullptr && setupModel->hasBassManagedSubwoofer();
    }
    Z120AudioSettings audio = adapter->audioSettings();
    audio.bmEnabled = bassManaged;
    audio.bmState = bassManaged && on;
    adapter->setAudio (audio, false);

    controllerStateChanged.sendChangeMessage();
}

// Walks the nodes under the node-list lock.
void MainController::setCalibrationBypass (bool on, const juce::String&)
{
    if (adapter == nullptr)
        return;

    const Lock lock (nodeListMutex);
    calibrationBypassActive.store (on);
    if (engine != nullptr)
        engine->setMasterLevel (kSilenceDb);

    for (const auto& node : nodesUnderLock())
    {
        if (! node->online() || ! node->inGroup())
            continue;
        if (on)
            node->model()->setBypass (false);   // neutral filters and delay, levels kept
        else
            node->model()->sendAllSettings();
    }

    if (engine != nullptr)
        sendBassManagementBypass (bassManagementBypassActive.load());
    platform::pause (kBypassSilencePauseMs);
    applyVolume (hnet::toSingle (userLevelLocked()));
    adapter->setVolume (adapter->volumeSettings(), false);
}

// ---- meters ----

bool MainController::getMeterLevels (int& rms, int& peak)
{
    if (adapter == nullptr)
        return true;

    if (engine != nullptr && adapter->generation() == AdapterReferenceController)
    {
        rms = adapter->microphoneRmsDb();
        peak = adapter->microphonePeakDb();
        return true;
    }

    const double correction = kMicrophoneReferenceDb + adapter->microphoneSensitivity()
                              + adapter->microphoneSensitivityCorrection();
    rms = wholeDb ((double) adapter->microphoneRmsDb() + correction);
    peak = wholeDb ((double) adapter->microphonePeakDb() + correction);
    return true;
}

// ---- knob, remote keys and wired knob ----

void MainController::applyLevelStep (double level, float d)
{
    const Lock lock (nodeListMutex);
    float v = hnet::toSingle (level + (double) d);
    if (v > kHighestVolumeDb)
        v = kHighestVolumeDb;
    else if (v < kLowestVolumeDb && level > kLowestVolumeDb)
        v = kLowestVolumeDb;

    if (level >= kLowestVolumeDb && level <= kHighestVolumeDb && (double) v != level)
        setVolume (v, kControllerSource);
}

// One operation under the node-list lock: the reader is read (the setup detaches it under that
// lock before deleting it) and its step applied.
void MainController::handlePowerMateEvents()
{
    if (adapter == nullptr)
        return;

    const Lock lock (nodeListMutex);
    float delta = 0.0f;
    bool pressed = false;
    bool read = false;
    if (setupModel != nullptr)
        if (hovPowerMateUSB* knob = setupModel->getPowerMate())
            read = knob->readAndReset (delta, pressed);
    if (! read)
        return;

    const Z120VolumeSettings current = adapter->volumeSettings();
    if (delta != 0.0f)
        applyLevelStep (userLevelLocked(), delta);   // a press in the same pass is dropped
    else if (pressed)
        setMute (! current.mute, kControllerSource);
    else
        return;

    controllerStateChanged.sendChangeMessage();
}

// One operation under the node-list lock (a group step lets waiting threads in between devices).
void MainController::handleRemoteControlEvents()
{
    if (adapter == nullptr)
        return;

    const Lock lock (nodeListMutex);
    const bool enabled = setupModel != nullptr && setupModel->rfRemoteEnabled;
    if (! enabled || ! adapter->keyPending.load())
        return;

    const Z120VolumeSettings current = adapter->volumeSettings();
    const double level = userLevelLocked();
    if (adapter->lastKey.get() == kPowerKey)
        controllerStateChanged.sendChangeMessage();

    adapter->keyPending.store (false);
    const int muteRequest = adapter->takeMuteRequest();
    const float d = (float) (adapter->takeVolumeStep() * kVolumeStepDb);
    const int groupStep = adapter->takeGroupStep();

    int active = 0;
    int count = 0;
    if (setupModel != nullptr)
    {
        active = setupModel->getActiveGroupIndex();
        count = setupModel->groupCount();
    }
    if (groupStep == -1 && active > 1)
        activatePreviousGroup();
    else if (groupStep == 1 && active < count)
        activateNextGroup();

    if (d != 0.0f)
        applyLevelStep (level, d);
    else if (muteRequest != 0)
        setMute (! current.mute, kControllerSource);
}

void MainController::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (adapter == nullptr || source != &adapter->potentiometerChanged)
        return;

    // The first notification reports the knob as it stood before the program started.
    if (potentiometerNotifications.fetch_add (1) > 0)
        setVolume (adapter->potentiometerLevelDb(), {});

    // During a group switch's silence the record shows the silence: the user's level is re-applied.
    const Z120VolumeSettings current = adapter->volumeSettings();
    setVolume (getUserLevel(), {});
    setMute (current.mute, {});
    setDim (current.dim, {});
}
