#pragma once
// What the builder's in-process tests share to read back what they built: the built resources file
// and first level written out and loaded, the object at a path ID of a loaded file, and the deletion
// of everything loaded before the test ends (its memory labels must return to where they started).
// Header-only; main thread.

#include <sys/stat.h>

#include <cstdint>
#include <string>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Serialize/LoadingAndIntegration.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Tests/TemporaryDirectory.h"
#include "Tools/PlayerDataBuilder/PlayerDataWriter.h"

// The object of the class at the path ID of the file, loading it when needed; null otherwise.
template <class T>
T* Loaded(const std::string& path, int64_t pathID)
{
    Object* object =
        ObjectFromInstanceID(GetPersistentManager().GetInstanceIDFromPathAndPathID(path.c_str(), pathID));
    return object != nullptr && object->Is<T>() ? static_cast<T*>(object) : nullptr;
}

// Components first, then the rest, later IDs first.
inline void DeleteLiveObjects()
{
    for (const RuntimeTypeRecord* type : {Component::GetClassRuntimeType(), Object::GetClassRuntimeType()})
    {
        dynamic_array<Object*> live(kMemTempAlloc);
        FindAllObjectsOfType(type, live, ObjectSortMode::kByInstanceID);
        for (size_t i = live.size(); i-- > 0;)
            DeleteObjectInternal(live[i]);
    }
}

// Writes the build's files into `folder`/Data, maps the resources file and "level0" onto them and
// loads both; false when the folder cannot be made, either file is missing or does not load.
// UnloadResourcesAndLevel deletes what was loaded and removes the mapping.
inline bool LoadBuiltResourcesAndLevel(const TemporaryDirectory& folder, const PlayerDataBuild& build)
{
    if (mkdir((folder.Path() + "/Data").c_str(), 0700) != 0)
        return false;
    std::string resources, level;
    for (const PlayerDataFile& file : build.files)
    {
        const std::string written =
            folder.Write("Data/" + file.name, std::string(file.bytes.begin(), file.bytes.end()));
        if (file.name == kPlayerDataResourcesName)
            resources = written;
        if (file.name == "level0")
            level = written;
    }
    if (resources.empty() || level.empty())
        return false;
    PersistentManager& manager = GetPersistentManager();
    manager.SetPathRemap(kPlayerDataResourcesName, resources.c_str());
    manager.SetPathRemap("level0", level.c_str());
    return LoadFileCompletely(manager, kPlayerDataResourcesName) == 0 &&
           LoadFileCompletely(manager, "level0") == 0;
}

inline void UnloadResourcesAndLevel()
{
    DeleteLiveObjects();
    PersistentManager& manager = GetPersistentManager();
    manager.SetPathRemap(kPlayerDataResourcesName, "");
    manager.SetPathRemap("level0", "");
}
