#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <string>
#include <vector>

// Zip archives as an outside server could send them: built with the framework, then their
// headers rewritten to names and sizes no honest archive holds.
namespace testsupport
{
struct CraftedEntry
{
    std::string name;
    std::string data;          // ignored when zeroBytes is set
    size_t zeroBytes = 0;      // this many zero bytes as the data (deflated, so the archive stays small)
};

inline std::string buildZip (const std::vector<CraftedEntry>& entries)
{
    juce::ZipFile::Builder builder;
    for (const auto& entry : entries)
    {
        juce::MemoryBlock data;
        if (entry.zeroBytes > 0)
            data.setSize (entry.zeroBytes, true);
        else
            data.append (entry.data.data(), entry.data.size());
        // An empty block is not copied: the framework's copy of one passes a null pointer on.
        auto* stream = data.isEmpty() ? new juce::MemoryInputStream (nullptr, 0, false) : new juce::MemoryInputStream (data, true);
        builder.addEntry (stream, 1, juce::String::fromUTF8 (entry.name.c_str()),
                          juce::Time (2024, 0, 1, 0, 0));
    }
    juce::MemoryOutputStream out;
    (void) builder.writeToStream (out, nullptr);
    return std::string (static_cast<const char*> (out.getData()), out.getDataSize());
}

namespace crafted
{
inline uint32_t le (const std::string& bytes, size_t at, int size)
{
    uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | (uint8_t) bytes[at + (size_t) i];
    return value;
}

inline void putLe32 (std::string& bytes, size_t at, uint32_t value)
{
    for (size_t i = 0; i < 4; ++i)
        bytes[at + i] = (char) ((value >> (8 * i)) & 0xFF);
}

// Calls `edit` with the offsets of every local and central header whose name is `name`: the
// name's offset and the uncompressed size's offset.
template <class Edit>
void forEachHeaderOf (std::string& bytes, const std::string& name, Edit&& edit)
{
    struct Kind { const char* signature; size_t nameLength, nameAt, sizeAt; };
    for (const Kind& kind : { Kind { "PK\x03\x04", 26, 30, 22 }, Kind { "PK\x01\x02", 28, 46, 24 } })
        for (size_t at = bytes.find (kind.signature); at != std::string::npos; at = bytes.find (kind.signature, at + 4))
            if (at + kind.nameAt <= bytes.size() && crafted::le (bytes, at + kind.nameLength, 2) == name.size()
                && bytes.compare (at + kind.nameAt, name.size(), name) == 0)
                edit (at + kind.nameAt, at + kind.sizeAt);
}
} // namespace crafted

// The stored name of an entry replaced by other bytes of the same length (not UTF-8, say).
inline void replaceStoredName (std::string& zip, const std::string& name, const std::string& bytes)
{
    crafted::forEachHeaderOf (zip, name, [&] (size_t nameAt, size_t) { zip.replace (nameAt, bytes.size(), bytes); });
}

// The uncompressed size an entry's headers declare, whatever its data inflate to.
inline void declareSize (std::string& zip, const std::string& name, uint32_t size)
{
    crafted::forEachHeaderOf (zip, name, [&] (size_t, size_t sizeAt) { crafted::putLe32 (zip, sizeAt, size); });
}
// The entry's central header marks it as a symbolic link (Unix mode 0120755), its data the
// link's target.
inline void markAsLink (std::string& zip, const std::string& name)
{
    crafted::forEachHeaderOf (zip, name, [&] (size_t nameAt, size_t) {
        if (nameAt >= 46 && zip.compare (nameAt - 46, 4, "PK\x01\x02") == 0)
            crafted::putLe32 (zip, nameAt - 8, 0xA1ED0000u);
    });
}
} // namespace testsupport
