#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <functional>

// Where firmware images come from: bytes by resource name. The program reads the images it
// embeds; on the simulated network, and in tests, the simulator's images stand in.
namespace firmware
{
struct ImageBytes
{
    const void* data = nullptr;   // null: no image of that name
    size_t size = 0;
};

using ImageSource = std::function<ImageBytes (const juce::String& name)>;

// Replaces the source every lookup and upload reads from; an empty source restores the
// embedded resources.
void installImageSource (ImageSource source);

// The bytes of the image of exactly this name from the installed source.
ImageBytes findImage (const juce::String& name);

// True when the installed source has an image of exactly this name.
bool firmwareImageExists (const juce::String& name);
} // namespace firmware
