// What a received message does: the log line, the channel filter, the row that matches and its
// action on the controller.
#include "MidiHandler.h"

#include "MidiMessageText.h"
#include "adapter/Adapter.h"
#include "core/MainController.h"
#include "core/NodeListLock.h"
#include "core/SetupModel.h"
#include "node/NodeRecord.h"

#include <algorithm>

namespace
{
using Lock = std::lock_guard<NodeListLock>;
// Tag passed with the mute, dim, power, volume and bypass changes made here. activateGroup and the
// solo and mute calls on the setup model take none.
const juce::String kSource ("midi");

// Rows are tried in this order and only the first match acts; the device rows answer CC only.
constexpr MidiFunction kTryOrder[] = {
    MidiFunction::mute,           MidiFunction::bmBypass,       MidiFunction::dim,
    MidiFunction::power,          MidiFunction::volume,         MidiFunction::volumeUp,
    MidiFunction::volumeDown,     MidiFunction::groupChange,    MidiFunction::activatePresetLevel1,
    MidiFunction::activatePresetLevel2, groupRowFunction (1),   groupRowFunction (2),
    groupRowFunction (3),         groupRowFunction (4),         groupRowFunction (5),
    groupRowFunction (6),         groupRowFunction (7),         groupRowFunction (8),
    groupRowFunction (9),         groupRowFunction (10),        MidiFunction::groupUp,
    MidiFunction::groupDown,      MidiFunction::soloDev,        MidiFunction::muteDev,
};

// Keeps the two device rows out of the program change search, since a program change has no value
// byte to carry a layout position.
bool isDeviceRow (MidiFunction function)
{
    return function == MidiFunction::soloDev || function == MidiFunction::muteDev;
}
} // namespace

// Runs log, filter, row search and action as one unit under the mutex. That mutex is not
// recursive, so nothing an action calls synchronously may come back into handleMessage on the same
// thread.
void MidiHandler::handleMessage (const juce::MidiMessage& message, const juce::String& source)
{
    const std::lock_guard<std::mutex> lock (mutex);
    // While disabled, a message is neither logged nor acted on.
    if (! enabled)
        return;

    // Logged ahead of the channel filter, so messages on other channels and kinds that no row can
    // match still show up in the log.
    appendLogLine (message, source);
    // System messages have channel 0 and so cannot match a configured channel of 1 to 16. The size
    // check must come before byte 1 is read below.
    if (midimessagetext::channelOf (message) != current.channel || message.getRawDataSize() < 2)
        return;

    // The low four bits held the channel, which is already checked; the upper four give the kind.
    // Status 0xB2 becomes 0xB0, a control change.
    const int status = message.getRawData()[0] & 0xF0;
    const int number = message.getRawData()[1];
    if (status == 0xB0)
    {
        // A control change cut short counts as value 0, which a Momentary row takes as a release.
        const int value = message.getRawDataSize() > 2 ? message.getRawData()[2] : 0;
        if (const auto function = matchingFunction (MidiMessageCommand::ControlChange, number))
            actOnControlChange (*function, value);
    }
    else if (status == 0xC0)
    {
        if (const auto function = matchingFunction (MidiMessageCommand::ProgramChange, number))
            actOnProgramChange (*function);
    }
}

// Linear search through kTryOrder. If the mute and dim rows are both enabled for CC 20, mute is
// returned and dim is never reached. A function left out of kTryOrder can't be matched, so a new
// row needs an entry there as well as a case in both action switches.
std::optional<MidiFunction> MidiHandler::matchingFunction (MidiMessageCommand command, int number) const
{
    for (const MidiFunction function : kTryOrder)
    {
        if (command == MidiMessageCommand::ProgramChange && isDeviceRow (function))
            continue;
        const MidiFunctionRow& row = current.row (function);
        if (row.enabled && row.command == command && row.number == number)
            return function;
    }
    return std::nullopt;
}

// A Toggle row acts on every value, a Momentary one on a press (a value above 0) only, so a
// button that sends 127 and then 0 switches once.
bool MidiHandler::rowActs (MidiFunction function, int value) const
{
    return current.row (function).isToggle() || value > 0;
}

// The user's level: during a group switch's silence, the level from before it.
float MidiHandler::currentLevel() const
{
    // Without an adapter there is no user level to ask for and 0 stands in, so a step is then
    // counted from 0.
    return controller.getAdapter() != nullptr ? controller.getUserLevel() : 0.0f;
}

