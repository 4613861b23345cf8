#pragma once

#include "SetupTestSupport.h"
#include "support/core/ControllerRig.h"
