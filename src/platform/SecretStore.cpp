/*
 * Keeps secrets by key, either in the desktop's Secret Service or in a map that ends with the
 * process. makeSecretStore probes the service once and picks the store for good, so a service that
 * fails later shows up as empty lookups and a false result from store. In both stores an empty
 * value stands for no entry: a missing key reads as empty, and storing an empty value removes the
 * key.
 */
#include "SecretStore.h"

#include <libsecret/secret.h>

namespace platform
{
juce::String MemorySecretStore::lookup (const juce::String& key)
{
    const std::lock_guard<std::mutex> lock (mutex);
    const auto found = values.find (key);
    return found != values.end() ? found->second : juce::String();
}

bool MemorySecretStore::store (const juce::String& key, const juce::String& value)
{
    const std::lock_guard<std::mutex> lock (mutex);
    if (value.isEmpty())
        values.erase (key);
    else
        values[key] = value;
    return true;
}

namespace
{
const SecretSchema* tokenSchema()
{
    // Items are matched by this schema name and the "key" attribute, so a change to either leaves
    // secrets already stored out of reach. The null name ends the attribute list.
    static const SecretSchema schema = {
        "com.hovrin.TAVv5.Secret", SECRET_SCHEMA_NONE,
        { { "key", SECRET_SCHEMA_ATTRIBUTE_STRING }, { nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING } },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr
    };
    return &schema;
}

// The user's default collection of the Secret Service, one item per key.
class LibsecretStore : public SecretStore
{
public:
    juce::String lookup (const juce::String& key) override
    {
        GError* error = nullptr;
        // Blocks the caller until the service replies. The attributes are name and value pairs
        // closed by a null pointer.
        gchar* found = secret_password_lookup_sync (tokenSchema(), nullptr, &error, "key", key.toRawUTF8(), nullptr);
        if (error != nullptr)
            g_error_free (error);
        // Null means no match or an error; the caller sees an empty string for both.
        if (found == nullptr)
            return {};
        const juce::String value = juce::String::fromUTF8 (found);
        // Memory from libsecret goes back through its own function, which wipes the text before
        // freeing it.
        secret_password_free (found);
        return value;
    }

    bool store (const juce::String& key, const juce::String& value) override
    {
        GError* error = nullptr;
        if (value.isEmpty())
        {
            (void) secret_password_clear_sync (tokenSchema(), nullptr, &error, "key", key.toRawUTF8(), nullptr);
        }
        else
        {
            // The label is for people looking through their keyring; lookups go by the key
            // attribute.
            const juce::String label = "TAVv5 " + key;
            (void) secret_password_store_sync (tokenSchema(), SECRET_COLLECTION_DEFAULT, label.toRawUTF8(),
                                               value.toRawUTF8(), nullptr, &error, "key", key.toRawUTF8(), nullptr);
        }
        // The error decides, not the returned flag: clearing also returns false when no item
        // matched, and removing an absent key counts as success here.
        if (error == nullptr)
            return true;
        g_error_free (error);
        return false;
    }

    bool keepsAcrossRuns() const override { return true; }
};

bool secretServiceAnswers()
{
    // Without a session bus there is nothing to ask (and no time spent finding that out).
    if (juce::SystemStats::getEnvironmentVariable ("DBUS_SESSION_BUS_ADDRESS", {}).isEmpty())
        return false;
    GError* error = nullptr;
    // A probe without a session or loaded collections; its reference is dropped again below.
    SecretService* service = secret_service_get_sync (SECRET_SERVICE_NONE, nullptr, &error);
    if (error != nullptr)
        g_error_free (error);
    if (service == nullptr)
        return false;
    g_object_unref (service);
    return true;
}
} // namespace

std::unique_ptr<SecretStore> makeSecretStore()
{
    if (secretServiceAnswers())
        return std::make_unique<LibsecretStore>();
    juce::Logger::writeToLog ("No secret store available: the login is kept for this run only.");
    return std::make_unique<MemorySecretStore>();
}
} // namespace platform
