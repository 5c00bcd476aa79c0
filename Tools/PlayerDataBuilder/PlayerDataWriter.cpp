#include "Tools/PlayerDataBuilder/PlayerDataWriter.h"

#include <algorithm>
#include <map>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/File/ArchiveStorageFormat.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/EngineClassList.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TransferOptions.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/EngineVersion.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "Tools/ArchiveWriter/ArchiveWriter.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
constexpr char kPreloadDataClassName[] = "PreloadData";

// The objects of one serialized file, made under the file's name so that references between them and
// into other files resolve to (file ID, path ID) pairs when written. Owns its objects.
class FileObjects
{
public:
    explicit FileObjects(const char* fileName) : m_FileName(fileName) {}
    ~FileObjects()
    {
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            DeleteObjectInternal(it->second);
    }
    FileObjects(const FileObjects&) = delete;
    FileObjects& operator=(const FileObjects&) = delete;

    // A reset object of the class at the path ID; null when the class makes no objects.
    Object* Make(const RuntimeTypeRecord* type, int64_t pathID)
    {
        const int32_t id = GetPersistentManager().GetInstanceIDFromPathAndPathID(m_FileName, pathID);
        Object* object = ProduceObjectFromType(nullptr, type, id, kMemBaseObject, kCreateObjectDefault);
        if (object == nullptr)
            return nullptr;
        object->Reset();
        object->PostReset();
        m_Objects.emplace_back(pathID, object);
        return object;
    }
    template <class T>
    T* Make(int64_t pathID)
    {
        return static_cast<T*>(Make(T::GetClassRuntimeType(), pathID));
    }

    // The file: one type per class, objects in ascending path IDs, then the external files its
    // references reached.
    std::vector<uint8_t> Build() const
    {
        SerializedFileWriterSettings settings;
        settings.transferOptions = kTransferFileReferences;
        SerializedFileWriter writer(settings);
        PersistentManager& manager = GetPersistentManager();
        int32_t fileIndex = -1;
        {
            ActiveWriteFileScope scope(m_FileName);
            fileIndex = manager.GetActiveWriteFileIndex();
            std::map<const RuntimeTypeRecord*, size_t> types;
            std::vector<std::pair<int64_t, Object*>> sorted(m_Objects);
            std::sort(sorted.begin(), sorted.end(),
                      [](const auto& a, const auto& b) { return a.first < b.first; });
            for (const auto& [pathID, object] : sorted)
            {
                auto found = types.find(object->GetRuntimeType());
                if (found == types.end())
                    found = types.emplace(object->GetRuntimeType(), writer.AddTypeForObject(*object)).first;
                writer.AddObject(pathID, found->second, *object);
            }
        }
        // File IDs are handed out from 1 in the order the writes first reached each file.
        const uint32_t guid[4] = {0, 0, 0, 0};
        for (int32_t fileID = 1;; ++fileID)
        {
            const int32_t other = manager.LocalToGlobalFileIndex(fileIndex, fileID);
            if (other < 0)
                break;
            writer.AddExternal(manager.GetPathName(other).c_str(), guid, 0);
        }
        return writer.Build();
    }

private:
    const char* m_FileName;
    std::vector<std::pair<int64_t, Object*>> m_Objects;
};

// ---- Scenes and prefabs ----

// The component classes a description may name: registered, concrete, components, not transforms
// (every object has its transform already).
bool FindComponentClass(const std::string& name, const std::string& where, const RuntimeTypeRecord*& type,
                        std::string& error)
{
    type = FindRuntimeTypeByName(name.c_str(), kFindTypeNameExact);
    const RuntimeTypeRecord* transform = Transform::GetClassRuntimeType();
    if (type == nullptr || !type->IsDerivedFrom(Component::GetClassRuntimeType()))
    {
        error = where + ": unknown component class \"" + name + "\" (not a component class of this build)";
        return false;
    }
    if (type->IsDerivedFrom(transform))
    {
        error = where + ": \"" + name + "\" is a transform; every object has its transform already";
        return false;
    }
    if (type->isAbstract || type->factory == nullptr)
    {
        error = where + ": \"" + name + "\" is an abstract class; name a concrete component class";
        return false;
    }
    return true;
}

// The built-in tags by name, from a reset tag manager (the description defines no tags of its own).
using TagTable = std::map<std::string, uint16_t>;

