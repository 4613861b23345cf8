/*
 * Checks the resources compiled into the program against the files they were made from. One
 * direction starts from a fixed list of identifiers, fetches the bytes by name, maps the
 * identifier back to its file name and compares with that file on disk. The other walks the
 * generated table itself and checks that the content suits the ending. Further tests pin how the
 * lookup treats near misses and that it reports exact sizes. The helpers return an empty string or
 * block for an unknown identifier, so callers check for that first.
 */
#include "BinaryData.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
// Every embedded resource other than the firmware images, by the identifiers program code uses.
const char* const expectedIdentifiers[] = {
    "Arial_Unicode_ttf", "OpenSans_Bold_ttf", "OpenSans_Italic_ttf", "TAVManual_pdf",
    "chinese_txt", "english_txt", "finnish_txt", "french_txt", "german_txt", "italian_txt",
    "japanese_txt", "korean_txt", "portuguese_txt", "spanish_txt",
    "plashscreen5_png", "icon64_png", "TAV4_32x32_png", "tray_icon_32x32_png",
    "Hovrin_logo_white_svg", "Hovrin_logo_RGB_transp_green_png",
    "_q510c_svg", "_q530a_svg", "_q540a_svg", "_q560a_svg", "_q560df_svg", "_r715_svg", "_t630a_svg",
    "_t665a_svg", "_u750a_svg", "_v810a_svg", "_v845a_svg", "_v870_5_svg", "_z110a_svg", "_z110b_svg",
    "_z120_svg", "n920a_svg", "y900_svg", "adapter_svg",
    "normal_svg", "muted_svg", "soloed_svg", "offline_svg", "clipped_svg", "protected_svg", "update_svg",
    "info_svg",
    "logged_online_icon_svg", "PowerON3_svg", "tessel_id_icon_svg", "microphone_svg",
    "micophonepositionsinglepoint_svg", "micophonepositionmultipoint_svg", "AddImage_png",
    "slider_knob_svg",
    "plashscreen_png", "plashscreen2_png", "plashscreen3_png", "plashscreen4_png", "TAV4_22x22_png",
    "TAV4_48x48_png", "tav_icon_template_png", "tray_icon_template_png", "H_icon_smooth_256_ico",
    "H_icon_smooth_512_png", "H_icon_square_256_ico", "H_icon_square_512_png", "logo_png",
    "Hovrin_logo_white_png", "cloud_big_png", "cloud_small_png", "Logged_svg", "mute_svg", "solo_svg",
    "warning_svg", "_v870_svg",
};

juce::File resourcesFolder() { return juce::File (TAV_RESOURCES_DIR); }

// The file a resource was made from: the fonts come from the system, the rest from resources/.
juce::File sourceFileOf (const juce::String& originalName)
{
    // The fonts are matched by original file name, not by identifier, because the name is what
    // originalNameOf() hands over.
    if (originalName == "Arial Unicode.ttf")
        return juce::File (TAV_UNICODE_FONT);
    if (originalName == "OpenSans-Bold.ttf")
        return juce::File (TAV_BOLD_FONT);
    if (originalName == "OpenSans-Italic.ttf")
        return juce::File (TAV_ITALIC_FONT);
    return resourcesFolder().getChildFile (originalName);
}

juce::String originalNameOf (const char* identifier)
{
    // The two generated arrays run in parallel: the index of an identifier is also the index of
    // its file name.
    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
        if (std::strcmp (BinaryData::namedResourceList[i], identifier) == 0)
            return BinaryData::originalFilenames[i];
    return {};
}

juce::MemoryBlock blockOf (const char* identifier)
{
    int size = -1;
    const char* data = BinaryData::getNamedResource (identifier, size);
    // An unknown identifier and a resource of zero bytes both end as an empty block, so a caller
    // can't tell them apart.
    if (data == nullptr || size < 0)
        return {};
    return juce::MemoryBlock (data, static_cast<size_t> (size));
}
} // namespace

TEST (BinaryData, EveryIdentifierIsFoundWithTheBytesOfItsFile)
{
    // Pins the length of the list, so an entry can't drop out unnoticed; adding or removing one
    // means changing this number too.
    EXPECT_EQ (std::size (expectedIdentifiers), 75u);
    for (const char* identifier : expectedIdentifiers)
    {
        SCOPED_TRACE (identifier);
        const auto block = blockOf (identifier);
        // An ASSERT ends the whole test at the first missing resource, while the byte comparison
        // below only records a failure and goes on to the next identifier.
        ASSERT_GT (block.getSize(), 0u);

        const auto original = originalNameOf (identifier);
        ASSERT_TRUE (original.isNotEmpty()) << "not in namedResourceList";
        juce::MemoryBlock onDisk;
        // loadFileAsData appends to the block it is given, so onDisk has to be a new, empty one
        // for each identifier.
        ASSERT_TRUE (sourceFileOf (original).loadFileAsData (onDisk)) << original;
        EXPECT_EQ (block, onDisk) << original;
    }
}

