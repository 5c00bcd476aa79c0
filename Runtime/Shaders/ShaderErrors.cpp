#include "Runtime/Shaders/ShaderErrors.h"

bool ShaderErrorEntry::operator<(const ShaderErrorEntry& o) const
{
    if (warning != o.warning)
        return !warning; // errors first
    if (const int c = text.compare(o.text); c != 0)
        return c < 0;
    if (number != o.number)
        return number < o.number;
    if (line != o.line)
        return line < o.line;
    if (const int c = message.compare(o.message); c != 0)
        return c < 0;
    // Entries equal in the ordered fields but not in file or flag are kept apart.
    if (const int c = file.compare(o.file); c != 0)
        return c < 0;
    return flag < o.flag;
}

void ShaderErrors::Add(const char* message, int32_t number, bool warning)
{
    ShaderErrorEntry entry;
    entry.message = message != nullptr ? message : "";
    entry.number = number;
    entry.warning = warning;
    m_Entries.insert(entry);
}