bool FindTag(const TagTable& tags, const std::string& name, const std::string& where, uint16_t& value,
             std::string& error)
{
    value = 0;
    if (name.empty())
        return true;
    const auto found = tags.find(name);
    if (found == tags.end())
    {
        std::string known;
        for (const auto& [tag, tagValue] : tags)
            known += (known.empty() ? "\"" : ", \"") + tag + "\"";
        error = where + ": unknown tag \"" + name + "\" (the built-in tags are " + known + ")";
        return false;
    }
    value = found->second;
    return true;
}

TagTable MakeTagTable()
{
    TagTable tags;
    Object* object = ProduceObjectFromType(nullptr, TagManager::GetClassRuntimeType(), 0, kMemBaseObject,
                                           kCreateObjectDefault);
    if (object == nullptr)
        return tags;
    TagManager& manager = static_cast<TagManager&>(*object);
    manager.Reset();
    for (uint32_t value = 0; value <= 0xFFFF; ++value)
    {
        const core::string& name = manager.TagToString(value);
        if (!name.empty())
            tags.emplace(name.c_str(), uint16_t(value));
    }
    DeleteObjectInternal(object);
    return tags;
}

bool CheckClassesAndTags(const DescribedHierarchy& hierarchy, const TagTable& tags, std::string& error)
{
    for (size_t i = 0; i < hierarchy.objects.size(); ++i)
    {
        const DescribedObject& object = hierarchy.objects[i];
        for (size_t c = 0; c < object.components.size(); ++c)
        {
            const RuntimeTypeRecord* type = nullptr;
            const std::string where = hierarchy.where[i] + ".components[" + std::to_string(c) + "]";
            if (!FindComponentClass(object.components[c], where, type, error))
                return false;
        }
        uint16_t tag = 0;
        if (!FindTag(tags, object.tag, hierarchy.where[i] + ".tag", tag, error))
            return false;
    }
    return true;
}

// Makes the hierarchy's game objects (path IDs from nextPathID on: game object, transform, the other
// components, object by object in creation order, so the first root's game object comes first).
bool MakeHierarchy(FileObjects& file, const DescribedHierarchy& hierarchy, const TagTable& tags,
                   int64_t& nextPathID, std::string& error)
{
    std::vector<Transform*> transforms;
    for (size_t i = 0; i < hierarchy.objects.size(); ++i)
    {
        const DescribedObject& described = hierarchy.objects[i];
        GameObject* go = file.Make<GameObject>(nextPathID++);
        Transform* transform = file.Make<Transform>(nextPathID++);
        if (go == nullptr || transform == nullptr)
        {
            error = hierarchy.where[i] + ": the game object or its transform could not be made";
            return false;
        }
        go->SetName(described.name.c_str());
        transform->SetSerializedTRS(
            Vector3f(described.position[0], described.position[1], described.position[2]),
            Quaternionf(described.rotation[0], described.rotation[1], described.rotation[2],
                        described.rotation[3]),
            Vector3f(described.scale[0], described.scale[1], described.scale[2]));
        if (!GameObjectAddComponentInternal(*go, transform))
        {
            error = hierarchy.where[i] + ": the transform could not be added";
            return false;
        }
        const int32_t parent = hierarchy.parentIndex[i];
        if (parent >= 0 && !TransformSetParent(*transform, transforms[size_t(parent)],
                                               TransformSetParentMode::kLocalPositionStays))
        {
            error = hierarchy.where[i] + ": the transform could not be put under its parent";
            return false;
        }
        transforms.push_back(transform);
        for (size_t c = 0; c < described.components.size(); ++c)
        {
            const RuntimeTypeRecord* type = nullptr;
            const std::string where = hierarchy.where[i] + ".components[" + std::to_string(c) + "]";
            if (!FindComponentClass(described.components[c], where, type, error))
                return false;
            Object* component = file.Make(type, nextPathID++);
            if (component == nullptr ||
                !GameObjectAddComponentInternal(*go, static_cast<Component*>(component)))
            {
                error = where + ": the component could not be added";
                return false;
            }
        }
        GameObjectSetLayer(*go, uint32_t(described.layer));
        uint16_t tag = 0;
        if (!FindTag(tags, described.tag, hierarchy.where[i] + ".tag", tag, error))
            return false;
        GameObjectSetTag(*go, tag);
        GameObjectSetActive(*go, described.active);
    }
    return true;
}

