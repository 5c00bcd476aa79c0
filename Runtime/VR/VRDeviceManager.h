#pragma once
// VRDeviceManager: which VR device runs. At start-up it takes the build settings' enabledVRDevices,
// lets the command-line option "vrmode" (names separated by ',') go in front of them, and creates
// the first device it knows; before the first scene it makes sure that device is initialised,
// trying the next name when one fails. Later load requests are carried out at the start of the next
// frame. Each device's render and viewport scales are kept across unload and reload, and the
// application's target frame rate follows the device's refresh rate while a device runs.
//
// The definition named "None" stands for no device: loading it stops with none.
//
// Threads: main thread.

#include <map>
#include <vector>

#include "Runtime/Utilities/CoreString.h"

class VRDevice;

class VRDeviceManager
{
public:
    VRDeviceManager();
    ~VRDeviceManager();
    VRDeviceManager(const VRDeviceManager&) = delete;
    VRDeviceManager& operator=(const VRDeviceManager&) = delete;

    // enabledVRDevices with the "vrmode" names in front; just "None" when the build enables none.
    static std::vector<core::string> BuildDeviceList();

    void RequestLoad(const std::vector<core::string>& names, bool enable, bool checkAlreadyLoaded);
    void Load(const std::vector<core::string>& names, bool enable);
    void Unload();
    void EnsureDevice();
    // The step at the start of every frame.
    void EarlyUpdate();
    // Just before the graphics device is made: create the first known device, not initialised.
    void InitialLoad();
    // Leaving play: drop requests, then unload.
    void ExitPlayMode();

    const core::string& GetCurrentName() const { return m_CurrentName; }
    bool IsEnabled() const { return m_Enabled; }
    bool IsLoadPending() const { return m_LoadPending; }
    bool IsEnableRequested() const { return m_EnableRequested; }
    const std::vector<core::string>& GetRequestedNames() const { return m_RequestedNames; }
    bool GetSavedScales(const core::string& name, float& renderScale, float& viewportScale) const;

    // The application's target frame rate, read and written by Load and Unload. Installed by the VR
    // module; tests install a recording stand-in. Null: the frame rate is left alone.
    struct FrameRateAccess
    {
        int32_t (*get)() = nullptr;
        void (*set)(int32_t rate) = nullptr;
    };
    static void SetFrameRateAccess(const FrameRateAccess& access);
    // Sets both escape flags of the input manager when the device asks to go back. Null: not set.
    static void SetBackRequestHandler(void (*handler)());
    // Whether a real graphics device exists (renderer kind not 4). Null: always.
    static void SetRealGraphicsQuery(bool (*query)());

private:
    bool m_LoadPending = false;
    bool m_EnableRequested = false;
    std::vector<core::string> m_RequestedNames;
    core::string m_CurrentName;
    bool m_Enabled = false;
    std::map<core::string, std::pair<float, float>> m_SavedScales;
    bool m_CheckAlreadyLoaded = false;
    float m_SavedTargetFrameRate = 0.0f;
};

VRDeviceManager* GetVRDeviceManager();
// Module start and shutdown: make and free the one manager.
void CreateVRDeviceManager();
void DestroyVRDeviceManager();
