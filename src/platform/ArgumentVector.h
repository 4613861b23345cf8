#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

namespace platform
{
// An argument list as the spawn functions take it: the texts kept alive beside the
// null-terminated array of pointers into them.
class ArgumentVector
{
public:
    explicit ArgumentVector (const juce::StringArray& arguments)
    {
        for (const auto& argument : arguments)
            texts.push_back (argument.toStdString());
        for (auto& text : texts)
            pointers.push_back (text.data());
        pointers.push_back (nullptr);
    }
    ArgumentVector (const ArgumentVector&) = delete;
    ArgumentVector& operator= (const ArgumentVector&) = delete;

    char* const* get() { return pointers.data(); }
    const char* program() const { return pointers.front(); }

private:
    std::vector<std::string> texts;
    std::vector<char*> pointers;
};
} // namespace platform