// A legacy USB adapter's wired volume potentiometer holds the level.
bool MidiHandler::potentiometerInControl() const
{
    // No adapter counts as no potentiometer, which lets volume control changes through to the
    // controller.
    const Adapter* adapter = controller.getAdapter();
    return adapter != nullptr && adapter->hasWiredPotentiometer();
}

// On a Toggle row the value is the wanted state, on a Momentary row a value above 0 flips the
// present state. For the mute row, 127 followed by 0 therefore means on and then off with Toggle,
// but a single flip with Momentary.
void MidiHandler::actOnControlChange (MidiFunction function, int value)
{
    const bool isToggleRow = current.row (function).isToggle();
    switch (function)
    {
        case MidiFunction::mute:
            if (isToggleRow)
                controller.setMute (value != 0, kSource);
            else if (value > 0)
                controller.setMute (! controller.isMuteActive(), kSource);
            break;
        case MidiFunction::bmBypass:
            if (isToggleRow)
            {
                // The answer is copied out in an inner scope so that the node-list lock is
                // released before the controller is called. Without a bass-managed subwoofer the
                // message has no effect.
                bool bassManaged = false;
                {
                    const Lock lock (controller.nodeListMutex);
                    const SetupModel* setup = controller.getSetupModel();
                    bassManaged = setup != nullptr && setup->hasBassManagedSubwoofer();
                }
                if (bassManaged)
                    controller.setBassManagementBypass (value != 0, kSource);
            }
            else if (value > 0)
            {
                toggleBassManagementBypass();
            }
            break;
        case MidiFunction::dim:
            if (isToggleRow)
                controller.setDim (value != 0, kSource);
            else if (value > 0)
                controller.setDim (! controller.isDimActive(), kSource);
            break;
        case MidiFunction::power:
            if (isToggleRow)
                controller.setPower (value > 0, kSource);
            else if (value > 0)
                togglePower();
            break;
        case MidiFunction::volume:
            // When the wired potentiometer holds the level, the message is dropped rather than
            // competing with it.
            if (! potentiometerInControl())
            {
                // Values 0..127 map to -127..0 dB: 100 gives -27 dB, and volumeFeedbackValue turns
                // -27 back into 100. Value 0 would give -127 and is sent on as -130 instead. The
                // cap at 127 keeps the result from rising above 0 dB.
                const float level = (float) (std::min (value, 127) - 127);
                controller.setVolume (level <= -127.0f ? -130.0f : level, kSource);
            }
            break;
        case MidiFunction::volumeUp:
        case MidiFunction::volumeDown:
            // Steps on a press whatever the row's Toggle setting; without the check for a value
            // above 0, the release would step a second time.
            if (! potentiometerInControl() && value > 0)
                stepVolume (function == MidiFunction::volumeUp ? 1.0 : -1.0);
            break;
        case MidiFunction::groupChange:
        {
            // The value is the group number itself, counted from 1. With 4 groups, values 0 and 5
            // are ignored. The count is read under the lock, which is released before the group is
            // activated.
            int count = 0;
            {
                const Lock lock (controller.nodeListMutex);
                const SetupModel* setup = controller.getSetupModel();
                count = setup != nullptr ? setup->groupCount() : 0;
            }
            if (value >= 1 && value <= count)
                controller.activateGroup (value);
            break;
        }
        case MidiFunction::activatePresetLevel1:
        case MidiFunction::activatePresetLevel2:
            if (value > 0)
                activatePresetLevel (function == MidiFunction::activatePresetLevel1 ? 1 : 2);
            // Sent on a release too, although that changes no level, so the control surface is
            // told the actual state after both halves of a button press.
            sendVolumeFeedback();
            sendPresetLevelFeedback();
            break;
        case MidiFunction::soloDev:
        case MidiFunction::muteDev:
            // Value 0 returns the whole setup to normal. Any other value is a layout position: 5
            // on the solo row toggles solo for the device at position 5.
            if (value == 0)
            {
                const Lock lock (controller.nodeListMutex);
                if (SetupModel* setup = controller.getSetupModel())
                    setup->setAllNormal();
            }
            else
            {
                toggleDevice (value, function == MidiFunction::soloDev);
            }
            break;
        case MidiFunction::activateGroup1:
        case MidiFunction::activateGroup2:
        case MidiFunction::activateGroup3:
        case MidiFunction::activateGroup4:
        case MidiFunction::activateGroup5:
        case MidiFunction::activateGroup6:
        case MidiFunction::activateGroup7:
        case MidiFunction::activateGroup8:
        case MidiFunction::activateGroup9:
        case MidiFunction::activateGroup10:
        case MidiFunction::groupUp:
        case MidiFunction::groupDown:
            // The row's own number goes along because switchGroup uses it to find out which group
            // row, if any, was meant.
            if (rowActs (function, value))
                switchGroup (function, current.row (function).number);
            break;
    }
}

