#include "SystemTrayComponent.h"

#include "BinaryData.h"

SystemTrayComponent::SystemTrayComponent()
{
    setIconImage (juce::ImageCache::getFromMemory (BinaryData::TAV4_32x32_png, BinaryData::TAV4_32x32_pngSize),
                  juce::ImageCache::getFromMemory (BinaryData::tray_icon_32x32_png, BinaryData::tray_icon_32x32_pngSize));
}

void SystemTrayComponent::setTooltipText (const juce::String& text)
{
    tooltipText = text;
    setIconTooltip (text);
}
