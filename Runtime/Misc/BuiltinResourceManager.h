#pragma once
// BuiltinResourceManager: the resources the engine ships inside its own resource file (the error,
// clear and coloured shaders, the default font with its material and texture, the primitive meshes,
// the splash image, the default GUI skin and its textures, a few scripts and a compute shader). Each
// is known by (name, class) and mapped to a fixed local identifier in that file; the object is
// loaded through the persistent manager on first request.
//
// Entries are sorted by name (bytes, case-sensitive), then by class ID (an entry without a class
// first); the match is exact on the class, so asking for a base class finds nothing. The names are
// not copied: they point at the engine's own literals (or, for RegisterBuiltinResource, at text the
// caller keeps alive while the entry exists).
//
// Ownership: one global instance (a runtime static). The table holds instance IDs, never objects;
// loaded objects belong to the persistent manager like every object read from a file.
//
// Threads: main thread only. The table is filled by RegisterBuiltinResources and emptied by
// UnloadAllBuiltinResources, both on the main thread, and lookups never change it; the persistent
// manager takes its own locks while it assigns instance IDs and loads an object.

#include <cstdint>

#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

class Object;
struct RuntimeTypeRecord;

// The path the built-in entries name. Start-up remaps the persistent manager's (case-insensitive)
// path of the same spelling onto the data folder's built-in resource file.
inline constexpr const char kBuiltinResourcesPath[] = "Library/durez default resources";
// The one name that may be requested before registration (default textures).
inline constexpr const char kBuiltinSoftTextureName[] = "Soft.psd";

struct BuiltinResourceEntry
{
    const char* name = nullptr;              // not owned
    const RuntimeTypeRecord* type = nullptr; // null only in lookup keys
    int64_t fileIdentifier = 0;              // local identifier in the resource file
    int32_t instanceID = 0;                  // assigned at registration; the object is not loaded then
};

// The entry order used by the sort and every lookup: names compared as C strings, then an entry
// without a type first, then the smaller persistent class ID.
bool BuiltinResourceEntryLess(const BuiltinResourceEntry& a, const BuiltinResourceEntry& b);

class BuiltinResourceManager
{
public:
    BuiltinResourceManager();
    ~BuiltinResourceManager();
    BuiltinResourceManager(const BuiltinResourceManager&) = delete;
    BuiltinResourceManager& operator=(const BuiltinResourceManager&) = delete;

    // Sets the path and the registered flag, appends one entry per row of the built-in table whose
    // class is registered (the others are left out, silently) and sorts the table. A second call
    // (a second graphics initialisation) first empties the table. Without a persistent manager
    // nothing changes (logged).
    void RegisterBuiltinResources();
    // Appends one entry without sorting (call SortEntries after the last one). Returns the
    // instance ID the persistent manager assigned to (path, file identifier); 0 (logged, nothing
    // appended) without a persistent manager, a path, a type or a name, or for a (name, class)
    // pair the table holds already.
    int32_t RegisterBuiltinResource(int64_t fileIdentifier, const char* name, const RuntimeTypeRecord* type);
    void SortEntries();

    // The instance ID of the entry (name, exactly type), or 0 when there is none. Loads nothing.
    int32_t GetBuiltinResourceInstanceID(const RuntimeTypeRecord* type, const char* name) const;
    // The object, loaded on demand; null when it cannot be had. Before registration only
    // "Soft.psd" is looked up (other names give null without a message). A missing entry, a
    // missing object or an object of another class logs
    // "The resource <name> could not be loaded from the resource file!" and gives null.
    Object* GetBuiltinResource(const RuntimeTypeRecord* type, const core::string& name);
    template <class T>
    T* GetBuiltinResource(const core::string& name)
    {
        return static_cast<T*>(GetBuiltinResource(T::GetClassRuntimeType(), name));
    }

    // Destroys the loaded object of one entry (nothing when it is not loaded or there is no entry);
    // the entry stays, so a later request loads the object again. Nothing is logged.
    void UnloadBuiltinResource(const RuntimeTypeRecord* type, const char* name);
    // Deletes every loaded built-in object, in table order, and empties the table. The persistent
    // manager forgets the objects but keeps them in the file, so a later registration (a second
    // graphics initialisation) loads them again.
    void UnloadAllBuiltinResources();

    bool IsRegistered() const { return m_Registered; }
    const core::string& GetResourcePath() const { return m_ResourcePath; }
    const dynamic_array<BuiltinResourceEntry>& GetEntries() const { return m_Entries; }

private:
    const BuiltinResourceEntry* FindEntry(const RuntimeTypeRecord* type, const char* name) const;

    dynamic_array<BuiltinResourceEntry> m_Entries;
    core::string m_ResourcePath;
    bool m_Registered = false;
};

// The global manager (created on first use).
BuiltinResourceManager& GetBuiltinResourceManager();

// Shorthands for the global manager's GetBuiltinResource.
Object* GetBuiltinResource(const RuntimeTypeRecord* type, const core::string& name);
template <class T>
T* GetBuiltinResource(const core::string& name)
{
    return GetBuiltinResourceManager().GetBuiltinResource<T>(name);
}

// ---- The managed request ----
// "RazezAraruz.Resources::GetBuiltinResource(System.Type,System.String)" is bound by the scripting
// bridge, which maps the managed type to its nearest engine class, calls the native half below,
// raises ArgumentException with kBuiltinResourceInvalidPathMessage for kInvalidPath, and hands back
// the object's managed wrapper when its managed class is the requested one or derives from it
// (null otherwise).
inline constexpr char kGetBuiltinResourceInternalCallName[] = "RazezAraruz.Resources::GetBuiltinResource";
inline constexpr char kBuiltinResourceInvalidPathMessage[] = "Invalid path";

enum class ScriptingBuiltinResourceStatus : int32_t
{
    kFound = 0,
    kNotFound = 1,    // the error line was logged (or nothing, before registration)
    kInvalidPath = 2, // an empty path: nothing is looked up or logged
};

// The native half of the managed request on the global manager: the object of (path, engineType),
// or null with the status saying why.
Object* GetScriptingBuiltinResource(const RuntimeTypeRecord* engineType, const core::string& path,
                                    ScriptingBuiltinResourceStatus& status);
