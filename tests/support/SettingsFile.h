#pragma once

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <map>

namespace testsupport
{
// Writes a settings file holding these keys, as the framework writes one.
inline void writeSettingsFile (const juce::File& file, const std::map<juce::String, juce::String>& keys)
{
    juce::XmlElement xml ("PROPERTIES");
    for (const auto& [key, value] : keys)
    {
        auto* e = xml.createNewChildElement ("VALUE");
        e->setAttribute ("name", key);
        e->setAttribute ("val", value);
    }
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_TRUE (xml.writeTo (file));
}
} // namespace testsupport
