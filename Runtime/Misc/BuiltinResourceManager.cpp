#include "Runtime/Misc/BuiltinResourceManager.h"

#include <algorithm>
#include <cstring>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/LazyStatic.h"

namespace
{
RuntimeStatic<BuiltinResourceManager> s_BuiltinResourceManager(kMemResource, "Misc",
                                                               "BuiltinResourceManager");

struct BuiltinResourceRow
{
    int64_t fileIdentifier;
    const char* name;
    const char* className;
};

// The contract with the engine's resource file, in registration order.
constexpr BuiltinResourceRow kBuiltinResourceTable[] = {
    {17, "Internal-ErrorShader.shader", "Shader"},
    {68, "Internal-Clear.shader", "Shader"},
    {69, "Internal-Colored.shader", "Shader"},
    {10001, "Soft.psd", "Texture2D"},
    {10100, "Arial.ttf", "Material"},
    {10101, "Font.shader", "Shader"},
    {10102, "Arial.ttf", "Font"},
    {10103, "Arial.ttf", "Texture2D"},
    {10202, "Cube.fbx", "Mesh"},
    {10206, "New-Cylinder.fbx", "Mesh"},
    {10207, "New-Sphere.fbx", "Mesh"},
    {10208, "New-Capsule.fbx", "Mesh"},
    {10209, "New-Plane.fbx", "Mesh"},
    {10210, "Quad.fbx", "Mesh"},
    {10211, "icosphere.fbx", "Mesh"},
    {10212, "icosahedron.fbx", "Mesh"},
    {10213, "pyramid.fbx", "Mesh"},
    {10200, "Sphere.fbx", "Mesh"},
    {10203, "Cylinder.fbx", "Mesh"},
    {10204, "Plane.fbx", "Mesh"},
    {10205, "Capsule.fbx", "Mesh"},
    {10401, "EscToExit_back.png", "Texture2D"},
    {10402, "EscToExit_text.png", "Texture2D"},
    {10411, "WarningSign.psd", "Texture2D"},
    {10403, "DurezSplash-cube.png", "Texture2D"},
    {10404, "DurezSplash-cube.png", "Sprite"},
    {11000, "GameSkin/GameSkin.guiskin", "MonoBehaviour"},
    {11001, "GameSkin/box.png", "Texture2D"},
    {11002, "GameSkin/button active.png", "Texture2D"},
    {11003, "GameSkin/button hover.png", "Texture2D"},
    {11004, "GameSkin/button on hover.png", "Texture2D"},
    {11005, "GameSkin/button on.png", "Texture2D"},
    {11006, "GameSkin/button.png", "Texture2D"},
    {11007, "GameSkin/horizontal scrollbar thumb.png", "Texture2D"},
    {11008, "GameSkin/horizontal scrollbar.png", "Texture2D"},
    {11009, "GameSkin/horizontalslider.png", "Texture2D"},
    {11010, "GameSkin/slider thumb active.png", "Texture2D"},
    {11011, "GameSkin/slider thumb.png", "Texture2D"},
    {11012, "GameSkin/slidert humb hover.png", "Texture2D"},
    {11013, "GameSkin/toggle active.png", "Texture2D"},
    {11014, "GameSkin/toggle hover.png", "Texture2D"},
    {11015, "GameSkin/toggle on hover.png", "Texture2D"},
    {11016, "GameSkin/toggle on.png", "Texture2D"},
    {11017, "GameSkin/toggle on active.png", "Texture2D"},
    {11018, "GameSkin/toggle.png", "Texture2D"},
    {11019, "GameSkin/vertical scrollbar thumb.png", "Texture2D"},
    {11020, "GameSkin/vertical scrollbar.png", "Texture2D"},
    {11021, "GameSkin/verticalslider.png", "Texture2D"},
    {11022, "GameSkin/window on.png", "Texture2D"},
    {11023, "GameSkin/window.png", "Texture2D"},
    {11024, "GameSkin/textfield.png", "Texture2D"},
    {11025, "GameSkin/textfield on.png", "Texture2D"},
    {11026, "GameSkin/textfield hover.png", "Texture2D"},
    {11994, "TemplateAsset", "MonoScript"},
    {11996, "VisualTreeAsset", "MonoScript"},
    {11997, "StyleSheet", "MonoScript"},
    {12001, "GUISkin", "MonoScript"},
    {15000, "VR/DurezSplash-HolographicTrackingLoss.png", "Texture2D"},
    {13312, "Tile", "MonoScript"},
    {13313, "TileBase", "MonoScript"},
    {17000, "internalskinning.compute", "ComputeShader"},
};
} // namespace

bool BuiltinResourceEntryLess(const BuiltinResourceEntry& a, const BuiltinResourceEntry& b)
{
    const int order = std::strcmp(a.name, b.name);
    if (order != 0)
        return order < 0;
    if (a.type == nullptr || b.type == nullptr)
        return a.type == nullptr && b.type != nullptr;
    return a.type->persistentTypeID < b.type->persistentTypeID;
}

BuiltinResourceManager::BuiltinResourceManager() : m_Entries(kMemResource), m_ResourcePath(kMemString) {}

BuiltinResourceManager::~BuiltinResourceManager() = default;

