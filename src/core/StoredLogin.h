#pragma once

#include <juce_core/juce_core.h>

#include <initializer_list>

// The login kept in the user settings. The two tokens go through the settings object to its
// secret store, never into the settings file. Without installed settings every key reads empty
// and nothing is kept.
namespace storedlogin
{
inline constexpr const char* kLoginId = "LoginID";
inline constexpr const char* kAccessToken = "AccessToken";
inline constexpr const char* kRefreshToken = "RefreshToken";
inline constexpr const char* kRefreshExpiresIn = "RefreshExpiresIn";
inline constexpr const char* kOrganizationId = "OrganizationID";
inline constexpr const char* kOrganizationName = "OrganizationName";
inline constexpr const char* kMacAddress = "MacAddress";

[[nodiscard]] juce::String read (const char* key);
void write (const char* key, const juce::var& value);
// Each key set to an empty text.
void empty (std::initializer_list<const char*> keys);
} // namespace storedlogin
