#pragma once
// JoystickNameList: the names of the joysticks the input system reports. Devices that are not
// platform joysticks (XR controllers and the like) register here by name and are marked connected
// or not; a registered name's joystick number follows the platform joysticks' numbers. The
// platform's names are fetched at most once a second (engine clock), through
// InputGetJoystickNames.
//
// Ownership: the input manager creates one list and reaches it through itself.
// Threads: main thread only.

#include <cstdint>

#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

// Fills names with the connected platform joysticks' names (cleared first). The Linux host has no
// joysticks: the list stays empty unless a source is installed.
void InputGetJoystickNames(dynamic_array<core::string>& names);
using JoystickNameSource = void (*)(dynamic_array<core::string>& names, void* userData);
// Replaces the platform's joystick source (a host backend, tests); null restores "no joysticks".
// Start-up and tests, main thread.
void SetJoystickNameSource(JoystickNameSource source, void* userData);

inline constexpr double kJoystickRefreshSeconds = 1.0;
inline constexpr double kJoystickNeverRefreshed = -2.0;

class JoystickNameList
{
public:
    JoystickNameList();

    // The joystick number of a registered name, registering it (connected) when it is new; -1 for
    // a null name. Refreshes the platform names first when more than a second has passed.
    int32_t JoystickNameToIndex(const char* name);
    // One entry per registered name, in registration order: the name while connected, an empty
    // string while not. The output is cleared first.
    void GetJoystickNames(dynamic_array<core::string>& names) const;
    // Sets the flag of every registered record with that name; unknown and null names do nothing.
    void SetJoystickConnected(const char* name, bool connected);

    size_t GetPlatformJoystickCount() const { return m_PlatformNames.size(); }
    double GetLastRefreshTime() const { return m_LastRefresh; }

private:
    struct RegisteredName
    {
        core::string name;
        uint8_t connected = 1;
    };

    void RefreshIfDue();

    double m_LastRefresh = kJoystickNeverRefreshed;
    dynamic_array<core::string> m_PlatformNames;
    dynamic_array<RegisteredName> m_RegisteredNames;
};
