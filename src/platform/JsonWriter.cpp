/*
 * Writes a juce::var as indented JSON text in plain ASCII. formatJson calls appendValue, which
 * picks a writer by the value's type; lists and objects call it again for their members, two
 * spaces further in. The writers append to one string that is passed down. The JsonNumbers
 * argument travels along unchanged and matters only for doubles: full keeps the digits needed to
 * read the same double back, otherwise decimals are rounded.
 */
#include "JsonWriter.h"

#include <charconv>
#include <cmath>
#include <string>

namespace platform
{
namespace
{
constexpr int kIndentSize = 2;
constexpr const char* kNewLine = "\r\n";
// Beyond this magnitude two decimals are below a double's precision; the shortest form is
// written instead of hundreds of digits.
constexpr double kFixedFormLimit = 1.0e15;

void appendRaw (std::string& out, const char* begin, const char* end)
{
    out.append (begin, end);
}

void appendInteger (std::string& out, juce::int64 value)
{
    // The longest case, the lowest 64-bit integer, takes 20 characters with its sign.
    char buffer[24];
    const auto result = std::to_chars (buffer, buffer + sizeof (buffer), (long long) value);
    appendRaw (out, buffer, result.ptr);
}

// Beyond this magnitude a whole double is written in the shortest form, exponent included.
constexpr double kWholeFixedLimit = 1.0e17;

// Writes 3 as "3.0", 0.1 as "0.1" and 1e17 as "1e+17". The added ".0" keeps a whole double from
// being read back as an integer, as parseExternalJson would do with a bare "3".
void appendFullDouble (std::string& out, double value)
{
    char buffer[64];
    if (value == std::floor (value) && std::abs (value) < kWholeFixedLimit)
    {
        const auto result = std::to_chars (buffer, buffer + sizeof (buffer), value, std::chars_format::fixed, 0);
        appendRaw (out, buffer, result.ptr);
        out += ".0";
        return;
    }
    const auto result = std::to_chars (buffer, buffer + sizeof (buffer), value);   // shortest round trip
    appendRaw (out, buffer, result.ptr);
}

void appendDouble (std::string& out, double value, JsonNumbers numbers)
{
    // JSON has no way to write infinity or NaN.
    if (! std::isfinite (value))
    {
        out += "null";
        return;
    }
    if (numbers == JsonNumbers::full)
    {
        appendFullDouble (out, value);
        return;
    }

    char buffer[64];
    if (std::abs (value) >= kFixedFormLimit)
    {
        const auto result = std::to_chars (buffer, buffer + sizeof (buffer), value);
        appendRaw (out, buffer, result.ptr);
        return;
    }

    const auto result = std::to_chars (buffer, buffer + sizeof (buffer), value, std::chars_format::fixed, kJsonDecimalPlaces);
    const char* end = result.ptr;
    // Trailing zeros go first, then a bare point: with two decimals "1.50" becomes "1.5" and
    // "100.00" becomes "100". The point stops this loop and so protects the zeros of the whole
    // part, which needs kJsonDecimalPlaces to be above 0.
    while (end[-1] == '0')
        --end;
    if (end[-1] == '.')
        --end;
    // A value that rounds to zero is written as 0, never as -0.
    if (end - buffer == 2 && buffer[0] == '-' && buffer[1] == '0')
    {
        // For instance, with two decimals -0.001 is first "-0.00" and is then cut to "-0".
        out += "0";
        return;
    }
    appendRaw (out, buffer, end);
}

void appendEscapedUnit (std::string& out, juce::uint32 unit)
{
    static constexpr char kHex[] = "0123456789abcdef";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4)
        out += kHex[(unit >> shift) & 0xF];
}

void appendIndent (std::string& out, int indent)
{
    out.append ((size_t) indent, ' ');
}

void appendValue (std::string& out, const juce::var& value, int indent, JsonNumbers numbers);

void appendArray (std::string& out, const juce::Array<juce::var>& items, int indent, JsonNumbers numbers)
{
    out += '[';
    if (! items.isEmpty())
    {
        out += kNewLine;
        for (int i = 0; i < items.size(); ++i)
        {
            appendIndent (out, indent + kIndentSize);
            appendValue (out, items.getReference (i), indent + kIndentSize, numbers);
            // JSON allows no comma after the last item.
            out += i < items.size() - 1 ? ",\r\n" : kNewLine;
        }
        appendIndent (out, indent);
    }
    out += ']';
}

// An empty object keeps the framework's form: the brace, a line end, the closing brace.
void appendObject (std::string& out, const juce::NamedValueSet& members, int indent, JsonNumbers numbers)
{
    out += '{';
    out += kNewLine;
    for (int i = 0; i < members.size(); ++i)
    {
        appendIndent (out, indent + kIndentSize);
        out += jsonStringText (members.getName (i).toString());
        out += ": ";
        appendValue (out, *members.getVarPointerAt (i), indent + kIndentSize, numbers);
        out += i < members.size() - 1 ? ",\r\n" : kNewLine;
    }
    appendIndent (out, indent);
    out += '}';
}

// The value must not contain itself, because the recursion has no depth limit of its own. A void
// var and other types without a JSON form become null.
void appendValue (std::string& out, const juce::var& value, int indent, JsonNumbers numbers)
{
    if (value.isString())
        out += jsonStringText (value.toString());
    else if (value.isBool())
        out += (bool) value ? "true" : "false";
    else if (value.isInt() || value.isInt64())
        appendInteger (out, (juce::int64) value);
    else if (value.isDouble())
        appendDouble (out, (double) value, numbers);
    else if (const auto* items = value.getArray())
        appendArray (out, *items, indent, numbers);
    else if (auto* object = value.getDynamicObject())
        appendObject (out, object->getProperties(), indent, numbers);
    else
        out += "null";
}
} // namespace

std::string jsonStringText (const juce::String& text)
{
    std::string out = "\"";
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const juce::juce_wchar c = p.getAndAdvance();
        switch (c)
        {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c >= 0x20 && c < 0x7F)
                    out += (char) c;
                else if (c > 0xFFFF)
                {
                    // Outside the basic plane: the UTF-16 surrogate pair.
                    const juce::uint32 v = (juce::uint32) c - 0x10000;
                    // For U+1F600, v is 0xF600: the high unit is 0xD800 + 0x3D = 0xD83D, the low
                    // one 0xDC00 + 0x200 = 0xDE00.
                    appendEscapedUnit (out, 0xD800 + (v >> 10));
                    appendEscapedUnit (out, 0xDC00 + (v & 0x3FF));
                }
                else
                    appendEscapedUnit (out, (juce::uint32) c);
                break;
        }
    }
    return out + "\"";
}

juce::String formatJson (const juce::var& value, JsonNumbers numbers)
{
    std::string out;
    // The outermost value starts at indent 0, and no line end follows it.
    appendValue (out, value, 0, numbers);
    return juce::String (out);   // plain ASCII: everything else is escaped
}
} // namespace platform
