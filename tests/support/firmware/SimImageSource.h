#pragma once

#include "firmware/FirmwareImages.h"
#include "sim/SimFirmwareImages.h"

namespace firmwaretest
{
// The simulator's images as the image source for the life of the object.
struct ScopedSimImages
{
    ScopedSimImages()
    {
        firmware::installImageSource ([] (const juce::String& name) {
            const auto* image = sim::findSimFirmwareImage (name.toStdString());
            return image != nullptr ? firmware::ImageBytes { image->bytes.data(), image->bytes.size() } : firmware::ImageBytes {};
        });
    }
    ~ScopedSimImages() { firmware::installImageSource ({}); }
};
} // namespace firmwaretest
