/*
 * Runs the TE subwoofer on top of the first-generation subwoofer's sequences, adding its own
 * activation, store, reset and start-up level. A full resend goes activation, inherited settings,
 * end frame, and carries on even when the activation is not acknowledged. Measurement set-up and
 * the mode frame are handed to the base class with this model's choices.
 */
#include "TESubwooferGen1.h"

#include "hnet/DeviceWord.h"
#include "hnet/Encoders.h"

#include <algorithm>

namespace
{
constexpr double kFilterTextLevelOffsetDb = -3.0;
constexpr uint8_t kTeSubActivateControl = 0x01;
constexpr uint8_t kActivationParameter = 0x09;
} // namespace

TESubwooferGen1::TESubwooferGen1()
    : Gen1SubwooferModel ({ kClassName, false, "", false, false, kFilterTextLevelOffsetDb })
{
}

bool TESubwooferGen1::sendTeActivation()
{
    if (! sendRequestWhenOnline (HNetCommand::Control, { kTeSubActivateControl }))
        return false;
    return sendRequestWhenOnline (HNetCommand::DspParameter, { kActivationParameter, 0x00, 0x00, 0x00, 0xFF });
}

void TESubwooferGen1::sendAllSettings()
{
    // Cleared before the first frame, because this resend ends any bypass.
    bypass = false;
    (void) sendTeActivation();
    resendSettings();
    sendResendEnd();
}

bool TESubwooferGen1::prepareMeasurement (float masterLevelDb, int, bool bypassOn, bool, bool)
{
    return runMeasurementSetUp (bypassOn, masterLevelDb, false);
}

bool TESubwooferGen1::setOperatingMode (bool generator, bool pinkNoise, bool unused, bool sineTone, bool measurement,
                                        bool allDrivers, bool woofer, bool middle, bool tweeter, int level, int frequency)
{
    // The online check has to come first: without a generator the last line gives true, which
    // would hide a device that is offline.
    if (! isOnline())
        return false;
    const bool acknowledged = Gen1SubwooferModel::setOperatingMode (generator, pinkNoise, unused, sineTone, measurement,
                                                                    allDrivers, woofer, middle, tweeter, level, frequency);
    return generator ? acknowledged : true;
}

bool TESubwooferGen1::storeSettings()
{
    // Offline, the && ends the call before the pause.
    return isOnline() && pauseAndStore (false, false);
}

bool TESubwooferGen1::factoryReset()
{
    // The start-up level 0 dB as a DSP parameter, then the common end.
    if (! sendStartupLevelParameter (0.0))
        return false;
    return finishFactoryReset();
}

bool TESubwooferGen1::setStartupLevel (double dB)
{
    // Boost is cut to 0 before encoding: 3.0 becomes 0.0, while -6.5 stays -6.5.
    const double level = (double) hnet::toSingle (std::min (dB, 0.0));
    return sendWhenOnline ([level] (HNetMessage& m, uint8_t a) {
        hnet::beginRequest (m, a, HNetCommand::StartupLevel);
        hnet::appendWord24 (m.tx, hnet::Q23 (level));
        hnet::endRequest (m);
    });
}
