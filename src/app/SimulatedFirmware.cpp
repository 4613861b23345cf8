/*
 * Replaces the firmware lookup by name with one in the simulator's images, where an unknown name
 * gives empty bytes; uninstalling sets an empty source.
 */
#include "SimulatedFirmware.h"

#include "firmware/FirmwareImages.h"
#include "sim/SimFirmwareImages.h"

namespace simulatedfirmware
{
void install()
{
    firmware::installImageSource ([] (const juce::String& name) {
        const auto* image = sim::findSimFirmwareImage (name.toStdString());
        return image != nullptr ? firmware::ImageBytes { image->bytes.data(), image->bytes.size() } : firmware::ImageBytes {};
    });
}

void uninstall()
{
    firmware::installImageSource ({});
}
} // namespace simulatedfirmware
