/*
 * Sends cloud requests and turns their bodies into text and JSON, and checks or encodes text that
 * goes into a request or a log line. A reply passes from the transport through the text decoder to
 * readObject, which cuts out the first complete object before the parser sees it. Values are then
 * read as text, with "" standing for whatever cannot be read. The functions share no state, so the
 * order of calls is free.
 */
#include "CloudRequest.h"

#include "platform/JsonText.h"
#include "platform/TextDecoding.h"

namespace cloudrequest
{
namespace
{
// A number with more digits than a 64-bit integer holds would be read as text imprecisely.
constexpr int kMaxNumberDigits = 19;

// The end (one past the closing brace) of the object that begins at `start`, or -1 when it is cut
// short or holds a number too long to be read exactly.
int endOfFirstObject (const juce::String& text, int start)
{
    // Braces and brackets share one depth count, so a mismatched pair such as "{]" passes here and
    // is left to the parser to refuse.
    int depth = 0;
    int digits = 0;
    bool inString = false;
    bool escaped = false;
    for (int i = start; i < text.length(); ++i)
    {
        const juce::juce_wchar c = text[i];
        if (inString)
        {
            // The character after a backslash is skipped unread, so an escaped quote does not end
            // the string and "\\" does not escape the quote behind it.
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            // Braces and long digit runs inside a string must not count: a 30-digit serial number
            // in quotes is fine.
            continue;
        }
        // A run of digits ends at any other character, the decimal point included; the 20th digit
        // in a row rejects the whole object.
        digits = juce::CharacterFunctions::isDigit (c) ? digits + 1 : 0;
        if (digits > kMaxNumberDigits)
            return -1;
        if (c == '"')
            inString = true;
        else if (c == '{' || c == '[')
            ++depth;
        else if ((c == '}' || c == ']') && --depth == 0)
            return i + 1;
    }
    return -1;
}
} // namespace

juce::String Reply::value (const juce::String& key) const
{
    return valueOf (json, key);
}

juce::String valueOf (const juce::var& json, const juce::String& key)
{
    const auto* object = json.getDynamicObject();
    if (object == nullptr || ! object->hasProperty (key))
        return {};
    const juce::var& found = object->getProperty (key);
    // A caller cannot tell a missing key from a nested or void value: both read "".
    if (found.isObject() || found.isArray() || found.isVoid() || found.isUndefined())
        return {};
    return found.toString();
}

juce::var readObject (const juce::String& text, juce::String& problem)
{
    // For two blanks followed by {"a":1}xyz, start is 2 and end is 9; the trailing xyz is never
    // parsed.
    const int start = text.length() - text.trimStart().length();
    const int end = text[start] == '{' ? endOfFirstObject (text, start) : -1;
    juce::var parsed;
    if (end < 0 || platform::parseExternalJson (text.substring (start, end), parsed).failed() || ! parsed.isObject())
    {
        problem = kNoUsableReply;
        return {};
    }
    return parsed;
}

Reply send (platform::HttpTransport& transport, const platform::HttpRequest& request)
{
    const platform::HttpReply received = transport.send (request);
    Reply reply;
    reply.opened = received.opened;
    reply.status = received.status;
    reply.text = platform::decodeExternalText (static_cast<const char*> (received.body.getData()), received.body.getSize());
    // Without a reply the JSON stays void and the problem stays empty, so callers must look at
    // `opened` to tell this from an unusable body.
    if (reply.opened)
        reply.json = readObject (reply.text, reply.problem);
    return reply;
}

juce::String pathSegment (const juce::String& text)
{
    juce::String segment;
    for (const char* byte = text.toRawUTF8(); *byte != 0; ++byte)
    {
        // Unsigned, so that bytes from 0x80 up do not turn negative in the hex conversion: "é"
        // becomes "%C3%A9", and a line feed, padded to two digits, "%0A".
        const auto c = (unsigned char) *byte;
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (plain)
            segment << (char) c;
        else
            segment << "%" << juce::String::toHexString ((int) c).paddedLeft ('0', 2).toUpperCase();
    }
    return segment;
}

bool isBearerToken (const juce::String& token)
{
    const char* byte = token.toRawUTF8();
    const char* const start = byte;
    const auto tokenCharacter = [] (char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
            || c == '_' || c == '~' || c == '+' || c == '/';
    };
    // The terminating zero is no token character, so this loop cannot run past the end.
    while (tokenCharacter (*byte))
        ++byte;
    if (byte == start)
        return false;
    while (*byte == '=')
        ++byte;
    // Padding may only stand last: "ab==" passes, "ab=c" stops at the "c" and fails.
    return *byte == 0;
}

juce::String failedLine (const juce::String& address)
{
    return "Using URL " + address + " failed!";
}

juce::String oneLine (const juce::String& text)
{
    // Each character is replaced on its own, so a CR LF pair leaves two blanks.
    return text.replaceCharacters ("\r\n", "  ");
}
} // namespace cloudrequest
