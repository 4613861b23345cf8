/*
 * Resets the device to defaults, stores them there, then puts the model's crossover back.
 */
#include "ThreewayGen1.h"

bool ThreewayGen1::factoryReset()
{
    if (! isOnline())
        return false;
    setBypass (false);
    sendFullStartupLevel();
    setCrossoverFrequency (1, true);
    if (! sendGen1Store())
        return false;
    setCrossoverFrequency (crossoverFrequency, true);
    return true;
}
