/*
 * Checks how applyLanguage turns a stored language value into JUCE's current translation. That
 * translation is one process-wide object, so the fixture clears it around each test and the tests
 * read it back through current() and juce::translate. Known values install a translation, unknown
 * ones leave whatever was there, and a later known value replaces the earlier one.
 */
#include "app/Languages.h"

#include <gtest/gtest.h>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
// Each test starts and ends without a translation installed.
class Languages : public ::testing::Test
{
protected:
    // JUCE owns the installed object and deletes it when another, or null, is set, so a pointer
    // from current() must not be used after that.
    void SetUp() override { juce::LocalisedStrings::setCurrentMappings (nullptr); }
    void TearDown() override { juce::LocalisedStrings::setCurrentMappings (nullptr); }

    static juce::LocalisedStrings* current() { return juce::LocalisedStrings::getCurrentMappings(); }
};
} // namespace

TEST_F (Languages, EachValueInstallsItsTranslation)
{
    struct Row
    {
        const char* what;
        juce::String value;
        // Can differ from the value: "Portuguese" installs "Brazilian Portuguese".
        const char* languageName;     // the first line of the installed text
        const char* settings;         // what "Settings" becomes
    };
    // UTF-8 bytes; the e after \xb5 is written \x65 because a plain e would be read as another hex
    // digit of the escape.
    const Row rows[] = {
        { "absent", juce::String(), "English", "Settings" },
        { "empty", "", "English", "Settings" },
        { "English", "English", "English", "Settings" },
        { "Chinese", "Chinese", "Chinese", "\xe8\xae\xbe\xe7\xbd\xae" },
        { "Finnish", "Finnish", "Finnish", "Asetukset" },
        { "French", "French", "French", "Param\xc3\xa8tres" },
        { "German", "German", "German", "Einstellungen" },
        { "Italian", "Italian", "Italian", "Impostazioni" },
        { "Japanese", "Japanese", "Japanese", "\xe8\xa8\xad\xe5\xae\x9a" },
        { "Korean", "Korean", "Korean", "\xec\x84\xa4\xec\xa0\x95" },
        { "Portuguese", "Portuguese", "Brazilian Portuguese", "Configura\xc3\xa7\xc3\xb5\x65s" },
        { "Spanish", "Spanish", "Spanish", "Configuraci\xc3\xb3n" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        // Without this, a row that installed nothing would still find the previous row's
        // translation.
        juce::LocalisedStrings::setCurrentMappings (nullptr);
        applyLanguage (row.value);
        ASSERT_NE (current(), nullptr);
        EXPECT_EQ (current()->getLanguageName(), juce::String (row.languageName));
        EXPECT_FALSE (current()->getCountryCodes().isEmpty());
        EXPECT_EQ (juce::translate ("Settings"), juce::String::fromUTF8 (row.settings));
    }
}

TEST_F (Languages, UnknownValuesChangeNothing)
{
    // Matching is exact: case, outer spaces and line ends count, and an installed language name is
    // not itself a value.
    const char* const unknown[] = { "german", "GERMAN", " German", "German ", "Deutsch",
                                    "Brazilian Portuguese", "english", "English\r\n" };

    for (const char* value : unknown)
    {
        applyLanguage (value);
        EXPECT_EQ (current(), nullptr) << value << ": no translation before stays none";
    }

    applyLanguage ("German");
    auto* german = current();
    ASSERT_NE (german, nullptr);
    for (const char* value : unknown)
    {
        applyLanguage (value);
        // The same pointer shows the object was left in place, not rebuilt.
        EXPECT_EQ (current(), german) << value;
        EXPECT_EQ (current()->getLanguageName(), "German") << value;
    }
}

TEST_F (Languages, ALaterChoiceReplacesTheEarlierOne)
{
    applyLanguage ("German");
    EXPECT_EQ (juce::translate ("Yes"), "Ja");
    applyLanguage ("French");
    EXPECT_EQ (current()->getLanguageName(), "French");
    EXPECT_EQ (juce::translate ("Yes"), "Oui");
    applyLanguage ("");
    EXPECT_EQ (juce::translate ("Yes"), "Yes");
    EXPECT_EQ (current()->getLanguageName(), "English");
}
} // namespace
} // namespace TAV_FILE_ID
