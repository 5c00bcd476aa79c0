#pragma once
// A shader's error list: an ordered set of (message, file, text, line, number, warning, flag) entries,
// errors before warnings, then by text, number, line and message; an equal entry is not added twice.
// One thread at a time.

#include <cstdint>
#include <set>

#include "Runtime/Utilities/CoreString.h"

struct ShaderErrorEntry
{
    core::string message;
    core::string file;
    core::string text;
    int32_t line = -1;
    int32_t number = 0;
    bool warning = false;
    bool flag = false;

    bool operator<(const ShaderErrorEntry& o) const;
};

class ShaderErrors
{
public:
    // The blob reader's and the channel binder's form: empty file and text, line -1, flag 0.
    void Add(const char* message, int32_t number, bool warning);
    void Add(const ShaderErrorEntry& entry) { m_Entries.insert(entry); }
    const std::set<ShaderErrorEntry>& Entries() const { return m_Entries; }
    bool HasErrors() const { return !m_Entries.empty() && !m_Entries.begin()->warning; }
    void Clear() { m_Entries.clear(); }

private:
    std::set<ShaderErrorEntry> m_Entries;
};

inline void ShaderErrorsAdd(ShaderErrors& errors, const char* message, int32_t number, bool warning)
{
    errors.Add(message, number, warning);
}
