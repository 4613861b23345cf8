/*
 * Overlays the string settings of a JSON file on the values the caller's record already holds, and
 * returns before touching them when the file does not parse or holds no object.
 */
#include "CloudHosts.h"

#include "platform/JsonText.h"

juce::Result CloudHosts::readFile (const juce::File& file, CloudHosts& hosts)
{
    juce::var parsed;
    const juce::Result result = platform::parseExternalJsonFile (file, parsed);
    if (result.failed())
        return result;
    const auto* object = parsed.getDynamicObject();
    if (object == nullptr)
        return juce::Result::fail (file.getFullPathName() + ": the cloud settings are no JSON object");

    // A key holding a number, a list or any other non-string counts as missing, so the target
    // keeps its value.
    const auto text = [object] (const char* key, juce::String& target) {
        if (object->hasProperty (key) && object->getProperty (key).isString())
            target = object->getProperty (key).toString();
    };
    text ("servicesHost", hosts.servicesHost);
    text ("apiHost", hosts.apiHost);
    text ("authorizationHost", hosts.authorizationHost);
    text ("portalHost", hosts.portalHost);
    text ("geolocationBase", hosts.geolocationBase);
    text ("identificationText", hosts.identificationText);
    text ("supportEmail", hosts.supportEmail);
    text ("privacyPolicyAddress", hosts.privacyPolicyAddress);
    juce::String caBundle;
    text ("caBundle", caBundle);
    // Only an absolute path is taken; a relative one would depend on the working directory.
    if (juce::File::isAbsolutePath (caBundle))
        hosts.caBundle = juce::File (caBundle);
    return juce::Result::ok();
}
