#pragma once
// DeviceProfile: the device this player presents itself as. The phone's device layer answers the
// hardware model, the device generation (an enumeration value whose member name names the model)
// and the screen size; on this host they come from one of a few fixed profiles, chosen by the host
// setting "device-profile" (boot.config or the command line's -device-profile): "phone" (the
// default), "tablet" or "inset-phone" (a phone whose screen has an inset). Everything that asks
// about the device (the device generation of the crash report and of Device.generation, the
// model of SystemInfo.GetDeviceModel, the game's layout checks) reads this one record.
//
// Threads: any. The host profile is settled on first use (after the boot configuration was read)
// and then read without a lock; SetHostDeviceProfile and ResetHostDeviceProfile are for start-up
// and tests.

#include <cstdint>

inline constexpr char kDeviceProfileOption[] = "device-profile";

enum class DeviceProfileKind
{
    kPhone,
    kTablet,
    kInsetPhone,
};

struct DeviceProfile
{
    DeviceProfileKind kind;
    const char* settingName;    // the "device-profile" value that selects it
    int32_t generation;         // the device generation value
    const char* generationName; // the generation's enumeration member name
    const char* model;          // the hardware model identifier
    int32_t screenWidth;        // pixels, portrait
    int32_t screenHeight;
};

const DeviceProfile& GetDeviceProfile(DeviceProfileKind kind);
// The profile of that setting name; null for a name that is none of them.
const DeviceProfile* FindDeviceProfile(const char* settingName);

// The profile this process runs as: the one SetHostDeviceProfile chose, else the boot value
// "device-profile" as read on first use (no value: the phone; an unknown value: a warning naming it
// and the phone).
const DeviceProfile& GetHostDeviceProfile();
void SetHostDeviceProfile(DeviceProfileKind kind);
// Forgets the choice: the next use reads the boot value again.
void ResetHostDeviceProfile();

// The host profile's hardware model identifier.
const char* GetDeviceModel();
// The enumeration member name of a generation value; "Unknown" for 0 and for values no profile has.
const char* DeviceGenerationName(int32_t generation);
