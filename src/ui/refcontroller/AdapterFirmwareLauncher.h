#pragma once

#include <functional>

class Adapter;

namespace refcontroller
{
// Starts the update of the adapter's own firmware (its progress window runs the update). The
// application installs one at start; the popup's Firmware button calls it.
using AdapterFirmwareLauncher = std::function<void (Adapter&)>;

// An empty function removes the installed one.
void installAdapterFirmwareLauncher (AdapterFirmwareLauncher launcher);

// Calls the installed launcher; without one logs a line and does nothing.
void launchAdapterFirmwareUpdate (Adapter& adapter);
} // namespace refcontroller