// A program change has no value, so there is no release to filter out and the Toggle setting plays
// no part: each message counts as one press and the on/off functions flip their present state.
void MidiHandler::actOnProgramChange (MidiFunction function)
{
    switch (function)
    {
        case MidiFunction::mute:
            controller.setMute (! controller.isMuteActive(), kSource);
            break;
        case MidiFunction::bmBypass:
            toggleBassManagementBypass();
            break;
        case MidiFunction::dim:
            controller.setDim (! controller.isDimActive(), kSource);
            break;
        case MidiFunction::power:
            togglePower();
            break;
        case MidiFunction::volumeUp:
        case MidiFunction::volumeDown:
            stepVolume (function == MidiFunction::volumeUp ? 1.0 : -1.0);
            break;
        case MidiFunction::activatePresetLevel1:
        case MidiFunction::activatePresetLevel2:
            activatePresetLevel (function == MidiFunction::activatePresetLevel1 ? 1 : 2);
            sendVolumeFeedback();
            break;
        case MidiFunction::activateGroup1:
        case MidiFunction::activateGroup2:
        case MidiFunction::activateGroup3:
        case MidiFunction::activateGroup4:
        case MidiFunction::activateGroup5:
        case MidiFunction::activateGroup6:
        case MidiFunction::activateGroup7:
        case MidiFunction::activateGroup8:
        case MidiFunction::activateGroup9:
        case MidiFunction::activateGroup10:
        case MidiFunction::groupUp:
        case MidiFunction::groupDown:
            switchGroup (function, current.row (function).number);
            break;
        case MidiFunction::volume:
        case MidiFunction::groupChange:
        case MidiFunction::soloDev:
        case MidiFunction::muteDev:
            break;   // their value comes with a CC; a PC does nothing
    }
}

// Checks for a bass-managed subwoofer under the lock, then flips the bypass state after releasing
// it. Without a setup or such a subwoofer nothing changes. Both the Momentary CC and the program
// change path come through here.
void MidiHandler::toggleBassManagementBypass()
{
    bool bassManaged = false;
    {
        const Lock lock (controller.nodeListMutex);
        const SetupModel* setup = controller.getSetupModel();
        bassManaged = setup != nullptr && setup->hasBassManagedSubwoofer();
    }
    if (bassManaged)
        controller.setBassManagementBypass (! controller.isBassManagementBypassActive(), kSource);
}

void MidiHandler::togglePower()
{
    // Only status 1 counts as on. Any other status, not just an off state, makes the toggle switch
    // the power on.
    controller.setPower (controller.getSystemPowerStatus() != 1, kSource);
}

// direction is 1 or -1 and is scaled by the configured step: from -30 dB with a step of 2, up
// gives -28. checkPresetRows has to come last because it reads the user level back after the
// change.
void MidiHandler::stepVolume (double direction)
{
    const float level = currentLevel();
    controller.setVolume ((float) (level + direction * current.volumeStep), kSource);
    checkPresetRows();
}

// Copies the preset out under the lock and sets the volume after releasing it. Without a setup it
// returns early and the level stays as it was, rather than jumping to the 0 that preset starts
// with.
void MidiHandler::activatePresetLevel (int which)
{
    float preset = 0.0f;
    {
        const Lock lock (controller.nodeListMutex);
        const SetupModel* setup = controller.getSetupModel();
        if (setup == nullptr)
            return;
        preset = setup->getPresetLevel (which);
    }
    controller.setVolume (preset, kSource);
}

