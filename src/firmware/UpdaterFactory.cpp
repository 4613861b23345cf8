/*
 * Hands out a new updater on each call; the first-generation one receives a pointer to the
 * factory's own context slot.
 */
#include "UpdaterFactory.h"

#include "Gen1FirmwareUpdater.h"
#include "Gen2FirmwareUpdater.h"

namespace firmware
{
std::unique_ptr<Gen1UpdaterSeam> UpdaterFactory::createGen1()
{
    return std::make_unique<Gen1FirmwareUpdater> (&gen1Context);
}

std::unique_ptr<Gen2UpdaterSeam> UpdaterFactory::createGen2()
{
    return std::make_unique<Gen2FirmwareUpdater>();
}
} // namespace firmware
