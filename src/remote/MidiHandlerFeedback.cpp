// The system's state back to the control surface as CC messages on the MIDI channel.
#include "MidiHandler.h"

#include "adapter/Adapter.h"
#include "core/MainController.h"
#include "core/NodeListLock.h"
#include "core/SetupModel.h"

#include <cmath>

namespace
{
using Lock = std::lock_guard<NodeListLock>;
}

// The other feedback methods all send through here, so they need no check of their own for a
// disabled handler or a missing output. The message goes into the queue, not straight to the
// device.
void MidiHandler::sendFeedbackMessage (MidiFunction function, int value)
{
    if (! enabled || output == nullptr)
        return;
    // The clamp keeps the status byte within 0xB0..0xBF: channel 3 gives 0xB2. The number is cut
    // to seven bits because a MIDI data byte may not have its top bit set.
    const int channel = juce::jlimit (1, 16, current.channel);
    const int number = current.row (function).number & 0x7F;
    feedback.push (juce::MidiMessage ((juce::uint8) (0xB0 + channel - 1), (juce::uint8) number,
                                      (juce::uint8) juce::jlimit (0, 127, value)));
}

void MidiHandler::sendAllFeedback()
{
    sendGroupFeedback();
    sendPresetLevelFeedback();
    sendMuteFeedback();
    sendBmBypassFeedback();
    sendVolumeFeedback();
}

void MidiHandler::sendGroupFeedback()
{
    int active = 0;
    {
        const Lock lock (controller.nodeListMutex);
        if (const SetupModel* setup = controller.getSetupModel())
            active = setup->getActiveGroupIndex();
    }
    // The zeros go into the queue first and the active row's 127 last, so the surface ends on the
    // lit row.
    for (int k = 1; k <= kMidiGroupRows; ++k)
        if (k != active && current.row (groupRowFunction (k)).isToggle())
            sendFeedbackMessage (groupRowFunction (k), 0);
    if (active >= 1 && active <= kMidiGroupRows && current.row (groupRowFunction (active)).isToggle())
        sendFeedbackMessage (groupRowFunction (active), 127);
}

void MidiHandler::sendPresetLevelFeedback()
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
    // At most one preset row is lit. When both presets equal the level, the first gets 127 and the
    // second 0.
    const bool first = level == preset1;
    const bool second = ! first && level == preset2;
    if (current.row (MidiFunction::activatePresetLevel1).isToggle())
        sendFeedbackMessage (MidiFunction::activatePresetLevel1, first ? 127 : 0);
    if (current.row (MidiFunction::activatePresetLevel2).isToggle())
        sendFeedbackMessage (MidiFunction::activatePresetLevel2, second ? 127 : 0);
}

void MidiHandler::sendMuteFeedback()
{
    if (current.row (MidiFunction::mute).isToggle())
        sendFeedbackMessage (MidiFunction::mute, controller.isMuteActive() ? 127 : 0);
}

void MidiHandler::sendDimFeedback()
{
    if (current.row (MidiFunction::dim).isToggle())
        sendFeedbackMessage (MidiFunction::dim, controller.isDimActive() ? 127 : 0);
}

void MidiHandler::sendBmBypassFeedback()
{
    if (current.row (MidiFunction::bmBypass).isToggle())
        sendFeedbackMessage (MidiFunction::bmBypass, controller.isBassManagementBypassActive() ? 127 : 0);
}

void MidiHandler::sendVolumeFeedback()
{
    // Without an adapter the level is taken as -130 dB, which comes out as value 0.
    sendFeedbackMessage (MidiFunction::volume, volumeFeedbackValue (controller.getAdapter() != nullptr ? controller.getUserLevel() : -130.0));
}

int MidiHandler::volumeFeedbackValue (double dB)
{
    // -26.5 dB gives 100.5 and so 100; -130 gives -3 and so 0; +6 gives 133 and so 127. The range
    // is tested on the double because converting an out-of-range double to int is undefined.
    const double value = std::trunc (dB + 127.0);
    if (! (value > 0.0))   // NaN too
        return 0;
    return value >= 127.0 ? 127 : (int) value;
}