// After a volume step: a Toggle preset row lights when the level reached its preset.
void MidiHandler::checkPresetRows()
{
    float preset1 = 0.0f, preset2 = 0.0f;
    {
        const Lock lock (controller.nodeListMutex);
        const SetupModel* setup = controller.getSetupModel();
        if (setup == nullptr)
            return;
        preset1 = setup->getPresetLevel (1);
        preset2 = setup->getPresetLevel (2);
    }
    const float level = currentLevel();
    // The comparison is exact, so a row lights only when a step lands on its preset. From -30 in
    // steps of 3, a preset of -20 is passed between -21 and -18 without lighting. If both presets
    // are equal, the first row wins. This method only sends 127; the zeros come from
    // sendPresetLevelFeedback.
    if (level == preset1)
    {
        if (current.row (MidiFunction::activatePresetLevel1).isToggle())
            sendFeedbackMessage (MidiFunction::activatePresetLevel1, 127);
    }
    else if (level == preset2)
    {
        if (current.row (MidiFunction::activatePresetLevel2).isToggle())
            sendFeedbackMessage (MidiFunction::activatePresetLevel2, 127);
    }
}

// Works out a target group g, activates it if it exists, then darkens the other group rows. g
// starts as the active group, so the up and down rows have something to step from; without a setup
// both g and count stay 0.
void MidiHandler::switchGroup (MidiFunction function, int number)
{
    int g = 0, count = 0;
    {
        const Lock lock (controller.nodeListMutex);
        const SetupModel* setup = controller.getSetupModel();
        if (setup != nullptr)
        {
            g = setup->getActiveGroupIndex();
            count = setup->groupCount();
        }
    }

    // A group row with this number names its group directly, the lowest k first. The up or down
    // step applies only when there is none.
    bool byGroupRow = false;
    for (int k = 1; k <= kMidiGroupRows && ! byGroupRow; ++k)
    {
        if (current.row (groupRowFunction (k)).number == number)
        {
            g = k;
            byGroupRow = true;
        }
    }
    if (! byGroupRow)
    {
        // The ends do not wrap.
        if (function == MidiFunction::groupUp && g < count)
            ++g;
        else if (function == MidiFunction::groupDown && g > 1)
            --g;
    }

    // Group row 7 in a setup of 4 groups fails this test and activates nothing. With 3 groups, an
    // up message on group 3 leaves g at 3, passes, and activates group 3 again.
    if (g >= 1 && g <= count)
    {
        controller.activateGroup (g);   // even when it is the active group already
        // The switch ends at the user's level: the one from before, or one set meanwhile. Read
        // and set as one step, so that a level set on another thread is not written over.
        const Lock lock (controller.nodeListMutex);
        controller.setVolume (currentLevel(), kSource);
    }

    // The other group rows go dark; the active row's 127 follows from the controller's state
    // broadcast (sendAllFeedback).
    groupFeedbackRunning.store (true);
    // Runs even when no group was activated. Only Toggle rows receive feedback: with g at 2, rows
    // 1 and 3 to 10 are sent 0 if they are Toggle rows.
    for (int k = 1; k <= kMidiGroupRows; ++k)
        if (k != g && current.row (groupRowFunction (k)).isToggle())
            sendFeedbackMessage (groupRowFunction (k), 0);
    groupFeedbackRunning.store (false);
}

// Solo (or mute) of the device at a layout position: the same message again ends it.
void MidiHandler::toggleDevice (int position, bool solo)
{
    // The copied list holds shared pointers, which keep the records alive for the rest of the
    // method even if the controller's own list changes.
    std::vector<std::shared_ptr<NodeRecord>> nodes;
    controller.copyNodeList (nodes);

    const Lock lock (controller.nodeListMutex);
    SetupModel* setup = controller.getSetupModel();
    if (setup == nullptr)
        return;
    // Takes the first record at the position; empty entries are skipped, and an unused position
    // ends the method without a change.
    const auto node = std::find_if (nodes.begin(), nodes.end(),
                                    [position] (const auto& each) { return each != nullptr && each->layoutPositionIndex() == position; });
    if (node == nodes.end())
        return;
    // The state counts only for a device in the group. Ending a solo or mute resets the whole
    // setup, not just this device. A mute message for a soloed device doesn't match "muted", so it
    // mutes the device instead of ending the solo.
    if ((*node)->inGroup() && (*node)->state() == (solo ? "soloed" : "muted"))
        setup->setAllNormal();
    else if (solo)
        setup->setDeviceSoloed (**node, true, false);
    else
        setup->setDeviceMuted (**node, true, false);
}
