#include "Languages.h"

#include "BinaryData.h"
#include "core/AppProperties.h"

namespace
{
struct TranslationResource
{
    const char* data;
    int size;
};

struct Entry
{
    const char* value;
    TranslationResource resource;
};

// The Portuguese text is the Brazilian one; it names itself so.
const Entry entries[] = {
    { "",           { BinaryData::english_txt,    BinaryData::english_txtSize } },
    { "English",    { BinaryData::english_txt,    BinaryData::english_txtSize } },
    { "Chinese",    { BinaryData::chinese_txt,    BinaryData::chinese_txtSize } },
    { "Finnish",    { BinaryData::finnish_txt,    BinaryData::finnish_txtSize } },
    { "French",     { BinaryData::french_txt,     BinaryData::french_txtSize } },
    { "German",     { BinaryData::german_txt,     BinaryData::german_txtSize } },
    { "Italian",    { BinaryData::italian_txt,    BinaryData::italian_txtSize } },
    { "Japanese",   { BinaryData::japanese_txt,   BinaryData::japanese_txtSize } },
    { "Korean",     { BinaryData::korean_txt,     BinaryData::korean_txtSize } },
    { "Portuguese", { BinaryData::portuguese_txt, BinaryData::portuguese_txtSize } },
    { "Spanish",    { BinaryData::spanish_txt,    BinaryData::spanish_txtSize } },
};

const TranslationResource* translationFor (const juce::String& language)
{
    for (const auto& entry : entries)
        if (language == entry.value)
            return &entry.resource;
    return nullptr;
}
} // namespace

void applyLanguage (const juce::String& language)
{
    const auto* resource = translationFor (language);
    if (resource == nullptr)
        return;

    // Valid UTF-8 is read as such, anything else byte by byte as Windows-1252.
    const auto text = juce::String::createStringFromData (resource->data, resource->size);
    // The framework owns the installed object and deletes the one it replaces.
    juce::LocalisedStrings::setCurrentMappings (new juce::LocalisedStrings (text, false));
}

void applyLanguage()
{
    applyLanguage (appProperties != nullptr ? appProperties->getValue ("language", "") : juce::String());
}
