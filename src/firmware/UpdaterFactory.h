#pragma once

#include "Gen1FlashContext.h"
#include "node/FirmwareUpdaterSeam.h"

namespace firmware
{
// Makes the updaters that node records and the adapter ask for. First-generation updaters read
// the flash context from this factory when they run, so it outlives every updater it made.
class UpdaterFactory : public FirmwareUpdaterFactory
{
public:
    std::unique_ptr<Gen1UpdaterSeam> createGen1() override;
    std::unique_ptr<Gen2UpdaterSeam> createGen2() override;

    void setGen1Context (const Gen1FlashContext& context) { gen1Context.set (context); }
    void clearGen1Context() { gen1Context.clear(); }

private:
    Gen1FlashContextSlot gen1Context;
};
} // namespace firmware
