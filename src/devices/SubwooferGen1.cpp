/*
 * Sends the settings, activation, store and reset sequences of this subwoofer, with the shared
 * steps taken from Gen1SubwooferModel. Activation, storing and factory reset give up with false
 * when the device is offline, and a sequence that returns a result stops at the first checked step
 * that fails.
 */
#include "SubwooferGen1.h"

#include "hnet/Encoders.h"
#include "platform/Pause.h"

#include <algorithm>

namespace
{
constexpr int kAfterStartupLevelMs = 100;
constexpr uint8_t kStoredStartupLevel = 0x23;
constexpr uint8_t kActivationStore = 0x31;
constexpr uint8_t kSubGen1ActivateControl = 0x01;
} // namespace

SubwooferGen1::SubwooferGen1()
    : Gen1SubwooferModel ({ kClassName, true, "0", true, true, 0.0 })
{
}

// True means that the device was online and the request was handed over, not that it was
// acknowledged.
bool SubwooferGen1::sendActivateControl()
{
    if (! isOnline())
        return false;
    (void) sendRequestWhenOnline (HNetCommand::Control, { kSubGen1ActivateControl });   // the reply is not read
    return true;
}

void SubwooferGen1::sendAllSettings()
{
    // Bypass and the level offset are cleared in the model before resendSettings runs, and control
    // is activated ahead of the settings.
    bypass = false;
    (void) sendActivateControl();
    modeLevelOffsetDb = 0.0;
    resendSettings();
    // Plain operation, twice.
    for (int i = 0; i < 2; ++i)
        (void) setOperatingMode (false, false, false, false, false, false, false, false, false, 0, 0);
    sendResendEnd();
}

bool SubwooferGen1::prepareMeasurement (float, int, bool bypassOn, bool sendCrossover, bool)
{
    // The unnamed arguments have no effect here; only the bypass and crossover choices are passed
    // on.
    return runMeasurementSetUp (bypassOn, 0.0, sendCrossover);
}

bool SubwooferGen1::storeSettings()
{
    return isOnline() && pauseAndStore (true, true);
}

bool SubwooferGen1::factoryReset()
{
    if (! isOnline())
        return false;
    setBypass (false);
    // An unacknowledged startup level ends the reset before finishFactoryReset, although bypass
    // has already been switched off.
    if (! setStartupLevel (0.0))
        return false;
    return finishFactoryReset();
}

bool SubwooferGen1::activateControl()
{
    if (! sendActivateControl())
        return false;
    // Sent after the control request; its result is the one the caller gets.
    return sendRequestWhenOnline (HNetCommand::Memory, { kActivationStore, 0x01 });
}

bool SubwooferGen1::setStartupLevel (double dB)
{
    const bool acknowledged = sendWhenOnline ([dB] (HNetMessage& m, uint8_t a) {
        hnet::beginRequest (m, a, HNetCommand::Memory);
        m.tx.append (kStoredStartupLevel);
        // Levels above 0 dB are capped: 3.0 is sent as 0.0, and -6.0 stays as it is.
        hnet::appendWord24 (m.tx, hnet::Q23 (std::min (dB, 0.0)));
        m.tx.append (0x01);
        hnet::endRequest (m);
    });
    if (! acknowledged)
        return false;
    // Waits only after an acknowledgement, so that a following step such as finishFactoryReset
    // does not come at once.
    platform::pause (kAfterStartupLevelMs);
    return true;
}
