/*
 * Turns JSON text into juce::var values, and reads single values leniently as numbers or bools.
 * The parse functions lead into one: a file becomes bytes, bytes become decoded text, and the text
 * goes through nlohmann's SAX parser, which calls VarBuilder as it reads. VarBuilder keeps the
 * open containers on a stack; when it refuses something, the parser stops and the reason becomes
 * the failed Result. readJsonNumber and readJsonBool take values already parsed and report no
 * error, giving 0 or false instead.
 */
#include "JsonText.h"

#include "TextDecoding.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace platform
{
namespace
{
using Json = nlohmann::json;

// Builds the var while the parser reads the text, with a stack of its own (nothing recurses here)
// and without the parser's own tree.
class VarBuilder
{
public:
    bool null() { return add (juce::var()); }
    bool boolean (bool value) { return add (juce::var (value)); }

    bool number_integer (Json::number_integer_t value) { return add (integerVar (value)); }

    // The parser reports integers without a minus sign here. Those above 9223372036854775807 do
    // not fit juce::int64 and become doubles, which may round them.
    bool number_unsigned (Json::number_unsigned_t value)
    {
        if (value <= (Json::number_unsigned_t) std::numeric_limits<juce::int64>::max())
            return add (integerVar ((juce::int64) value));
        return add (juce::var ((double) value));
    }

    bool number_float (Json::number_float_t value, const Json::string_t&)
    {
        if (! std::isfinite (value))
            return refuse ("a number beyond the double range");
        return add (juce::var (value));
    }

    bool string (Json::string_t& text)
    {
        if (holdsNul (text))
            return refuse ("a text holding U+0000");
        return add (juce::var (juce::String::fromUTF8 (text.data(), (int) text.size())));
    }
    bool binary (Json::binary_t&) { return refuse ("binary data"); }

    bool start_object (std::size_t)
    {
        // Tested before the push: with 256 containers open, the next one is refused.
        if (stack.size() >= kMaxJsonNesting)
            return refuse ("nested too deep");
        stack.push_back ({ juce::var (new juce::DynamicObject()), {} });
        return true;
    }

    bool key (Json::string_t& name)
    {
        if (name.empty())
            return refuse ("a member without a name");
        if (holdsNul (name))
            return refuse ("a name holding U+0000");
        // The name waits in the object's own entry until its value is complete, which may be many
        // tokens later when that value is a container.
        stack.back().pendingKey = juce::String::fromUTF8 (name.data(), (int) name.size());
        return true;
    }

    bool end_object() { return endContainer(); }

    bool start_array (std::size_t)
    {
        if (stack.size() >= kMaxJsonNesting)
            return refuse ("nested too deep");
        stack.push_back ({ juce::var (juce::Array<juce::var>()), {} });
        return true;
    }

    bool end_array() { return endContainer(); }

    bool parse_error (std::size_t, const std::string&, const nlohmann::detail::exception& problem)
    {
        return refuse (problem.what());
    }

    juce::var root;
    juce::String error;

private:
    struct Open
    {
        juce::var container;
        juce::String pendingKey;
    };

    // The framework's strings end at U+0000: such a text would be read cut short.
    static bool holdsNul (const Json::string_t& text) { return text.find ('\0') != Json::string_t::npos; }

    // 2147483647 becomes an int, 2147483648 an int64.
    static juce::var integerVar (juce::int64 value)
    {
        if (value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max())
            return juce::var ((int) value);
        return juce::var (value);
    }

    // An empty stack means the value is the whole document. In an object a repeated name
    // overwrites the earlier value, so the last one stands.
    bool add (juce::var value)
    {
        if (stack.empty())
            root = std::move (value);
        else if (auto* list = stack.back().container.getArray())
            list->add (std::move (value));
        else
            stack.back().container.getDynamicObject()->setProperty (stack.back().pendingKey, std::move (value));
        return true;
    }

    // The entry is popped before add, so that the finished container goes to its parent. For
    // {"a":[1]} the list takes 1, leaves the stack and is set as "a" in the object below it; then
    // the object leaves the stack empty and becomes root.
    bool endContainer()
    {
        juce::var finished = std::move (stack.back().container);
        stack.pop_back();
        return add (std::move (finished));
    }

    // Keeps the first reason given. The false goes back through the callback and stops the parser.
    bool refuse (const juce::String& why)
    {
        if (error.isEmpty())
            error = why;
        return false;
    }

    std::vector<Open> stack;
};

bool isBlank (char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
} // namespace

juce::Result parseExternalJson (const juce::String& text, juce::var& result)
{
    result = juce::var();
    const std::string bytes = text.toStdString();
    VarBuilder builder;
    if (! Json::sax_parse (bytes, &builder))
        return juce::Result::fail (builder.error.isNotEmpty() ? builder.error : juce::String ("not JSON"));
    // Reached only after a complete parse, so a failure leaves result void and not half built.
    result = std::move (builder.root);
    return juce::Result::ok();
}

juce::Result parseExternalJson (const char* bytes, size_t size, juce::var& result)
{
    static constexpr unsigned char kByteOrderMark[] { 0xEF, 0xBB, 0xBF };
    // The size is tested first so that memcmp does not read past a shorter buffer.
    if (size >= 3 && std::memcmp (bytes, kByteOrderMark, 3) == 0)
    {
        bytes += 3;
        size -= 3;
    }
    return parseExternalJson (decodeExternalText (bytes, size), result);
}

juce::Result parseExternalJson (const juce::MemoryBlock& bytes, juce::var& result)
{
    return parseExternalJson (static_cast<const char*> (bytes.getData()), bytes.getSize(), result);
}

juce::Result parseExternalJsonFile (const juce::File& file, juce::var& result)
{
    result = juce::var();
    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes))
        return juce::Result::fail ("cannot read " + file.getFullPathName());
    return parseExternalJson (bytes, result);
}

// As texts, "12 mm" gives 12 but is not well formed, " +3.5 " gives 3.5 and is well formed, and
// "abc" gives 0 and is not.
JsonNumber readJsonNumber (const juce::var& value)
{
    if (value.isInt() || value.isInt64() || value.isDouble())
    {
        const double number = value;
        if (std::isfinite (number))
            return { number, true };
        return {};
    }
    if (value.isBool())
        return { value ? 1.0 : 0.0, false };
    if (! value.isString())
        return {};

    const std::string text = value.toString().toStdString();
    const char* first = text.data();
    const char* const last = first + text.size();
    while (first != last && isBlank (*first))
        ++first;
    // The framework's reading takes a leading "+"; the standard reader does not.
    if (first != last && *first == '+' && last - first > 1 && first[1] != '-' && first[1] != '+')
        ++first;

    double number = 0.0;
    const auto [end, status] = std::from_chars (first, last, number, std::chars_format::general);
    // from_chars also accepts "inf" and "nan", so success alone does not prove a finite number.
    if (status != std::errc() || ! std::isfinite (number))
        return {};
    const char* rest = end;
    while (rest != last && isBlank (*rest))
        ++rest;
    return { number, rest == last };
}

bool readJsonBool (const juce::var& value)
{
    if (value.isBool())
        return value;
    // Comes before the number reading, which would give 0 for this word. That reading ignores
    // wellFormed, so "2 x" is true and "0.0" is false.
    if (value.isString() && value.toString().trim().equalsIgnoreCase ("true"))
        return true;
    if (value.isString() || value.isInt() || value.isInt64() || value.isDouble())
        return readJsonNumber (value).value != 0.0;
    return false;
}
} // namespace platform
