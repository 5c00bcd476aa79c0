#include "Runtime/Utilities/BootValues.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Utilities/BootConfig.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/StringUtility.h"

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

bool ParseBool(const char* text, bool* out)
{
    if (text == nullptr || text[0] == '\0')
    {
        *out = true;
        return true;
    }
    for (const char* word : {"true", "yes", "1", "on"})
    {
        if (EqualsNoCase(text, word))
        {
            *out = true;
            return true;
        }
    }
    for (const char* word : {"false", "no", "0", "off"})
    {
        if (EqualsNoCase(text, word))
        {
            *out = false;
            return true;
        }
    }
    return false;
}

bool ParseInt(const char* text, int* out)
{
    if (text == nullptr)
        return false;
    char* end = nullptr;
    errno = 0;
    const long value = strtol(text, &end, 10);
    if (end == text || errno == ERANGE || value < INT_MIN || value > INT_MAX)
        return false;
    *out = static_cast<int>(value);
    return true;
}

// Options are read wherever they are needed (the job system's, once per worker), so the warning
// for one key and value is logged once.
void WarnUnconverted(const char* key, const char* text, const char* expected, const char* defaultText)
{
    core::string message;
    FormatToString(message, "boot config: the value '%s' of '%s' is not %s; using the default (%s)", text,
                   key, expected, defaultText);
    LogMessageOnce(message, kLogModeWarning, 0);
}
} // namespace

bool BootValueToBool(const char* text, bool defaultValue)
{
    bool value = defaultValue;
    return ParseBool(text, &value) ? value : defaultValue;
}

int BootValueToInt(const char* text, int defaultValue)
{
    int value = defaultValue;
    return ParseInt(text, &value) ? value : defaultValue;
}

bool BootConfigBoolOption::Get(size_t index) const
{
    if (!BootConfigHasKey(m_Data, m_Key))
        return m_Default;
    const char* text = BootConfigGetValue(m_Data, m_Key, index);
    bool value = m_Default;
    if (ParseBool(text, &value))
        return value;
    WarnUnconverted(m_Key, text, "a yes/no value", m_Default ? "true" : "false");
    return m_Default;
}

int BootConfigIntOption::Get(size_t index) const
{
    if (!BootConfigHasKey(m_Data, m_Key))
        return m_Default;
    const char* text = BootConfigGetValue(m_Data, m_Key, index);
    int value = m_Default;
    if (text == nullptr || ParseInt(text, &value))
        return value;
    char defaultText[16];
    snprintf(defaultText, sizeof(defaultText), "%d", m_Default);
    WarnUnconverted(m_Key, text, "a number", defaultText);
    return m_Default;
}