TEST (BinaryData, IdentifiersComeFromTheFileNames)
{
    struct Row
    {
        const char* fileName;
        const char* identifier;
    };
    const Row rows[] = {
        { "Arial Unicode.ttf", "Arial_Unicode_ttf" },
        { "TAVManual.pdf", "TAVManual_pdf" },
        { "_v870_5.svg", "_v870_5_svg" },
        { "TAV4_32x32.png", "TAV4_32x32_png" },
    };
    for (const auto& row : rows)
        EXPECT_EQ (originalNameOf (row.identifier), juce::String (row.fileName)) << row.identifier;
}

TEST (BinaryData, LookupFindsOnlyTheExactIdentifier)
{
    struct Row
    {
        const char* what;
        const char* name;
    };
    // The hash row needs a real collision. With a hash that multiplies by 31 and adds each
    // character, "df" gives 100 * 31 + 102 = 3202 and "eG" gives 101 * 31 + 71 = 3202, after the
    // same beginning. Only a comparison of the full name can then reject it.
    const Row rows[] = {
        { "none", nullptr },
        { "empty", "" },
        { "the file name, not the identifier", "TAVManual.pdf" },
        { "same hash as TAVManual_pdf", "TAVManual_peG" },
        { "other case", "tavmanual_pdf" },
        { "a prefix", "TAVManual" },
        { "a trailing space", "TAVManual_pdf " },
        { "bytes above 127", "TAVManual_pdf\xC3\xA9" },
    };
    for (const auto& row : rows)
    {
        // Starts at a value that is neither zero nor a likely size, so the check for 0 fails if
        // the lookup leaves size untouched.
        int size = 12345;
        EXPECT_EQ (BinaryData::getNamedResource (row.name, size), nullptr) << row.what;
        EXPECT_EQ (size, 0) << row.what;
    }
}

TEST (BinaryData, ManualGivesItsExactSize)
{
    const juce::File manual = resourcesFolder().getChildFile ("TAVManual.pdf");
    ASSERT_TRUE (manual.existsAsFile());

    int size = -1;
    const char* data = BinaryData::getNamedResource ("TAVManual_pdf", size);
    ASSERT_NE (data, nullptr);
    EXPECT_EQ (static_cast<juce::int64> (size), manual.getSize());
    EXPECT_EQ (size, BinaryData::TAVManual_pdfSize);
    // Compares addresses, not text: the lookup must hand out the embedded array itself.
    EXPECT_EQ (data, BinaryData::TAVManual_pdf);
    EXPECT_EQ (std::string (data, 5), "%PDF-");
}

TEST (BinaryData, PicturesAndTextsAreWhatTheirEndingsSay)
{
    // Walks the generated table rather than expectedIdentifiers, so the firmware images are
    // visited too. Identifiers with none of the four endings below, such as fonts and the manual,
    // pass without a content check.
    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        const juce::String identifier = BinaryData::namedResourceList[i];
        SCOPED_TRACE (identifier);
        const auto block = blockOf (BinaryData::namedResourceList[i]);
        const auto text = juce::String::createStringFromData (block.getData(), static_cast<int> (block.getSize()));

        if (identifier.endsWith ("_png"))
        {
            EXPECT_TRUE (juce::ImageFileFormat::loadFrom (block.getData(), block.getSize()).isValid());
        }
        else if (identifier.endsWith ("_svg"))
        {
            const auto xml = juce::XmlDocument::parse (text);
            // Must be an ASSERT, since the next line dereferences the parsed document.
            ASSERT_NE (xml, nullptr);
            EXPECT_TRUE (xml->hasTagName ("svg"));
        }
        else if (identifier.endsWith ("_ico"))
        {
            // Icon directory: reserved 0, type 1 (icon), at least one image.
            ASSERT_GE (block.getSize(), 6u);
            EXPECT_EQ (juce::String::toHexString (block.getData(), 4), "00 00 01 00");
            // The image count is little-endian in bytes 4 and 5: 1 and 0 give 1 + 256 * 0 = 1. The
            // casts keep bytes above 127 from counting as negative where char is signed.
            EXPECT_GT (static_cast<unsigned char> (block[4]) + 256 * static_cast<unsigned char> (block[5]), 0);
        }
        else if (identifier.endsWith ("_txt"))
        {
            EXPECT_TRUE (text.startsWith ("language: "));
            // The carriage return is part of the check, so a text whose line endings were
            // converted to a bare line feed fails here.
            EXPECT_TRUE (text.contains ("\r\ncountries: "));
        }
    }
}
} // namespace
} // namespace TAV_FILE_ID
