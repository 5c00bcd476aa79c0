/*
 * Keeps the device definitions in one list and lets plug-ins register through a record of function
 * pointers placed in the plug-in registry. Registration works on its own copy: it cleans the
 * fields, checks the name against the build settings, then replaces or appends. Lookups return
 * pointers straight into the list's storage, so a later stored registration or a clear can leave
 * them dangling.
 */
#include "Runtime/VR/VRDeviceDefinitions.h"

#include <cstring>
#include <vector>

#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/VR/VRDevice.h"

namespace
{
std::vector<VRDeviceDefinition>& Definitions()
{
    // Built on first call, so registration works even during another file's static initialisation.
    static std::vector<VRDeviceDefinition> s_Definitions;
    return s_Definitions;
}

// A name field read to its NUL or to its 64th byte, whichever comes first.
size_t FieldLength(const char* field)
{
    const void* nul = std::memchr(field, 0, kVRDeviceNameLength);
    return nul ? static_cast<size_t>(static_cast<const char*>(nul) - field) : kVRDeviceNameLength - 1;
}

void Terminate(char* field)
{
    const size_t length = FieldLength(field);
    // Clears the whole tail, not just one byte; a field with no NUL in its 64 bytes has length 63
    // and loses its last character.
    std::memset(field + length, 0, kVRDeviceNameLength - length);
}

char FoldAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualFolded(const char* a, size_t aLength, const char* b, size_t bLength)
{
    if (aLength != bLength)
        return false;
    for (size_t i = 0; i < aLength; ++i)
        if (FoldAscii(a[i]) != FoldAscii(b[i]))
            return false;
    return true;
}

bool BuildEnables(const char* name)
{
    const BuildSettings* settings = GetBuildSettingsPtr();
    // Without build settings no name counts as enabled, so a definition registered that early is
    // dropped, not queued.
    if (settings == nullptr)
        return false;
    const size_t length = std::strlen(name);
    for (const core::string& enabled : settings->enabledVRDevices)
        if (EqualFolded(enabled.c_str(), enabled.size(), name, length))
            return true;
    return false;
}

void RequestTextureRebuildOfCurrentDevice()
{
    // A plug-in may call this at any time; with no device there is nothing to rebuild.
    if (VRDevice* device = GetCurrentVRDevice())
        device->RequestTextureRebuild();
}

const VRDeviceDefinitionInterface s_Interface{&RegisterDeviceDefinition, &RequestTextureRebuildOfCurrentDevice};
} // namespace

bool VRDeviceNamesEqual(const char* a, const char* b)
{
    return EqualFolded(a, std::strlen(a), b, std::strlen(b));
}

void RegisterDeviceDefinition(VRDeviceDefinition definition)
{
    // Must precede the name checks below, which call strlen on these fields.
    Terminate(definition.name);
    Terminate(definition.secondName);
    for (char* library : definition.libraryNames)
        Terminate(library);
    if (definition.libraryCount < 0)
        definition.libraryCount = 0;
    // Keeps the count within the libraryNames array: 7 becomes 5, as -1 became 0 above.
    if (definition.libraryCount > kVRDeviceMaxLibraries)
        definition.libraryCount = kVRDeviceMaxLibraries;

    if (!BuildEnables(definition.name))
        return;
    std::vector<VRDeviceDefinition>& list = Definitions();
    for (auto it = list.begin(); it != list.end(); ++it)
        if (VRDeviceNamesEqual(it->name, definition.name))
        {
            // The erase invalidates the iterator, so the loop must stop here; one match is enough
            // because each registration removes its duplicate first.
            list.erase(it);
            break;
        }
    list.push_back(definition);
}

const VRDeviceDefinition* FindDeviceDefinition(const core::string& name)
{
    for (const VRDeviceDefinition& definition : Definitions())
        if (EqualFolded(definition.name, std::strlen(definition.name), name.c_str(), name.size()))
            return &definition;
    return nullptr;
}

const VRDeviceDefinition* GetDeviceDefinitions(size_t& count)
{
    count = Definitions().size();
    // With an empty list the pointer may be null, so callers must go by the count.
    return Definitions().data();
}

void ClearDeviceDefinitions()
{
    // Swapping with a temporary also frees the storage, which clear() would keep.
    std::vector<VRDeviceDefinition>().swap(Definitions());
}

const VRDeviceDefinitionInterface& GetVRDeviceDefinitionInterface()
{
    return s_Interface;
}

void PublishVRDeviceDefinitionInterface()
{
    PluginInterfaceTable* table = GetPluginInterfaces();
    if (table == nullptr)
        return;
    if (table->FindInterface(&kVRDeviceDefinitionInterfaceGuid) == &s_Interface)
        return;
    table->AddInterface(&kVRDeviceDefinitionInterfaceGuid,
                        const_cast<VRDeviceDefinitionInterface*>(&s_Interface));
}

VRDeviceDefinition MakeVRDeviceDefinition(const char* name)
{
    VRDeviceDefinition definition;
    std::memset(&definition, 0, sizeof(definition));
    if (name != nullptr)
    {
        // Copies at most 63 characters, so the zero from memset remains as terminator.
        std::strncpy(definition.name, name, kVRDeviceNameLength - 1);
        std::strncpy(definition.secondName, name, kVRDeviceNameLength - 1);
    }
    return definition;
}
