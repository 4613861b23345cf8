#pragma once

// On the simulated network the simulator's firmware images stand in for the embedded ones,
// so an update runs end to end; on the USB adapter the embedded images stay.
namespace simulatedfirmware
{
void install();
void uninstall();
} // namespace simulatedfirmware
