/*
 * Keeps at most one current VRDevice, held through GetCurrentVRDevice and SetCurrentVRDevice, and
 * owned by the manager once Load has released it there. Load is the central step: InitialLoad,
 * EnsureDevice and EarlyUpdate reach it with a name list, and it runs Unload before it tries the
 * names in order. RequestLoad only records what is wanted, and EarlyUpdate acts on that record.
 * The frame rate, back request and graphics query hooks are file-level pointers shared by every
 * manager instance, and each is tested for null before use.
 */
#include "Runtime/VR/VRDeviceManager.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Utilities/CommandLine.h"
#include "Runtime/VR/VRDevice.h"
#include "Runtime/VR/VRDeviceDefinitions.h"

namespace
{
VRDeviceManager* s_Manager = nullptr;
VRDeviceManager::FrameRateAccess s_FrameRate;
void (*s_BackRequestHandler)() = nullptr;
bool (*s_RealGraphicsQuery)() = nullptr;

// Matches the exact text "None", case included. The definition's name is a fixed 64-byte field, so
// strnlen bounds the scan even if no NUL is present.
bool IsNoneDefinition(const VRDeviceDefinition& definition)
{
    return strnlen(definition.name, kVRDeviceNameLength) == 4 && std::memcmp(definition.name, "None", 4) == 0;
}

int32_t TruncateRate(float rate)
{
    // Converting an out-of-range float to int32_t is undefined, so such rates become 0. The test
    // is negated so that NaN, which fails both comparisons, also gives 0. A rate of 89.9 becomes
    // 89.
    if (!(rate > -2147483648.0f && rate < 2147483647.0f))
        return 0;
    return static_cast<int32_t>(rate);
}
} // namespace

VRDeviceManager::VRDeviceManager() : m_CurrentName("None") {}

VRDeviceManager::~VRDeviceManager()
{
    Unload();
}

void VRDeviceManager::SetFrameRateAccess(const FrameRateAccess& access)
{
    s_FrameRate = access;
}

void VRDeviceManager::SetBackRequestHandler(void (*handler)())
{
    s_BackRequestHandler = handler;
}

void VRDeviceManager::SetRealGraphicsQuery(bool (*query)())
{
    s_RealGraphicsQuery = query;
}

// Never returns an empty list, which EnsureDevice relies on when it reads front(). Duplicates are
// kept.
std::vector<core::string> VRDeviceManager::BuildDeviceList()
{
    std::vector<core::string> names;
    if (const BuildSettings* settings = GetBuildSettingsPtr())
        for (const core::string& name : settings->enabledVRDevices)
            names.push_back(name);
    // Returns before "vrmode" is read, so the command line cannot bring in a device when the build
    // enables none.
    if (names.empty())
        return {core::string("None")};
    const core::string option = GetFirstCommandLineArgumentValue("vrmode");
    std::vector<core::string> front;
    size_t start = 0;
    // The bound is inclusive so that the last name, which has no comma after it, is still handled.
    // "A,,B" gives A at 0, an empty piece at 2 that is skipped, and B at 3; start then becomes 5
    // and the loop ends. An empty option adds nothing.
    while (start <= option.size())
    {
        size_t comma = option.find(',', start);
        if (comma == core::string::npos)
            comma = option.size();
        if (comma > start)
            front.push_back(option.substr(start, comma - start));
        start = comma + 1;
    }
    names.insert(names.begin(), front.begin(), front.end());
    return names;
}

// Stores the request and changes no device. A later call in the same frame replaces an earlier
// one. If the current device cannot be unloaded, the call returns with any earlier request still
// in place.
void VRDeviceManager::RequestLoad(const std::vector<core::string>& names, bool enable, bool checkAlreadyLoaded)
{
    VRDevice* device = GetCurrentVRDevice();
    if (device != nullptr && device->CannotUnload())
    {
        WarningStringMsg("VRDevice %s cannot be unloaded on this platform. Requested VRDevice %s will not be "
                         "loaded.",
                         device->GetDeviceName().c_str(), names.empty() ? "" : names.front().c_str());
        return;
    }
    m_LoadPending = true;
    // A caller may pass back the list it got from GetRequestedNames, in which case there is
    // nothing to copy.
    if (&names != &m_RequestedNames)
        m_RequestedNames = names;
    m_EnableRequested = enable;
    m_CheckAlreadyLoaded = checkAlreadyLoaded;
}

