#pragma once

#include <clocale>
#include <locale>
#include <stdexcept>
#include <string>

namespace testsupport
{
// The global C and C++ locale of a comma-decimal language while it lives; the classic one after.
// `name` stays empty when no such locale is installed.
class CommaLocale
{
public:
    CommaLocale()
    {
        for (const char* candidate : { "de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "nl_NL.UTF-8" })
        {
            try
            {
                std::locale::global (std::locale (candidate));
            }
            catch (const std::runtime_error&)
            {
                continue;
            }
            if (std::string (std::localeconv()->decimal_point) == ",")
            {
                name = candidate;
                return;
            }
        }
        std::locale::global (std::locale::classic());
    }
    ~CommaLocale() { std::locale::global (std::locale::classic()); }

    CommaLocale (const CommaLocale&) = delete;
    CommaLocale& operator= (const CommaLocale&) = delete;

    std::string name;
};
} // namespace testsupport
