#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <memory>
#include <mutex>

namespace platform
{
// Where the program keeps secrets (the cloud tokens) out of its settings file.
class SecretStore
{
public:
    virtual ~SecretStore() = default;
    // The stored value, empty when there is none.
    virtual juce::String lookup (const juce::String& key) = 0;
    // An empty value removes the key. False when the store refused it.
    [[nodiscard]] virtual bool store (const juce::String& key, const juce::String& value) = 0;
    // True when what is stored outlives this run of the program.
    virtual bool keepsAcrossRuns() const = 0;
};

// Secrets kept for this run only.
class MemorySecretStore : public SecretStore
{
public:
    juce::String lookup (const juce::String& key) override;
    [[nodiscard]] bool store (const juce::String& key, const juce::String& value) override;
    bool keepsAcrossRuns() const override { return false; }

private:
    std::mutex mutex;
    std::map<juce::String, juce::String> values;
};

// The desktop's Secret Service (libsecret) when one answers; otherwise memory for this run,
// after one log line.
std::unique_ptr<SecretStore> makeSecretStore();
} // namespace platform
