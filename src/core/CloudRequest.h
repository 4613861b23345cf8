#pragma once

#include "platform/HttpClient.h"

#include <juce_core/juce_core.h>

// How every cloud request is sent and its reply read.
namespace cloudrequest
{
// The reply of a cloud request, read as text and, where it holds one, as a JSON object.
struct Reply
{
    bool opened = false;     // an HTTP reply arrived
    int status = 0;          // 0 without a reply
    juce::String text;       // the whole body
    juce::var json;          // the first complete JSON object of the body; void without one
    juce::String problem;    // "no usable reply" when the body holds no usable JSON object

    [[nodiscard]] bool isObject() const { return json.isObject(); }
    // A value of the object as text: a number its decimal text, a missing key "".
    [[nodiscard]] juce::String value (const juce::String& key) const;
};

inline constexpr const char* kNoUsableReply = "no usable reply";

// A value of a JSON object as text, as Reply::value reads it: a number its decimal text; a
// missing key, an array, an object or anything but an object holding it "".
[[nodiscard]] juce::String valueOf (const juce::var& object, const juce::String& key);

// Outside text made one segment of an address path: every byte of its UTF-8 other than a letter,
// a digit, "-" and "_" percent-encoded, so it can add no segment, query or dot segment.
[[nodiscard]] juce::String pathSegment (const juce::String& text);

// Sends the request and reads the body as text (invalid UTF-8 as Latin-1) and as JSON.
[[nodiscard]] Reply send (platform::HttpTransport& transport, const platform::HttpRequest& request);

// The body as JSON: the first complete object, or void with the problem set.
[[nodiscard]] juce::var readObject (const juce::String& text, juce::String& problem);

// True for a token that may go into "Authorization: Bearer ...": a non-empty run of letters,
// digits, "-", ".", "_", "~", "+" and "/", then any "=" padding. Anything else, a line break
// above all, would change the request it goes into.
[[nodiscard]] bool isBearerToken (const juce::String& token);

// The log line of a request that could not be opened, for the address without its fields.
[[nodiscard]] juce::String failedLine (const juce::String& address);

// Text of a reply made fit for one log line: its line breaks become blanks.
[[nodiscard]] juce::String oneLine (const juce::String& text);
} // namespace cloudrequest