void VRDeviceManager::Load(const std::vector<core::string>& requested, bool enable)
{
    // The request may be the manager's own list, which the unload below must not disturb.
    const std::vector<core::string> names = requested;
    // Taken before Unload, which resets m_CurrentName to "None".
    const core::string previous = m_CurrentName;
    Unload();
    VRDevice* kept = nullptr;
    core::string keptName;
    for (const core::string& name : names)
    {
        const VRDeviceDefinition* definition = FindDeviceDefinition(name);
        if (definition == nullptr)
            continue;
        // "None" ends the search, so names after it are not tried. With "A,None,B", B is never
        // reached even if A fails.
        if (IsNoneDefinition(*definition))
        {
            m_CurrentName = "None";
            m_Enabled = false;
            break;
        }
        // This only warns; the device is still created again.
        if (m_CheckAlreadyLoaded && !previous.empty() && VRDeviceNamesEqual(name.c_str(), previous.c_str()))
            WarningStringMsg("Invalid request to load VR Device %s that is already loaded. This might cause "
                             "the device to unload on some device configurations.",
                             name.c_str());
        auto device = std::make_unique<VRDevice>(definition);
        // Made current before Initialize runs, so code called from there can find it. On failure
        // the pointer is cleared again before the unique_ptr frees the device at the end of the
        // pass.
        SetCurrentVRDevice(device.get());
        if (!enable)
        {
            kept = device.release();
            keptName = name;
            break;
        }
        // While a request is pending the argument is the request's own enable flag; without one it
        // is true. This is why EarlyUpdate clears m_LoadPending only after Load returns.
        if (device->Initialize(m_EnableRequested || !m_LoadPending))
        {
            kept = device.release();
            keptName = name;
            break;
        }
        device->Shutdown();
        SetCurrentVRDevice(nullptr);
    }
    if (kept != nullptr)
    {
        m_CurrentName = keptName;
        m_Enabled = enable;
        auto saved = m_SavedScales.find(keptName);
        if (saved != m_SavedScales.end())
        {
            kept->SetRenderScale(saved->second.first);
            kept->SetViewportScale(saved->second.second);
        }
        if (enable)
        {
            // Read before the set below replaces it. With an application rate of 60 and a device
            // at 89.9 Hz, 60 is saved, 89 is set, and Unload later sets 60 again.
            if (s_FrameRate.get)
                m_SavedTargetFrameRate = static_cast<float>(s_FrameRate.get());
            if (s_FrameRate.set)
                s_FrameRate.set(TruncateRate(kept->GetRefreshRate()));
            PrintConsole("[VRDevice] Successfully created device %s.\n", keptName.c_str());
        }
    }
    m_CheckAlreadyLoaded = false;
}

// With no current device this resets only the name and the enabled flag. Otherwise the scales are
// read before Shutdown, and the current pointer is cleared before the delete so that it never
// refers to a freed device.
void VRDeviceManager::Unload()
{
    m_CurrentName = "None";
    m_Enabled = false;
    VRDevice* device = GetCurrentVRDevice();
    if (device == nullptr)
        return;
    m_SavedScales[device->GetDeviceName()] = {device->GetRenderScale(), device->GetViewportScale()};
    device->Shutdown();
    SetCurrentVRDevice(nullptr);
    if (s_FrameRate.set)
        s_FrameRate.set(TruncateRate(m_SavedTargetFrameRate));
    delete device;
}

bool VRDeviceManager::GetSavedScales(const core::string& name, float& renderScale, float& viewportScale) const
{
    auto it = m_SavedScales.find(name);
    if (it == m_SavedScales.end())
        return false;
    renderScale = it->second.first;
    viewportScale = it->second.second;
    return true;
}

void VRDeviceManager::EnsureDevice()
{
    // Only the first name of the list is compared. A device created from a later name is unloaded,
    // which also clears m_Enabled, and the list is then tried again from the start.
    VRDevice* device = GetCurrentVRDevice();
    if (device != nullptr)
    {
        const std::vector<core::string> list = BuildDeviceList();
        if (device->GetDeviceName() != list.front())
            Unload();
    }
    if (m_Enabled)
        return;
    if (VRDevice* current = GetCurrentVRDevice())
        m_Enabled = current->Initialize(m_EnableRequested || !m_LoadPending);
    if (!m_Enabled)
        Load(BuildDeviceList(), true);
}

// The current device is fetched anew for each step, because the back handler or the load may have
// replaced or removed it.
void VRDeviceManager::EarlyUpdate()
{
    if (VRDevice* device = GetCurrentVRDevice())
    {
        if (device->QueryBackRequest() == 1)
        {
            if (s_BackRequestHandler)
                s_BackRequestHandler();
        }
        else
            device->UpdateFocus();
    }
    if (VRDevice* device = GetCurrentVRDevice())
        device->PollDevice();
    // Load always gets true here; the requested enable flag reaches the device through
    // m_EnableRequested. When the graphics query answers false, the request is dropped rather than
    // kept for the next frame.
    if (m_LoadPending && (s_RealGraphicsQuery == nullptr || s_RealGraphicsQuery()))
        Load(m_RequestedNames, true);
    m_LoadPending = false;
    // The enable request stays set until a device reports itself active, so activation is tried
    // again each frame.
    if (m_EnableRequested)
        if (VRDevice* device = GetCurrentVRDevice())
        {
            if (!device->IsActive())
                device->Activate();
            if (device->IsActive())
                m_EnableRequested = false;
        }
    if (VRDevice* device = GetCurrentVRDevice())
        device->UpdateSplashScreen();
}

void VRDeviceManager::InitialLoad()
{
    Load(BuildDeviceList(), false);
}

void VRDeviceManager::ExitPlayMode()
{
    m_LoadPending = false;
    m_EnableRequested = false;
    Unload();
}

VRDeviceManager* GetVRDeviceManager()
{
    return s_Manager;
}

void CreateVRDeviceManager()
{
    if (s_Manager == nullptr)
        s_Manager = new VRDeviceManager();
}

void DestroyVRDeviceManager()
{
    delete s_Manager;
    s_Manager = nullptr;
}
