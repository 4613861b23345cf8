/*
 * Resolves an image name to bytes, through the installed callable when there is one and through
 * the linked-in BinaryData resources otherwise.
 */
#include "FirmwareImages.h"

#include "BinaryData.h"

#include <mutex>

namespace firmware
{
namespace
{
ImageBytes embeddedImage (const juce::String& name)
{
    int size = 0;
    const char* data = BinaryData::getNamedResource (name.toRawUTF8(), size);
    if (data == nullptr || size < 0)
        return {};
    return { data, static_cast<size_t> (size) };
}

std::mutex& sourceLock()
{
    static std::mutex lock;
    return lock;
}

ImageSource& installedSource()
{
    static ImageSource source;
    return source;
}
} // namespace

void installImageSource (ImageSource source)
{
    std::lock_guard<std::mutex> lock (sourceLock());
    installedSource() = std::move (source);
}

ImageBytes findImage (const juce::String& name)
{
    // The source is copied under the lock and called after its release, so a source that itself
    // calls findImage or installImageSource cannot deadlock.
    ImageSource source;
    {
        std::lock_guard<std::mutex> lock (sourceLock());
        source = installedSource();
    }
    return source ? source (name) : embeddedImage (name);
}

bool firmwareImageExists (const juce::String& name)
{
    return findImage (name).data != nullptr;
}
} // namespace firmware
