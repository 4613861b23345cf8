#pragma once

#include <juce_core/juce_core.h>

#include <mutex>

// A text of a node record that the poll rewrites while pages read it: every read copies it out
// and every write replaces it under the node's leaf lock, which nothing else is taken under.
class NodeText
{
public:
    explicit NodeText (std::mutex& nodeLock, juce::String initial = {}) : lock (nodeLock), text (std::move (initial)) {}
    NodeText (const NodeText&) = delete;

    juce::String get() const
    {
        const std::lock_guard<std::mutex> guard (lock);
        return text;
    }
    operator juce::String() const { return get(); }

    NodeText& operator= (const juce::String& newText)
    {
        juce::String replaced (newText);   // the old text is released after the lock
        {
            const std::lock_guard<std::mutex> guard (lock);
            std::swap (text, replaced);
        }
        return *this;
    }
    NodeText& operator= (const NodeText& other) { return *this = other.get(); }

    bool isEmpty() const { return get().isEmpty(); }
    bool isNotEmpty() const { return get().isNotEmpty(); }

private:
    std::mutex& lock;
    juce::String text;
};
