/*
 * Numbers registered device names after the platform joysticks, whose names come from one
 * process-wide callback. Looking up a name registers it if new, refreshes the platform names when
 * due, then adds the platform count to the name's position. Connection changes only flip a flag,
 * so positions stay fixed.
 */
#include "Runtime/Interfaces/JoystickNameList.h"

#include <cstring>

#include "Runtime/Utilities/EngineClock.h"

namespace
{
JoystickNameSource gSource = nullptr;
void* gSourceUserData = nullptr;
} // namespace

void InputGetJoystickNames(dynamic_array<core::string>& names)
{
    names.clear();
    if (gSource != nullptr)
        gSource(names, gSourceUserData);
}

void SetJoystickNameSource(JoystickNameSource source, void* userData)
{
    gSource = source;
    gSourceUserData = source != nullptr ? userData : nullptr;
}

JoystickNameList::JoystickNameList() : m_PlatformNames(kMemInput), m_RegisteredNames(kMemInput) {}

void JoystickNameList::RefreshIfDue()
{
    const double now = GetSecondsSinceFirstCall();
    // The last refresh starts at -2, so even at clock 0 the difference is 2, above 1, and the
    // first call fetches.
    if (now - m_LastRefresh <= kJoystickRefreshSeconds)
        return;
    InputGetJoystickNames(m_PlatformNames);
    m_LastRefresh = now;
}

int32_t JoystickNameList::JoystickNameToIndex(const char* name)
{
    if (name == nullptr)
        return -1;
    size_t index = 0;
    while (index < m_RegisteredNames.size() && std::strcmp(m_RegisteredNames[index].name.c_str(), name) != 0)
        ++index;
    if (index == m_RegisteredNames.size())
    {
        RegisteredName* added = m_RegisteredNames.emplace_back();
        if (added == nullptr)
            return -1; // logged by the array
        added->name = name;
    }
    RefreshIfDue();
    // The count is read after the refresh: position 1 behind two platform names gives 3. The
    // number shifts when the platform count changes, so it should not be kept.
    return static_cast<int32_t>(index + m_PlatformNames.size());
}

void JoystickNameList::GetJoystickNames(dynamic_array<core::string>& names) const
{
    names.clear();
    // A failed reservation leaves the output empty.
    if (!names.reserve(m_RegisteredNames.size()))
        return;
    for (const RegisteredName& record : m_RegisteredNames)
        names.push_back(record.connected != 0 ? record.name : core::string());
}

void JoystickNameList::SetJoystickConnected(const char* name, bool connected)
{
    if (name == nullptr)
        return;
    for (RegisteredName& record : m_RegisteredNames)
        if (std::strcmp(record.name.c_str(), name) == 0)
            record.connected = connected ? 1 : 0;
}