// ---- The files ----

std::vector<uint8_t> BuildBootConfig(const PlayerDataDescription& description)
{
    std::string text;
    for (const DescribedBootConfigEntry& entry : description.bootConfig)
        text += entry.key + "=" + entry.value + "\n";
    return std::vector<uint8_t>(text.begin(), text.end());
}

// A file holding the preload data at path ID 1 (when this build has the class); a note otherwise.
std::vector<uint8_t> BuildPreloadFile(const char* name, PlayerDataBuild& out)
{
    FileObjects file(name);
    const RuntimeTypeRecord* type = FindRuntimeTypeByName(kPreloadDataClassName, kFindTypeNameExact);
    if (type == nullptr || file.Make(type, 1) == nullptr)
        out.notes.push_back(std::string(name) + ": no preload data (the class " + kPreloadDataClassName +
                            " is not registered in this build)");
    return file.Build();
}

bool BuildGlobalManagers(const PlayerDataDescription& description,
                         const std::vector<std::pair<std::string, int64_t>>& prefabs, PlayerDataBuild& out,
                         std::string& error)
{
    FileObjects file(kPlayerDataGlobalManagersName);
    std::string absent;
    for (int32_t slot = 0; slot < int32_t(kGlobalManagerCount); ++slot)
    {
        const RuntimeTypeRecord* type = GetManagerExpectedType(slot);
        if (type == nullptr || type->isAbstract)
        {
            absent += (absent.empty() ? "" : ", ") + std::string(GetManagerExpectedClassName(slot)) + " (" +
                      std::to_string(slot) + ")";
            continue;
        }
        Object* manager = file.Make(type, slot + 1);
        if (manager == nullptr)
        {
            error = std::string(kPlayerDataGlobalManagersName) + ": the " +
                    GetManagerExpectedClassName(slot) + " could not be made";
            return false;
        }
        if (PlayerSettings* player = dynamic_cast<PlayerSettings*>(manager))
        {
            if (!description.companyName.empty())
                player->companyName.assign(description.companyName.c_str());
            if (!description.productName.empty())
                player->productName.assign(description.productName.c_str());
        }
        if (BuildSettings* settings = dynamic_cast<BuildSettings*>(manager))
        {
            settings->scenes.push_back(core::string(description.scenePath.c_str()));
            settings->m_Version.assign(kEngineVersionText);
        }
        if (MonoManager* scripting = dynamic_cast<MonoManager*>(manager))
        {
            for (const DescribedAssembly& assembly : description.assemblies)
            {
                scripting->m_AssemblyNames.push_back(core::string(assembly.name.c_str()));
                scripting->m_AssemblyTypes.push_back(assembly.type);
            }
        }
        if (ResourceManager* resources = dynamic_cast<ResourceManager*>(manager))
        {
            for (const auto& [path, pathID] : prefabs)
            {
                PPtr<Object> root;
                root.SetInstanceID(
                    GetPersistentManager().GetInstanceIDFromPathAndPathID(kPlayerDataResourcesName, pathID));
                resources->m_Container.emplace(core::string(path.c_str()), root);
            }
        }
    }
    if (!absent.empty())
        out.notes.push_back(std::string(kPlayerDataGlobalManagersName) +
                            ": no manager in the slots whose class this build does not register: " + absent);
    out.files.push_back({kPlayerDataGlobalManagersName, file.Build(), true});
    return true;
}

bool BuildScene(const PlayerDataDescription& description, const TagTable& tags, PlayerDataBuild& out,
                std::string& error)
{
    FileObjects file(kPlayerDataFirstLevelName);
    int64_t nextPathID = 1;
    if (!MakeHierarchy(file, description.scene, tags, nextPathID, error))
        return false;
    out.files.push_back({kPlayerDataFirstLevelName, file.Build(), true});
    return true;
}

bool BuildResources(const PlayerDataDescription& description, const TagTable& tags,
                    std::vector<std::pair<std::string, int64_t>>& prefabs, PlayerDataBuild& out,
                    std::string& error)
{
    FileObjects file(kPlayerDataResourcesName);
    int64_t nextPathID = 1;
    for (const DescribedResource& resource : description.resources)
    {
        const int64_t rootPathID = nextPathID; // a resource has one root, made first
        if (!MakeHierarchy(file, resource.hierarchy, tags, nextPathID, error))
            return false;
        prefabs.emplace_back(resource.path, rootPathID);
    }
    out.files.push_back({kPlayerDataResourcesName, file.Build(), true});
    return true;
}

