#include "SystemTrayComponent.h"

#include "BinaryData.h"
#include "RepaintRate.h"

namespace
{
// The icon's picture is drawn once; its window need not look for changes more than this often.
constexpr int kTrayRepaintHz = 1;
} // namespace

SystemTrayComponent::SystemTrayComponent()
{
    // Setting the picture makes the icon's window.
    const ScopedRepaintRate trayRate (kTrayRepaintHz);
    setIconImage (juce::ImageCache::getFromMemory (BinaryData::TAV4_32x32_png, BinaryData::TAV4_32x32_pngSize),
                  juce::ImageCache::getFromMemory (BinaryData::tray_icon_32x32_png, BinaryData::tray_icon_32x32_pngSize));
}

void SystemTrayComponent::setTooltipText (const juce::String& text)
{
    tooltipText = text;
    setIconTooltip (text);
}
