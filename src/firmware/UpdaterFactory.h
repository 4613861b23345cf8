#pragma once

#include "node/FirmwareUpdaterSeam.h"

namespace firmware
{
// Makes the updaters that node records and the adapter ask for.
class UpdaterFactory : public FirmwareUpdaterFactory
{
public:
    std::unique_ptr<Gen1UpdaterSeam> createGen1() override;
    std::unique_ptr<Gen2UpdaterSeam> createGen2() override;
};
} // namespace firmware