bool BuildArchive(PlayerDataArchiveMode mode, PlayerDataBuild& out, std::string& error)
{
    ArchiveWriterOptions options;
    switch (mode)
    {
        case PlayerDataArchiveMode::kNone:
            return true;
        case PlayerDataArchiveMode::kStored:
            options.blockCompression = ArchiveWriterCompression::kStored;
            break;
        case PlayerDataArchiveMode::kLz4:
            options.blockCompression = ArchiveWriterCompression::kLz4;
            break;
        case PlayerDataArchiveMode::kLzma:
            options.blockCompression = ArchiveWriterCompression::kLzma;
            break;
    }
    options.engineVersion = kEngineVersionText;
    ArchiveWriter writer(options);
    for (const PlayerDataFile& file : out.files)
    {
        if (file.serialized)
            writer.AddFile(file.name, file.bytes.data(), file.bytes.size(), kArchiveNodeSerializedFile);
    }
    PlayerDataFile archive{kPlayerDataArchiveFileName, {}, false};
    if (!writer.Write(archive.bytes))
    {
        error = std::string(kPlayerDataArchiveFileName) + ": the archive could not be compressed";
        return false;
    }
    out.files.push_back(std::move(archive));
    return true;
}
} // namespace

bool ParsePlayerDataArchiveMode(const std::string& text, PlayerDataArchiveMode& mode)
{
    static const std::pair<const char*, PlayerDataArchiveMode> kModes[] = {
        {"none", PlayerDataArchiveMode::kNone},
        {"stored", PlayerDataArchiveMode::kStored},
        {"lz4", PlayerDataArchiveMode::kLz4},
        {"lzma", PlayerDataArchiveMode::kLzma},
    };
    for (const auto& [name, value] : kModes)
    {
        if (text == name)
        {
            mode = value;
            return true;
        }
    }
    return false;
}

PlayerDataEngine::PlayerDataEngine(bool (*registerExtraClasses)())
{
    InitializeRuntimeStatics();
    bool extra = true;
    if (registerExtraClasses != nullptr)
    {
        // The class list registers into tables that exist already and leaves them to us.
        m_CreatedObjectTables = !AreObjectTablesCreated() && CreateObjectTablesAndTypeRegistry();
        extra = AreObjectTablesCreated() && registerExtraClasses();
    }
    m_Ready = InitializeEngineClassList() && extra;
    InitPersistentManager();
}

PlayerDataEngine::~PlayerDataEngine()
{
    ClearManagerContext();
    CleanupPersistentManager();
    CleanupEngineClassList();
    if (m_CreatedObjectTables)
        DestroyObjectTablesAndTypeRegistry();
    ReleaseRuntimeStatics();
}

bool BuildPlayerData(const PlayerDataDescription& description, PlayerDataArchiveMode archive,
                     PlayerDataBuild& out, std::string& error)
{
    out = PlayerDataBuild();
    error.clear();
    // Every class name and tag is checked before anything is made.
    const TagTable tags = MakeTagTable();
    if (!CheckClassesAndTags(description.scene, tags, error))
        return false;
    for (const DescribedResource& resource : description.resources)
    {
        if (!CheckClassesAndTags(resource.hierarchy, tags, error))
            return false;
    }
    out.files.push_back({kPlayerDataBootConfigName, BuildBootConfig(description), false});
    std::vector<std::pair<std::string, int64_t>> prefabs;
    PlayerDataBuild resources;
    if (!BuildResources(description, tags, prefabs, resources, error) ||
        !BuildGlobalManagers(description, prefabs, out, error))
    {
        out = PlayerDataBuild();
        return false;
    }
    out.files.push_back(
        {kPlayerDataGlobalAssetsName, BuildPreloadFile(kPlayerDataGlobalAssetsName, out), true});
    if (!BuildScene(description, tags, out, error))
    {
        out = PlayerDataBuild();
        return false;
    }
    out.files.push_back(
        {kPlayerDataSharedAssetsName, BuildPreloadFile(kPlayerDataSharedAssetsName, out), true});
    out.files.push_back(std::move(resources.files.front()));
    if (!BuildArchive(archive, out, error))
    {
        out = PlayerDataBuild();
        return false;
    }
    return true;
}