void BuiltinResourceManager::RegisterBuiltinResources()
{
    if (GetPersistentManagerPtr() == nullptr)
    {
        ErrorString("Built-in resources cannot be registered before the persistent manager exists");
        return;
    }
    m_Entries.clear();
    m_ResourcePath = kBuiltinResourcesPath;
    m_Registered = true;
    for (const BuiltinResourceRow& row : kBuiltinResourceTable)
    {
        // Classes of modules this build does not register have no entry.
        const RuntimeTypeRecord* type = FindRuntimeTypeByName(row.className, kFindTypeNameExact);
        if (type != nullptr)
            RegisterBuiltinResource(row.fileIdentifier, row.name, type);
    }
    SortEntries();
}

int32_t BuiltinResourceManager::RegisterBuiltinResource(int64_t fileIdentifier, const char* name,
                                                        const RuntimeTypeRecord* type)
{
    PersistentManager* persistent = GetPersistentManagerPtr();
    if (persistent == nullptr || name == nullptr || type == nullptr || m_ResourcePath.empty())
    {
        ErrorString(
            "A built-in resource needs a name, a class, the resource file path and the persistent manager");
        return 0;
    }
    const BuiltinResourceEntry key{name, type, 0, 0};
    for (const BuiltinResourceEntry& entry : m_Entries)
    {
        if (!BuiltinResourceEntryLess(entry, key) && !BuiltinResourceEntryLess(key, entry))
        {
            ErrorStringMsg("The built-in resource %s (%s) is registered already", name, type->className);
            return 0;
        }
    }
    BuiltinResourceEntry entry{
        name, type, fileIdentifier,
        persistent->GetInstanceIDFromPathAndPathID(m_ResourcePath.c_str(), fileIdentifier)};
    m_Entries.push_back(entry);
    return entry.instanceID;
}

void BuiltinResourceManager::SortEntries()
{
    std::sort(m_Entries.begin(), m_Entries.end(), &BuiltinResourceEntryLess);
}

const BuiltinResourceEntry* BuiltinResourceManager::FindEntry(const RuntimeTypeRecord* type,
                                                              const char* name) const
{
    if (name == nullptr)
        return nullptr;
    const BuiltinResourceEntry key{name, type, 0, 0};
    const BuiltinResourceEntry* found =
        std::lower_bound(m_Entries.begin(), m_Entries.end(), key, &BuiltinResourceEntryLess);
    if (found == m_Entries.end() || BuiltinResourceEntryLess(key, *found))
        return nullptr;
    return found;
}

int32_t BuiltinResourceManager::GetBuiltinResourceInstanceID(const RuntimeTypeRecord* type,
                                                             const char* name) const
{
    const BuiltinResourceEntry* entry = FindEntry(type, name);
    return entry != nullptr ? entry->instanceID : 0;
}

Object* BuiltinResourceManager::GetBuiltinResource(const RuntimeTypeRecord* type, const core::string& name)
{
    if (!m_Registered && name != kBuiltinSoftTextureName)
        return nullptr;
    // Entry names are C strings: a name with a NUL inside (managed text may hold one) names none.
    const bool plainName = std::strlen(name.c_str()) == name.size();
    const int32_t instanceID = plainName ? GetBuiltinResourceInstanceID(type, name.c_str()) : 0;
    Object* object = instanceID != 0 ? ObjectFromInstanceID(instanceID) : nullptr;
    if (object != nullptr && object->IsDerivedFrom(type))
        return object;
    ErrorStringMsg("The resource %s could not be loaded from the resource file!", name.c_str());
    return nullptr;
}

void BuiltinResourceManager::UnloadBuiltinResource(const RuntimeTypeRecord* type, const char* name)
{
    const BuiltinResourceEntry* entry = FindEntry(type, name);
    if (entry == nullptr)
        return;
    // The persistent manager keeps the identifier, so the next request reads the object again.
    LockObjectTable();
    if (Object* object = InstanceIDMapFind(entry->instanceID))
        DeleteObjectUnlocked(object);
    UnlockObjectTable();
}

void BuiltinResourceManager::UnloadAllBuiltinResources()
{
    // The persistent manager forgets each object but keeps it in its file: a plain delete would
    // exclude the path ID for good, and a later registration could never load the object again.
    PersistentManager* persistent = GetPersistentManagerPtr();
    for (const BuiltinResourceEntry& entry : m_Entries)
    {
        Object* object = InstanceIDMapFind(entry.instanceID);
        if (object == nullptr)
            continue;
        if (persistent != nullptr && object->IsPersistent())
            persistent->MakeObjectUnpersistent(entry.instanceID, UnpersistMode::kKeepInFile);
        DeleteObjectInternal(object);
    }
    m_Entries.clear();
}

BuiltinResourceManager& GetBuiltinResourceManager()
{
    return *s_BuiltinResourceManager.Get();
}

Object* GetBuiltinResource(const RuntimeTypeRecord* type, const core::string& name)
{
    return GetBuiltinResourceManager().GetBuiltinResource(type, name);
}

Object* GetScriptingBuiltinResource(const RuntimeTypeRecord* engineType, const core::string& path,
                                    ScriptingBuiltinResourceStatus& status)
{
    if (path.empty())
    {
        status = ScriptingBuiltinResourceStatus::kInvalidPath;
        return nullptr;
    }
    Object* object = GetBuiltinResource(engineType, path);
    status = object != nullptr ? ScriptingBuiltinResourceStatus::kFound
                               : ScriptingBuiltinResourceStatus::kNotFound;
    return object;
}
