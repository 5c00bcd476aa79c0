#include "Runtime/Utilities/BootValues.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <initializer_list>

#include "Runtime/Utilities/BootConfig.h"

namespace
{
// ASCII case folding only, whatever the process locale.
bool EqualsNoCase(const char* text, const char* word)
{
    for (; *text != '\0' && *word != '\0'; ++text, ++word)
    {
        const char c = (*text >= 'A' && *text <= 'Z') ? static_cast<char>(*text - 'A' + 'a') : *text;
        if (c != *word)
            return false;
    }
    return *text == *word;
}
} // namespace

bool BootValueToBool(const char* text, bool defaultValue)
{
    if (text == nullptr || text[0] == '\0')
        return true;
    for (const char* word : {"true", "yes", "1", "on"})
    {
        if (EqualsNoCase(text, word))
            return true;
    }
    for (const char* word : {"false", "no", "0", "off"})
    {
        if (EqualsNoCase(text, word))
            return false;
    }
    return defaultValue;
}

int BootValueToInt(const char* text, int defaultValue)
{
    if (text == nullptr)
        return defaultValue;
    char* end = nullptr;
    errno = 0;
    const long value = strtol(text, &end, 10);
    if (end == text || errno == ERANGE || value < INT_MIN || value > INT_MAX)
        return defaultValue;
    return static_cast<int>(value);
}

bool BootConfigBoolOption::Get(size_t index) const
{
    if (!BootConfigHasKey(m_Data, m_Key))
        return m_Default;
    return BootValueToBool(BootConfigGetValue(m_Data, m_Key, index), m_Default);
}

int BootConfigIntOption::Get(size_t index) const
{
    if (!BootConfigHasKey(m_Data, m_Key))
        return m_Default;
    return BootValueToInt(BootConfigGetValue(m_Data, m_Key, index), m_Default);
}
