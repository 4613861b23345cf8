#pragma once

#include "ui/common/CloudDialogs.h"

namespace cloud
{
// The makers of the cloud's login and user-information dialogs, for the application to install.
uicommon::CloudDialogs makeCloudDialogs();
} // namespace cloud
