#include "GroupPresetInfo.h"

GroupPresetInfo::GroupPresetInfo (MainController& controllerToUse) : controller (controllerToUse)
{
    setName ("Group Preset Summary");
}
