/*
 * Turns a description into the files of a player's data folder, all held in memory.
 * BuildPlayerData makes one FileObjects for each serialized file, fills them with managers, script
 * assets, resources, default resources and scenes, then resolves the references that had to wait,
 * and serializes at the end. Each listed object adds its path and path ID to one shared list,
 * which serves lookups during the build and finally the resource manager's table. A
 * PlayerDataEngine has to be alive throughout, since the class registry and the persistent manager
 * it brings up are used at every step.
 */
#include "Tools/PlayerDataBuilder/PlayerDataWriter.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <functional>
#include <map>

#include "GIKit/GIDataWriter.h"
#include "GIKit/GIPrecompute.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/IMGUI/IMGUIModule.h"
#include "Modules/Physics/Public/PhysicsManager.h"
#include "Modules/ConnectSettings/DurezConnectSettings.h"
#include "Modules/Physics2D/Physics2DSettings.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Camera/Component/LightProbes.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/File/ArchiveStorageFormat.h"
#include "Runtime/GI/Enlighten/GIDataFiles.h"
#include "Runtime/GI/Enlighten/Manager/EnlightenRuntimeManager.h"
#include "Runtime/Graphics/EnlightenSceneMapping.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Logging/LogTypes.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/EngineClassList.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Misc/RuntimeInitializeOnLoadManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/PreloadManager/PreloadData.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TransferOptions.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/EngineVersion.h"
#include "Runtime/Utilities/PublishedHashes.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "Tools/ArchiveWriter/ArchiveWriter.h"
#include "Tools/PlayerDataBuilder/PlayerDataAudioMixers.h"
#include "Tools/PlayerDataBuilder/PlayerDataAvatars.h"
#include "Tools/PlayerDataBuilder/PlayerDataBuiltinMeshes.h"
#include "Tools/PlayerDataBuilder/PlayerDataComponents.h"
#include "Tools/PlayerDataBuilder/PlayerDataFlares.h"
#include "Tools/PlayerDataBuilder/PlayerDataFonts.h"
#include "Tools/PlayerDataBuilder/PlayerDataGUISkin.h"
#include "Tools/PlayerDataBuilder/PlayerDataLightProbeCells.h"
#include "Tools/PlayerDataBuilder/PlayerDataMeshes.h"
#include "Tools/PlayerDataBuilder/PlayerDataParticles.h"
#include "Tools/PlayerDataBuilder/PlayerDataPhysicMaterials.h"
#include "Tools/PlayerDataBuilder/PlayerDataRealtimeGI.h"
#include "Tools/PlayerDataBuilder/PlayerDataScripts.h"
#include "Tools/PlayerDataBuilder/PlayerDataShaders.h"
#include "Tools/PlayerDataBuilder/PlayerDataSplash.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"
#include "Tools/ShaderWriter/ShaderBlobWriter.h"

namespace
{
// Looked up in the type registry at run time, so a build that does not register the class still
// produces its files, with a note instead of an error (MakePreloadData).
constexpr char kPreloadDataClassName[] = "PreloadData";

// A script asset as it is stored for the player: MonoScript's own fields and then the assembly name.
// Its readers take the assembly name (the player finds the class by it) while its own write leaves
// it out, so the builder stores this fuller form, with the type tree that describes it.
struct StoredMonoScript
{
    // The hash is transferred as sixteen separately named bytes, so the type tree shows sixteen
    // fields under one Hash128 node and not an array with a length in front.
    struct PropertiesHash
    {
        uint8_t bytes[16] = {};
        static const char* GetTypeString() { return "Hash128"; }
        template <class TransferFunction>
        void Transfer(TransferFunction& transfer)
        {
            // The names live in static storage, so the pointers handed to the transfer stay valid
            // after the call returns.
            static constexpr const char* kNames[16] = {"bytes[0]",  "bytes[1]",  "bytes[2]",  "bytes[3]",
                                                       "bytes[4]",  "bytes[5]",  "bytes[6]",  "bytes[7]",
                                                       "bytes[8]",  "bytes[9]",  "bytes[10]", "bytes[11]",
                                                       "bytes[12]", "bytes[13]", "bytes[14]", "bytes[15]"};
            for (size_t i = 0; i < 16; ++i)
                transfer.Transfer(bytes[i], kNames[i]);
        }
    };

    core::string m_Name;
    int32_t m_ExecutionOrder = 0;
    PropertiesHash m_PropertiesHash;
    core::string m_ClassName;
    core::string m_Namespace;
    core::string m_AssemblyName;

    // Copies the values out of the script asset, so the stored form holds nothing that points back
    // into it. Build makes two short-lived ones: one to describe the type and one for each
    // script's bytes.
    explicit StoredMonoScript(const MonoScript& script)
        : m_Name(script.GetName()), m_ExecutionOrder(script.GetExecutionOrder()),
          m_ClassName(script.GetScriptClassName()), m_Namespace(script.GetNameSpace()),
          m_AssemblyName(script.GetAssemblyName())
    {
        // The memcpy below reads exactly sixteen bytes out of the asset's hash. Should Hash128
        // ever change its size, this stops the compilation before the copy could read past it or
        // leave part of it out.
        static_assert(sizeof(Hash128) == sizeof(m_PropertiesHash.bytes));
        std::memcpy(m_PropertiesHash.bytes, &script.GetPropertiesHash(), sizeof(m_PropertiesHash.bytes));
    }

    static const char* GetTypeString() { return "MonoScript"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Both the type tree (BuildTypeTreeOf) and the bytes (WriteValueToMemory) come from this
        // one function, so a field added or moved here changes the two together. The order of the
        // calls is the stored layout and has to stay what the readers of the class at this version
        // expect.
        transfer.SetVersion(kMonoScriptClassVersion);
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_ExecutionOrder, "m_ExecutionOrder");
        transfer.Transfer(m_PropertiesHash, "m_PropertiesHash");
        transfer.Transfer(m_ClassName, "m_ClassName");
        // A string can end at any byte, so the position is brought back to the alignment boundary
        // before the next field is written; the same follows the namespace and the assembly name.
        transfer.Align();
        transfer.Transfer(m_Namespace, "m_Namespace");
        transfer.Align();
        transfer.Transfer(m_AssemblyName, "m_AssemblyName");
        transfer.Align();
    }
};

// The objects of one serialized file, made under the file's name so that references between them and
// into other files resolve to (file ID, path ID) pairs when written. Owns its objects.
class FileObjects
{
public:
    // The name is kept as a bare pointer, not copied, so its text must outlive this object. The
    // constants satisfy that by themselves; BuildPlayerData keeps the scene names in a container
    // of their own for it.
    FileObjects(const char* fileName, bool typeTrees) : m_FileName(fileName), m_TypeTrees(typeTrees) {}
    ~FileObjects()
    {
        // Objects are deleted newest first, so those made later, which may lean on earlier ones,
        // go before them.
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            DeleteObjectInternal(it->second);
    }
    // The objects are owned through raw pointers, so a copy would delete each of them a second
    // time. With no copy or move either, containers of this class have to construct it in place.
    FileObjects(const FileObjects&) = delete;
    FileObjects& operator=(const FileObjects&) = delete;

    // A reset object of the class at the path ID; null when the class makes no objects.
    Object* Make(const RuntimeTypeRecord* type, int64_t pathID)
    {
        // The instance ID is derived from the file's name and the path ID. The same call with the
        // same pair gives the same ID elsewhere in the builder, which is how a reference can be
        // stored before or without touching the object itself.
        const int32_t id = GetPersistentManager().GetInstanceIDFromPathAndPathID(m_FileName, pathID);
        Object* object = ProduceObjectFromType(nullptr, type, id, kMemBaseObject, kCreateObjectDefault);
        if (object == nullptr)
            return nullptr;
        // Objects of a file are never active in a hierarchy: setting a game object active stores the
        // flag and awakes nothing, so no script runs in the builder.
        SetObjectPersistent(object, true);
        object->Reset();
        object->PostReset();
        // Kept in making order, which need not be the order of the path IDs; Build sorts its own
        // copy of the list.
        m_Objects.emplace_back(pathID, object);
        return object;
    }
    // One past the largest path ID made so far (1 in an empty file).
    int64_t NextFreePathID() const
    {
        // Gaps are not filled: with objects at 1, 2 and 9 the answer is 10. Callers use it where
        // counting what came before would be awkward, for instance after the fonts, which take
        // several objects apiece.
        int64_t next = 1;
        for (const auto& [pathID, object] : m_Objects)
            next = std::max(next, pathID + 1);
        return next;
    }
    template <class T>
    T* Make(int64_t pathID)
    {
        return static_cast<T*>(Make(T::GetClassRuntimeType(), pathID));
    }
    // The first object of the class made in this file (null when none).
    template <class T>
    T* FindFirst() const
    {
        // Goes through the objects in making order and tests with dynamic_cast, so an object of a
        // derived class counts as well.
        for (const auto& [pathID, object] : m_Objects)
            if (T* found = dynamic_cast<T*>(object))
                return found;
        return nullptr;
    }
    // The compiled programs a shader of this file is stored with.
    void SetShaderBlobTable(const Shader* shader, ShaderBlobTable&& table)
    {
        // Keyed by the object's address. Build looks here to decide how an object is written: one
        // with an entry goes through WriteShaderObjectBytes together with its table. Setting a
        // table again for the same shader replaces the first.
        m_ShaderTables[shader] = std::move(table);
    }

    // The file: one type per class (per class and script for script behaviours, each naming its
    // script in the file's script table), objects in ascending path IDs, then the external files its
    // references reached. With `only`, just the objects at those path IDs.
    std::vector<uint8_t> Build(const std::vector<int64_t>* only = nullptr) const
    {
        // The file-reference option makes references go out as a file ID with a path ID and not as
        // instance IDs, which mean something only in this process. The same options serve the type
        // trees and the data, so the two describe one layout.
        SerializedFileWriterSettings settings;
        settings.transferOptions = kTransferFileReferences;
        settings.typeTrees = m_TypeTrees;
        SerializedFileWriter writer(settings);
        PersistentManager& manager = GetPersistentManager();
        int32_t fileIndex = -1;
        {
            // While this scope lasts the persistent manager treats this file as the one being
            // written, so references met in the objects are numbered relative to it. The file's
            // index is fetched inside the scope and kept for the walk over the external files
            // after it.
            ActiveWriteFileScope scope(m_FileName);
            fileIndex = manager.GetActiveWriteFileIndex();
            // (class, script) -> (type index, script table index or -1)
            std::map<std::pair<const RuntimeTypeRecord*, int32_t>, std::pair<size_t, int16_t>> types;
            // Mirrors the length of the writer's script table. Entries are added to that table at
            // one place below, and the count goes up with each, so the number taken is the index
            // of the entry just added.
            int16_t scriptCount = 0;
            std::vector<std::pair<int64_t, Object*>> sorted;
            // Works on a copy, because the method is const and can be called more than once: the
            // default resources are built whole and then again with just the skin's objects. The
            // search through `only` is linear, which suits the handful of IDs it is given.
            for (const auto& entry : m_Objects)
                if (only == nullptr || std::find(only->begin(), only->end(), entry.first) != only->end())
                    sorted.push_back(entry);
            // Making order is not path ID order everywhere: the preload data of the global assets
            // file is made last but sits at path ID 1. Sorting also settles the type table, whose
            // entries are added as their first object comes by.
            std::sort(sorted.begin(), sorted.end(),
                      [](const auto& a, const auto& b) { return a.first < b.first; });
            for (const auto& [pathID, object] : sorted)
            {
                const int32_t script = ScriptInstanceIDOf(*object);
                // Behaviours share one class but differ in their fields by script, so the script
                // belongs to the key. Two behaviours of script A and one of script B give two
                // types and two script entries; all objects that are not behaviours have script 0
                // and fall into one type per class.
                const auto key = std::make_pair(object->GetRuntimeType(), script);
                auto found = types.find(key);
                // The type tree is built once, from the first object of the type, and the later
                // ones only refer to its index.
                if (found == types.end())
                {
                    SerializedFileWriterType type;
                    type.classID = object->GetRuntimeType()->persistentTypeID;
                    if (const MonoScript* asset = dynamic_cast<const MonoScript*>(object))
                    {
                        // The tree has to describe the fuller stored form, because the bytes
                        // written further down for a script asset come from that form too.
                        StoredMonoScript stored(*asset);
                        BuildTypeTreeOf(stored, "Base", type.tree, settings.transferOptions);
                    }
                    else
                        BuildObjectTypeTree(*object, type.tree, settings.transferOptions);
                    LocalIdentifier local;
                    // An object without a script, or one whose script cannot be traced to a file,
                    // keeps the type's default script index and adds nothing to the script table.
                    if (script != 0 && manager.InstanceIDToLocalIdentifierInFile(script, -1, local))
                    {
                        writer.AddScriptType(local.fileID, local.pathID);
                        type.scriptTypeIndex = scriptCount++;
                    }
                    const int16_t scriptIndex = type.scriptTypeIndex;
                    found = types.emplace(key, std::make_pair(writer.AddType(type), scriptIndex)).first;
                }
                SerializedFileWriterObject stored;
                stored.pathID = pathID;
                stored.typeIndex = found->second.first;
                stored.scriptTypeIndex = found->second.second;
                if (const MonoScript* asset = dynamic_cast<const MonoScript*>(object))
                {
                    // The same form the type tree was built from, so tree and bytes agree field by
                    // field.
                    StoredMonoScript script(*asset);
                    dynamic_array<uint8_t> bytes(kMemTempAlloc);
                    WriteValueToMemory(script, bytes, settings.transferOptions);
                    stored.data.assign(bytes.begin(), bytes.end());
                }
                else if (const auto table = m_ShaderTables.find(object); table != m_ShaderTables.end())
                    stored.data = WriteShaderObjectBytes(*static_cast<Shader*>(object), table->second,
                                                         settings.transferOptions);
                else
                    stored.data = WriteObjectBytes(*object, settings.transferOptions);
                // Objects are added in ascending path ID, each carrying the index of its type and
                // of its script entry as found or made above.
                writer.AddObject(stored);
            }
        }
        // File IDs are handed out from 1 in the order the writes first reached each file.
        const uint32_t guid[4] = {0, 0, 0, 0};
        // This has to run after all objects were written, since it is the writing that hands out
        // the file IDs. Numbering starts at 1, without gaps, so the first ID that maps to no file
        // ends the list. If the writes reached the global assets file and then the default
        // resources, those become entries 1 and 2 in that order.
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
    // The script a script behaviour names; 0 for everything else.
    static int32_t ScriptInstanceIDOf(Object& object)
    {
        // A behaviour whose script was never set also gives 0, the value Build reads as "no
        // script".
        MonoBehaviour* behaviour = dynamic_cast<MonoBehaviour*>(&object);
        return behaviour != nullptr ? behaviour->GetScriptPPtr().GetInstanceID() : 0;
    }

    // Borrowed, not owned; see the constructor.
    const char* m_FileName;
    bool m_TypeTrees;
    // Pairs of path ID and owned object. Nothing checks a path ID for having been used before, so
    // the callers' numbering must keep them apart.
    std::vector<std::pair<int64_t, Object*>> m_Objects;
    // The key is the base class, so Build can look up any object without first finding out whether
    // it is a shader.
    std::map<const Object*, ShaderBlobTable> m_ShaderTables;
};

// The script assets of the build by full class name ("Samples.LapRunner"), in globalgamemanagers.assets.
using ScriptAssets = std::map<std::string, MonoScript*>;
// The game objects of one hierarchy (the scene, or one resource) by name.
using ObjectNames = std::map<std::string, GameObject*>;
// The scriptable-object assets by path.
using AssetPaths = std::map<std::string, MonoBehaviour*>;

// ---- Scenes and prefabs ----

// The component classes a description may name: registered, concrete, components, not transforms
// (every object has its transform already).
bool FindComponentClass(const std::string& name, const std::string& where, const RuntimeTypeRecord*& type,
                        std::string& error)
{
    // The class found is written to `type` before the checks, so a caller may use it only when the
    // result is true. The error texts start with `where`, which names the place in the
    // description.
    type = FindRuntimeTypeByName(name.c_str(), kFindTypeNameExact);
    const RuntimeTypeRecord* transform = Transform::GetClassRuntimeType();
    if (type == nullptr || !type->IsDerivedFrom(Component::GetClassRuntimeType()))
    {
        error = where + ": unknown component class \"" + name + "\" (not a component class of this build)";
        return false;
    }
    // Transform and the classes derived from it are caught here, so the rect transform is refused
    // as well; an object asks for that one by having a rect (MakeHierarchy).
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
    // A bare script behaviour passes the checks above, being a concrete component, but it would
    // have no script to bind. MakeScriptBehaviours makes these from the "scripts" list.
    if (type->IsDerivedFrom(MonoBehaviour::GetClassRuntimeType()))
    {
        error = where + ": \"" + name +
                "\" is the script behaviour; list it under \"scripts\" with its script class instead";
        return false;
    }
    return true;
}

// The built-in tags by name, from a reset tag manager (the description defines no tags of its own).
using TagTable = std::map<std::string, uint16_t>;

bool FindTag(const TagTable& tags, const std::string& name, const std::string& where, uint16_t& value,
             std::string& error)
{
    // An object that gives no tag is not an error: it gets 0, and so does `value` when the name is
    // unknown.
    value = 0;
    if (name.empty())
        return true;
    const auto found = tags.find(name);
    if (found == tags.end())
    {
        // The message lists the known tags, so the reader of it need not look them up. They come
        // out in the map's order, sorted by name, not by value.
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
    // When the tag manager cannot be made the table stays empty, and from then on FindTag refuses
    // any name that is not empty.
    TagTable tags;
    // A throw-away manager used just for its names: it belongs to no file and is deleted before
    // the function returns, so the names are copied into the table.
    Object* object = ProduceObjectFromType(nullptr, TagManager::GetClassRuntimeType(), 0, kMemBaseObject,
                                           kCreateObjectDefault);
    if (object == nullptr)
        return tags;
    TagManager& manager = static_cast<TagManager&>(*object);
    manager.Reset();
    // The counter is wider than the tag on purpose. A uint16_t would wrap from 0xFFFF back to 0
    // and the condition would hold for good. Values without a name are passed over, and a name met
    // twice keeps its lowest value.
    for (uint32_t value = 0; value <= 0xFFFF; ++value)
    {
        const core::string& name = manager.TagToString(value);
        if (!name.empty())
            tags.emplace(name.c_str(), uint16_t(value));
    }
    DeleteObjectInternal(object);
    return tags;
}

// Runs the same lookups as MakeHierarchy but throws the results away, so a misspelt class or tag
// in the last resource is reported before the first object is made. The `where` texts are composed
// as they are there, which keeps the messages the same.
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

// A script behaviour made and given its script, whose field values wait until every object of the
// data exists (they may reference any of them).
struct PendingScript
{
    // Borrowed from the FileObjects that made it. The pointers below reach into the description
    // and into the name tables, so all three have to stay put until SetPendingScripts has run.
    MonoBehaviour* behaviour = nullptr;
    const DescribedScript* described = nullptr;
    std::string where;
    const std::string* objectName = nullptr;
    // Points at a table held in the HierarchyNames deque, whose elements keep their addresses as
    // more hierarchies are added.
    const ObjectNames* names = nullptr; // the game objects of its own hierarchy (null for an asset)
};

// Adds the object's script behaviours (path IDs from nextPathID on), each bound to its script asset;
// their field values are set later (SetPendingScripts).
bool MakeScriptBehaviours(FileObjects& file, GameObject& go, const DescribedObject& described,
                          const std::string& where, const ScriptAssets& scripts, const ObjectNames& names,
                          int64_t& nextPathID, std::vector<PendingScript>& pending, std::string& error)
{
    for (size_t s = 0; s < described.scripts.size(); ++s)
    {
        const DescribedScript& script = described.scripts[s];
        const std::string at = where + ".scripts[" + std::to_string(s) + "]";
        // MakeScriptAssets went through the same descriptions earlier, so normally the class is
        // there; the check guards against a hierarchy that it was not given.
        const auto asset = scripts.find(script.className);
        if (asset == scripts.end())
        {
            error = at + ": the script class \"" + script.className + "\" has no script asset";
            return false;
        }
        // The path ID is taken even if the object then cannot be made. That does no harm, since a
        // failure here ends the whole build.
        auto* behaviour =
            static_cast<MonoBehaviour*>(file.Make(MonoBehaviour::GetClassRuntimeType(), nextPathID++));
        if (behaviour == nullptr || !GameObjectAddComponentInternal(go, behaviour))
        {
            error = at + ": the script behaviour could not be added";
            return false;
        }
        // The behaviour joins its game object first and gets its script second. Its field values
        // come later still, because they may point at objects that are made after this one.
        if (!AttachScript(*behaviour, *asset->second, script, at, described.name, error))
            return false;
        // What is kept are addresses of the description's own entries, not of locals, apart from
        // the place text, which is copied.
        pending.push_back({behaviour, &script, at, &described.name, &names});
    }
    return true;
}

// Gives every script behaviour its described field values, in making order.
bool SetPendingScripts(const std::vector<PendingScript>& pending, const ObjectNames& resourceRoots,
                       const AssetPaths& assets, const std::map<std::string, Object*>& textAssets,
                       std::string& error)
{
    // Each behaviour gets a scope of its own: the names are those of the hierarchy it lives in,
    // while resource roots, assets and other listed objects are shared by all. For a scriptable
    // object the names are null, as it belongs to no hierarchy.
    for (const PendingScript& script : pending)
    {
        const ScriptReferenceScope scope{script.names, &resourceRoots, &assets, &textAssets};
        if (!SetScriptFields(*script.behaviour, *script.described, scope, script.where, *script.objectName,
                             error))
            return false;
    }
    return true;
}

// The described rect values on a rect transform (after it is under its parent).
void ApplyRect(UI::RectTransform& rect, const DescribedRect& described)
{
    using SetValue = void (*)(UI::RectTransform&, const Vector2f&);
    // The position in this table is the index of the value in DescribedRect, so the two orders
    // have to match. The array's size is tied to the value count, but a missing entry would be a
    // null function and not a compile error.
    static constexpr SetValue kSetters[DescribedRect::kValueCount] = {
        &UI::RectTransformSetVector2D, // anchor min
        &UI::RectTransformSetVector2E, // anchor max
        &UI::RectTransformSetVector2C, // anchored position
        &UI::RectTransformSetVector2B, // size delta
        &UI::RectTransformSetPivot,
    };
    // Values the description did not give are skipped and keep what the transform was reset to.
    for (int i = 0; i < DescribedRect::kValueCount; ++i)
        if (described.given[i])
            kSetters[i](rect, Vector2f(described.values[i][0], described.values[i][1]));
}

// Makes the hierarchy's game objects (path IDs from nextPathID on: game object, transform, the other
// components, the script behaviours, object by object in creation order, so the first root's game
// object comes first).
bool MakeHierarchy(FileObjects& file, const DescribedHierarchy& hierarchy, const TagTable& tags,
                   const ScriptAssets& scripts, int64_t& nextPathID, ObjectNames& names,
                   std::vector<PendingScript>& pending, std::vector<PendingComponentReference>& references,
                   std::string& error)
{
    // Indexed like hierarchy.objects, so a parent is found by its index. That requires a parent to
    // stand before its children in the list: object 3 can have parent 0, 1 or 2.
    std::vector<Transform*> transforms;
    // The reference list is shared by all scenes and resources. Remembering its length on entry
    // lets the end of the function touch just the entries this hierarchy added.
    const size_t firstReference = references.size();
    std::vector<PendingParticleReference> particleReferences;
    for (size_t i = 0; i < hierarchy.objects.size(); ++i)
    {
        const DescribedObject& described = hierarchy.objects[i];
        // Path IDs follow the making order. From 1 on, an object with one component and one script
        // takes 1 for the game object, 2 for the transform, 3 for the component and 4 for the
        // behaviour, and the next object starts at 5.
        GameObject* go = file.Make<GameObject>(nextPathID++);
        Transform* transform = described.hasRect ? file.Make<UI::RectTransform>(nextPathID++)
                                                 : file.Make<Transform>(nextPathID++);
        if (go == nullptr || transform == nullptr)
        {
            error = hierarchy.where[i] + ": the game object or its transform could not be made";
            return false;
        }
        // An object may be stored under another name than the one the description calls it by.
        // Lookups use the latter, and when a name is listed twice the first object keeps it.
        go->SetName((described.storedName.empty() ? described.name : described.storedName).c_str());
        names.emplace(described.name, go);
        // These are local values. They are set before the parent, and the parenting below uses the
        // mode that leaves local values alone, so a child at (0, 1, 0) under a parent at (5, 0, 0)
        // stays at local (0, 1, 0).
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
        // A negative index marks a root, which is left without a parent.
        if (parent >= 0 && !TransformSetParent(*transform, transforms[size_t(parent)],
                                               TransformSetParentMode::kLocalPositionStays))
        {
            error = hierarchy.where[i] + ": the transform could not be put under its parent";
            return false;
        }
        // The cast is sound because the same flag chose the class of the transform above.
        if (described.hasRect)
            ApplyRect(*static_cast<UI::RectTransform*>(transform), described.rect);
        transforms.push_back(transform);
        for (size_t c = 0; c < described.components.size(); ++c)
        {
            const RuntimeTypeRecord* type = nullptr;
            const std::string where = hierarchy.where[i] + ".components[" + std::to_string(c) + "]";
            // The class is looked up again because the earlier check kept nothing. It yields the
            // same answer, so this is not expected to fail.
            if (!FindComponentClass(described.components[c], where, type, error))
                return false;
            Object* component = file.Make(type, nextPathID++);
            if (component == nullptr ||
                !GameObjectAddComponentInternal(*go, static_cast<Component*>(component)))
            {
                error = where + ": the component could not be added";
                return false;
            }
            // Particle systems take two sets of values, their own fields and their modules, and
            // may refer to objects of the hierarchy by name, so they have a setter of their own.
            if (ParticleSystem* system = dynamic_cast<ParticleSystem*>(component))
            {
                // The lists of values run beside the list of components and may be shorter. A
                // component past their end gets this empty list, meaning it keeps its defaults.
                // Being static, it can be bound by reference like the real entries.
                static const std::vector<DescribedScriptField> kNone;
                const auto& fields =
                    c < described.componentValues.size() ? described.componentValues[c] : kNone;
                const auto& modules =
                    c < described.componentModules.size() ? described.componentModules[c] : kNone;
                if (!SetParticleSystemValues(*system, fields, modules, where, error, &particleReferences,
                                             &references))
                    return false;
            }
            else if (c < described.componentValues.size() &&
                     !SetComponentValues(*static_cast<Component*>(component), described.componentValues[c],
                                         where, error, &references))
                return false;
        }
        // Behaviours come after the built-in components of the same object, both in path IDs and
        // in the object's component list.
        if (!MakeScriptBehaviours(file, *go, described, hierarchy.where[i], scripts, names, nextPathID,
                                  pending, error))
            return false;
        GameObjectSetLayer(*go, uint32_t(described.layer));
        uint16_t tag = 0;
        if (!FindTag(tags, described.tag, hierarchy.where[i] + ".tag", tag, error))
            return false;
        GameObjectSetTag(*go, tag);
        // Done last, with the object complete. The object is marked as part of a file, so this
        // stores the flag and wakes nothing.
        GameObjectSetActive(*go, described.active);
    }
    // Waits until the loop is over because a particle system may name an object listed after its
    // own.
    if (!ResolveParticleReferences(particleReferences, names, error))
        return false;
    // References by object name look in this hierarchy (names outlives the references).
    for (size_t r = firstReference; r < references.size(); ++r)
        references[r].hierarchy = &names;
    return true;
}

// ---- The files ----

std::vector<uint8_t> BuildBootConfig(const PlayerDataDescription& description)
{
    // Each entry becomes one "key=value" line ended by a newline, in listed order. Without entries
    // the file is empty but is still added.
    std::string text;
    for (const DescribedBootConfigEntry& entry : description.bootConfig)
        text += entry.key + "=" + entry.value + "\n";
    return std::vector<uint8_t>(text.begin(), text.end());
}

// The preload data at path ID 1 of the file (when this build has the class), listing the assets;
// a note otherwise.
void MakePreloadData(FileObjects& file, const char* name, const std::vector<Object*>& assets,
                     PlayerDataBuild& out)
{
    // Two things can be missing, the class or the object, and both lead to the same note. The
    // caller goes on and writes the file without preload data.
    const RuntimeTypeRecord* type = FindRuntimeTypeByName(kPreloadDataClassName, kFindTypeNameExact);
    Object* object = type != nullptr ? file.Make(type, 1) : nullptr;
    if (object == nullptr)
    {
        out.notes.push_back(std::string(name) + ": no preload data (the class " + kPreloadDataClassName +
                            " is not registered in this build)");
        return;
    }
    if (PreloadData* preload = dynamic_cast<PreloadData*>(object))
    {
        // Only the references are stored here. Where the asset lies is worked out when the file is
        // built, so an asset must belong to some file by then.
        for (Object* asset : assets)
        {
            PPtr<Object> reference;
            reference.SetInstanceID(asset->GetInstanceID());
            preload->m_Assets.push_back(reference);
        }
    }
}

// Builds a file that holds nothing but an empty preload data. The objects die with the local
// `file` on return, by which time their bytes have been produced.
std::vector<uint8_t> BuildPreloadFile(const char* name, bool typeTrees, PlayerDataBuild& out)
{
    FileObjects file(name, typeTrees);
    MakePreloadData(file, name, {}, out);
    return file.Build();
}

// The script assets of every script class the description names (its behaviours', then its
// assets'), at path IDs 2 on of the global managers' assets file (after its preload data), in order
// of first mention; listed in the scripting manager's m_Scripts. Each use is checked against the
// class's kind: a behaviour's class derives from MonoBehaviour, an asset's from ScriptableObject.
bool MakeScriptAssets(const PlayerDataDescription& description, MonoManager& manager, FileObjects& file,
                      ScriptAssets& scripts, std::vector<Object*>& made, std::string& error)
{
    // Path ID 1 is kept free for the preload data, which MakePreloadData adds to this file after
    // everything else is made.
    int64_t nextPathID = 2;
    // The class's script asset, made on its first mention; null (error set) when it cannot be used
    // as asked (`behaviour`: as a script behaviour, else as a scriptable-object asset).
    auto scriptFor = [&](const std::string& name, const std::string& where, const std::string& owner,
                         bool behaviour) -> MonoScript*
    {
        MonoScript* script = nullptr;
        const auto known = scripts.find(name);
        // A class mentioned ten times has one script asset. The kind check below still runs at
        // each mention, because a class first used properly as a behaviour may be asked for as an
        // asset later.
        if (known != scripts.end())
            script = known->second;
        else
        {
            ScriptingClassPtr klass = FindScriptClass(manager, name, where, error);
            if (klass == nullptr)
                return nullptr;
            script = static_cast<MonoScript*>(file.Make(MonoScript::GetClassRuntimeType(), nextPathID++));
            if (script == nullptr)
            {
                error = where + ": the script asset could not be made";
                return nullptr;
            }
            // The script is bound to its class first and then entered in three places: the name
            // table the behaviours bind through, the list that becomes the preload data, and the
            // scripting manager's own list. The last two therefore have the same order.
            InitScriptAsset(*script, klass);
            scripts.emplace(name, script);
            made.push_back(script);
            MonoScriptReference reference;
            reference.SetInstanceID(script->GetInstanceID());
            manager.m_Scripts.push_back(reference);
        }
        const ScriptKind kind = MonoScriptGetScriptKind(*script);
        if (behaviour && kind != ScriptKind::kBehaviour)
        {
            // The message is empty when the class is a valid script of the other sort. Then the
            // text given here explains the mix-up; otherwise the engine's own reason is used.
            const core::string reason = GetScriptKindErrorMessage(kind, name.c_str());
            error = where + ": \"" + name + "\" on \"" + owner + "\" cannot be a script behaviour: " +
                    (reason.empty() ? std::string("it derives from ScriptableObject, not MonoBehaviour")
                                    : std::string(reason.c_str()));
            return nullptr;
        }
        // Two kinds are accepted for an asset, the plain scriptable object and the one the engine
        // treats like it.
        if (!behaviour && kind != ScriptKind::kScriptableObject && kind != ScriptKind::kScriptableObjectLike)
        {
            const core::string reason = GetScriptKindErrorMessage(kind, name.c_str());
            error = where + ": \"" + name + "\" of the asset \"" + owner +
                    "\" cannot be a scriptable-object asset: " +
                    (reason.empty() ? std::string("it derives from MonoBehaviour, not ScriptableObject")
                                    : std::string(reason.c_str()));
            return nullptr;
        }
        return script;
    };
    // Scenes are visited before resources and both before the assets. As path IDs follow the first
    // mention, changing this order renumbers the script assets.
    std::vector<const DescribedHierarchy*> hierarchies = DescribedSceneHierarchies(description);
    for (const DescribedResource& resource : description.resources)
        hierarchies.push_back(&resource.hierarchy);
    for (const DescribedHierarchy* hierarchy : hierarchies)
    {
        for (size_t i = 0; i < hierarchy->objects.size(); ++i)
        {
            const DescribedObject& object = hierarchy->objects[i];
            for (size_t s = 0; s < object.scripts.size(); ++s)
            {
                const std::string where = hierarchy->where[i] + ".scripts[" + std::to_string(s) + "].class";
                if (scriptFor(object.scripts[s].className, where, object.name, true) == nullptr)
                    return false;
            }
        }
    }
    // The asset's path stands in for the object name in the messages, since an asset has no game
    // object.
    for (const DescribedAsset& asset : description.assets)
    {
        if (scriptFor(asset.script.className, asset.where + ".class", asset.path, false) == nullptr)
            return false;
    }
    return true;
}

// The run-on-load tables: assembly and namespace names once each, a class record per class, a
// method record per listed method, and the user's before and after lists in listed order.
void FillRunOnLoad(const PlayerDataDescription& description, RuntimeInitializeOnLoadManager& manager)
{
    // Finds the name in the list or appends it, and returns its index either way. Added in turn,
    // "A", "B" and "A" give 0, 1 and 0, with two names stored. The search is linear, which is
    // enough for short lists.
    const auto indexOf = [](dynamic_array<core::string>& names, const std::string& name)
    {
        for (size_t i = 0; i < names.size(); ++i)
        {
            if (names[i] == name.c_str())
                return static_cast<int32_t>(i);
        }
        names.push_back(core::string(name.c_str()));
        return static_cast<int32_t>(names.size() - 1);
    };
    for (const DescribedRunOnLoad& entry : description.runOnLoad)
    {
        const int32_t assembly = indexOf(manager.m_AssemblyNames, entry.assembly);
        const int32_t nameSpace = indexOf(manager.m_NamespaceNames, entry.nameSpace);
        int32_t classIndex = -1;
        // A class is told apart by assembly, namespace and name together, so two classes of one
        // name in different namespaces get separate records. Comparing the first two by index
        // works because each name is stored once.
        for (size_t i = 0; i < manager.m_ClassInfos.size(); ++i)
        {
            const RuntimeInitializeClassInfo& info = manager.m_ClassInfos[i];
            if (info.m_AssemblyNameIndex == assembly && info.m_NamespaceIndex == nameSpace &&
                info.m_ClassName == entry.className.c_str())
                classIndex = static_cast<int32_t>(i);
        }
        if (classIndex < 0)
        {
            RuntimeInitializeClassInfo info;
            info.m_AssemblyNameIndex = assembly;
            info.m_NamespaceIndex = nameSpace;
            info.m_ClassName = core::string(entry.className.c_str());
            // The method of this entry is appended a few lines below, so the table's present
            // length is the index of the class's first method. For A.x, A.y and B.z, class A
            // starts at 0 with two methods and class B at 2 with one.
            info.m_MethodIndex = static_cast<int32_t>(manager.m_ClassMethodInfos.size());
            manager.m_ClassInfos.push_back(info);
            classIndex = static_cast<int32_t>(manager.m_ClassInfos.size() - 1);
        }
        ++manager.m_ClassInfos[static_cast<size_t>(classIndex)].m_NumOfMethods;
        RuntimeInitializeMethodInfo method;
        method.m_ClassIndex = classIndex;
        method.m_MethodName = core::string(entry.method.c_str());
        // Taken before the append, so it is the index the new method is about to get. The before
        // and after lists hold these indices, not the methods themselves.
        const int32_t methodIndex = static_cast<int32_t>(manager.m_ClassMethodInfos.size());
        manager.m_ClassMethodInfos.push_back(method);
        (entry.beforeSceneLoad ? manager.m_BeforeMethodExecutionOrders : manager.m_AfterMethodExecutionOrders)
            .push_back(methodIndex);
    }
}

// Makes every manager of the global managers file; the scripting manager lists the assemblies
// and, when the description has scripts, loads them so that scripts can be bound.
// The description's audio settings, clamped as the manager clamps what it reads.
void ApplyDescribedAudio(const DescribedAudio& described, AudioManager& audio)
{
    // Edits the manager's settings in place through the reference. The description keeps its
    // fractional values in another type, hence the casts to float.
    AudioManagerSettings& settings = audio.GetSettings();
    settings.volume = static_cast<float>(described.volume);
    settings.rolloffScale = static_cast<float>(described.rolloffScale);
    settings.dopplerFactor = static_cast<float>(described.dopplerFactor);
    settings.defaultSpeakerMode = described.speakerMode;
    settings.sampleRate = described.sampleRate;
    settings.dspBufferSize = described.dspBufferSize;
    settings.virtualVoiceCount = described.virtualVoiceCount;
    settings.realVoiceCount = described.realVoiceCount;
    settings.spatializerPlugin.assign(described.spatializerPlugin.c_str());
    settings.ambisonicDecoderPlugin.assign(described.ambisonicDecoderPlugin.c_str());
    settings.disableAudio = described.disableAudio;
    settings.virtualizeEffects = described.virtualizeEffects;
    // Has to follow the assignments, so that it corrects the described values and not the defaults
    // they replace.
    audio.CheckConsistency();
}

// The description's physics settings; the manager clamps the iteration counts when it reads them.
void ApplyDescribedPhysics(const DescribedPhysics& described, PhysicsManager& physics)
{
    // Overwrites the manager's fields directly, without a consistency call here, so what is
    // serialized is what the description says.
    physics.m_Gravity = Vector3f(described.gravity[0], described.gravity[1], described.gravity[2]);
    physics.m_BounceThreshold = static_cast<float>(described.bounceThreshold);
    physics.m_SleepThreshold = static_cast<float>(described.sleepThreshold);
    physics.m_DefaultContactOffset = static_cast<float>(described.defaultContactOffset);
    physics.m_DefaultSolverIterations = described.defaultSolverIterations;
    physics.m_DefaultSolverVelocityIterations = described.defaultSolverVelocityIterations;
    physics.m_QueriesHitTriggers = described.queriesHitTriggers;
    physics.m_QueriesHitBackfaces = described.queriesHitBackfaces;
    physics.m_EnableAdaptiveForce = described.enableAdaptiveForce;
    physics.m_AutoSimulation = described.autoSimulation;
    physics.m_AutoSyncTransforms = described.autoSyncTransforms;
    physics.m_ContactsGeneration = described.contactsGeneration;
    physics.m_ContactPairsMode = described.contactPairsMode;
    physics.m_BroadphaseType = described.broadphaseType;
    // The bounds are handed over as a centre and an extent, three floats each, and not as two
    // corners.
    const float* c = described.worldBoundsCenter;
    const float* e = described.worldBoundsExtent;
    physics.m_WorldBounds = AABB(Vector3f(c[0], c[1], c[2]), Vector3f(e[0], e[1], e[2]));
    physics.m_WorldSubdivisions = described.worldSubdivisions;
}

// The description's 2D settings; the rest keep their defaults.
void ApplyDescribedPhysics2D(const DescribedPhysics2D& described, Physics2DSettings& settings)
{
    // Writes straight into the manager's fields. The job switches sit in a nested options
    // structure, of which two are set here.
    settings.m_Gravity = Vector2f(described.gravity[0], described.gravity[1]);
    settings.m_VelocityIterations = described.velocityIterations;
    settings.m_PositionIterations = described.positionIterations;
    settings.m_AutoSimulation = described.autoSimulation;
    settings.m_AutoSyncTransforms = described.autoSyncTransforms;
    settings.m_JobOptions.useMultithreading = described.useMultithreading;
    settings.m_JobOptions.useConsistencySorting = described.useConsistencySorting;
}

bool MakeGlobalManagers(const PlayerDataDescription& description, FileObjects& file,
                        ResourceManager*& resourceManager, PlayerDataBuild& out, std::string& error)
{
    // Cleared first, so the caller sees null when no slot holds a resource manager; ListPrefabs
    // accepts that.
    resourceManager = nullptr;
    std::string absent;
    // A manager's path ID is its slot plus one: slot 0 is stored at 1, slot 5 at 6. An absent slot
    // leaves a gap and the ones after it keep their numbers, so the IDs do not depend on which
    // classes a build registers.
    for (int32_t slot = 0; slot < int32_t(kGlobalManagerCount); ++slot)
    {
        const RuntimeTypeRecord* type = GetManagerExpectedType(slot);
        if (type == nullptr || type->isAbstract)
        {
            // Gathered into one list such as "NameA (3), NameB (7)" and reported as a single note
            // after the loop, not as an error.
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
        // From here each block asks whether the manager just made is of its class. The blocks do
        // not depend on one another, and a manager that matches none of them is stored with its
        // reset values.
        if (PlayerSettings* player = dynamic_cast<PlayerSettings*>(manager))
        {
            // A shipped game's log: plain messages and warnings are one line each; errors, failed
            // assertions and exceptions carry their script frames (log types 0-5 in order: error,
            // assert, warning, log, exception, plain console).
            player->m_StackTraceTypes = {kStackTraceLogScriptOnly, kStackTraceLogScriptOnly,
                                         kStackTraceLogNone,       kStackTraceLogNone,
                                         kStackTraceLogScriptOnly, kStackTraceLogNone};
            // An empty name in the description leaves the settings' default name in place; the
            // same holds for the product.
            if (!description.companyName.empty())
                player->companyName.assign(description.companyName.c_str());
            if (!description.productName.empty())
                player->productName.assign(description.productName.c_str());
            player->gpuSkinning = description.gpuSkinning;
            player->m_ActiveColorSpace = description.colorSpace;
            player->m_StereoRenderingPath = description.stereoRenderingPath;
            ApplyDescribedSplash(description.splash, *player);
        }
        if (AudioManager* audio = dynamic_cast<AudioManager*>(manager))
            ApplyDescribedAudio(description.audio, *audio);
        if (PhysicsManager* physics = dynamic_cast<PhysicsManager*>(manager))
            ApplyDescribedPhysics(description.physics, *physics);
        if (Physics2DSettings* physics2d = dynamic_cast<Physics2DSettings*>(manager))
            ApplyDescribedPhysics2D(description.physics2d, *physics2d);
        if (DurezConnectSettings* connect = dynamic_cast<DurezConnectSettings*>(manager))
        {
            // Copies the service switches one by one: some belong to the manager itself, the
            // others to a settings object for each service that it hands out by reference.
            const DescribedConnect& described = description.connect;
            connect->m_Enabled = described.enabled;
            connect->m_TestMode = described.testMode;
            connect->m_TestConfigUrl.assign(described.testConfigUrl.c_str(), described.testConfigUrl.size());
            connect->m_TestEventUrl.assign(described.testEventUrl.c_str(), described.testEventUrl.size());
            connect->m_TestInitMode = described.testInitMode;
            connect->GetAnalyticsSettings().m_Enabled = described.analytics;
            connect->GetPerformanceReportingSettings().m_Enabled = described.performanceReporting;
            connect->GetCrashReportingSettings().m_Enabled = described.crashReporting;
            connect->GetPurchasingSettings().m_Enabled = described.purchasing;
            connect->GetAdsSettings().m_Enabled = described.ads;
        }
        if (ScriptMapper* mapper = dynamic_cast<ScriptMapper*>(manager))
        {
            // The shader object does not exist yet, as the default resources are made much later.
            // Its instance ID can be given all the same, because it follows from the file's path
            // and the path ID alone.
            RegisterSplashShader(description.splash, *mapper,
                                 GetPersistentManager().GetInstanceIDFromPathAndPathID(
                                     kDefaultResourcesPath, kPlayerDataGUITextureShaderPathID));
            RegisterBuiltinBlitShaders(*mapper);
            RegisterBuiltinCameraShaders(*mapper);
            RegisterBuiltinSkyShaders(*mapper);
            RegisterBuiltinUIShaders(*mapper);
        }
        if (BuildSettings* settings = dynamic_cast<BuildSettings*>(manager))
        {
            // The main scene's path goes in first and the others follow in listed order. This has
            // to agree with the order DescribedSceneHierarchies returns, by which BuildPlayerData
            // numbers the level files.
            settings->scenes.push_back(core::string(description.scenePath.c_str()));
            for (const DescribedScene& scene : description.moreScenes)
                settings->scenes.push_back(core::string(scene.path.c_str()));
            settings->m_Version.assign(kEngineVersionText);
            for (const std::string& device : description.enabledVRDevices)
                settings->enabledVRDevices.push_back(core::string(device.c_str()));
        }
        // Handed back to the caller because its table is filled at the very end, when all listed
        // objects have their path IDs.
        if (ResourceManager* resources = dynamic_cast<ResourceManager*>(manager))
            resourceManager = resources;
        if (auto* runOnLoad = dynamic_cast<RuntimeInitializeOnLoadManager*>(manager))
            FillRunOnLoad(description, *runOnLoad);
        if (MonoManager* scripting = dynamic_cast<MonoManager*>(manager))
        {
            // Names and types are two arrays read by the same index, so they are appended in step.
            for (const DescribedAssembly& assembly : AssembliesForDescription(description))
            {
                scripting->m_AssemblyNames.push_back(core::string(assembly.name.c_str()));
                scripting->m_AssemblyTypes.push_back(assembly.type);
            }
            // Comes after the assembly list is complete, as the loading goes by it. Without
            // scripts in the description no assembly is loaded at all.
            if (DescriptionHasScripts(description) && !PrepareScriptingManager(*scripting, error))
            {
                error = std::string(kPlayerDataGlobalManagersName) + ": " + error;
                return false;
            }
        }
    }
    // An absent manager does not stop the build; whoever asked for the data learns of it from the
    // notes.
    if (!absent.empty())
        out.notes.push_back(std::string(kPlayerDataGlobalManagersName) +
                            ": no manager in the slots whose class this build does not register: " + absent);
    return true;
}

// The resource manager's table names the prefabs' roots and the assets in resources.assets. Its keys
// are lower case: the engine lowers the path it is asked for before the lookup, so a key with a
// capital letter would never be found.
void ListPrefabs(ResourceManager* resources, const std::vector<std::pair<std::string, int64_t>>& prefabs)
{
    // A build without a resource manager has no table to fill, and the objects are stored
    // unlisted.
    if (resources == nullptr)
        return;
    for (const auto& [path, pathID] : prefabs)
    {
        PPtr<Object> root;
        // Each path ID is turned into the instance ID of an object in resources.assets, the one
        // file whose objects are listed here.
        root.SetInstanceID(
            GetPersistentManager().GetInstanceIDFromPathAndPathID(kPlayerDataResourcesName, pathID));
        // A copy is lowered and the caller's path stays as written. Only A to Z are changed:
        // "UI/Menu" becomes "ui/menu", while the bytes of other letters in UTF-8 pass through
        // untouched, whatever the locale.
        std::string key = path;
        for (char& c : key)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        resources->m_Container.emplace(core::string(key.c_str()), root);
    }
}

// The game objects of one hierarchy by name, each kept in one place while the data is made.
using HierarchyNames = std::deque<ObjectNames>;

// The scene's realtime GI files, beside its file in the data folder where the player's GI load looks
// for them (the GI folder of the scene's file name).
void AddSceneGIFiles(std::vector<SceneGIFile>& giFiles, const std::string& sceneName,
                     std::vector<PlayerDataFile>& files)
{
    // The folder's name comes from the engine's own function, so the builder and the player's
    // loader cannot drift apart.
    const core::string folder = EnlightenRuntimeManager::GetGIFolderForScene(core::string(sceneName.c_str()));
    // The bytes are moved, not copied, and the list is cleared afterwards since its entries are
    // empty shells by then. The files are marked as not serialized, which keeps BuildArchive from
    // packing them.
    for (SceneGIFile& file : giFiles)
        files.push_back(
            {std::string(folder.c_str()) + "/" + file.relativePath, std::move(file.bytes), false});
    giFiles.clear();
}

// The scene's light probes from its realtime GI probe sets, after the lightmap settings that name
// them: the sets' probes in listed order, no baked lighting, the cells of all their tetrahedra
// (indices among the scene's probes), one probe-set record per set keyed by the hash of its index
// and positions.
bool MakeSceneLightProbes(const DescribedHierarchy& scene, FileObjects& file, int64_t& nextPathID,
                          LightmapSettings& settings, std::string& error)
{
    // Probes and tetrahedra of all sets are gathered into two flat lists, as the cells are built
    // over the scene as a whole.
    std::vector<Vector3f> positions;
    std::vector<std::array<int32_t, 4>> tetrahedra;
    std::vector<LightProbeSetRecord> records;
    for (size_t i = 0; i < scene.probeSets.size(); ++i)
    {
        const DescribedProbeSet& set = scene.probeSets[i];
        LightProbeSetRecord record;
        record.hash = DescribedProbeSetHash(i, set);
        // Must be read before the set's positions are appended. With sets of 4 and 6 probes the
        // records say first 0, count 4 and first 4, count 6.
        record.firstProbe = int32_t(positions.size());
        record.probeCount = int32_t(set.positions.size());
        records.push_back(record);
        // The indices are copied as they are, without adding the set's first probe, so in the
        // second set above they already have to run from 4 to 9.
        tetrahedra.insert(tetrahedra.end(), set.tetrahedra.begin(), set.tetrahedra.end());
        for (const std::array<float, 3>& position : set.positions)
            positions.push_back(Vector3f(position[0], position[1], position[2]));
    }
    LightProbeCells cells;
    // The error that comes back knows nothing of the description, so the place is put in front of
    // it.
    if (!BuildLightProbeCells(positions, tetrahedra, cells, error))
    {
        error = scene.realtimeGIWhere + ".probeSets: " + error;
        return false;
    }
    auto* probes = static_cast<LightProbes*>(file.Make(LightProbes::GetClassRuntimeType(), nextPathID++));
    if (probes == nullptr)
    {
        error = scene.realtimeGIWhere + ": the LightProbes could not be made";
        return false;
    }
    probes->SetName("LightProbes");
    // One entry of coefficients per probe is needed even though nothing is baked, because the data
    // below is read by probe count.
    const std::vector<SphericalHarmonicsL2> baked(positions.size());
    // This structure holds bare pointers into the local vectors. They have to stay alive and
    // unchanged until SetData has returned.
    LightProbeSetData data;
    data.positions = positions.data();
    data.coefficients = baked.data();
    data.probeCount = positions.size();
    data.tetrahedra = cells.cells.data();
    data.tetrahedronCount = cells.cells.size();
    data.hullRays = cells.hullRays.data();
    data.hullRayCount = cells.hullRays.size();
    if (!probes->SetData(data, records.data(), records.size()))
    {
        error = scene.realtimeGIWhere + ": the probes' cells were refused";
        return false;
    }
    // The lighting settings refer to the probes, so the settings must have been made before this
    // function is called.
    settings.SetLightProbes(PPtr<Object>(probes));
    // The scene's GI mapping lists the probe sets the GI load brings in.
    EnlightenSceneMapping* mapping = GetEnlightenSceneMapping(settings);
    if (mapping == nullptr)
    {
        error = scene.realtimeGIWhere + ": the lighting settings have no GI mapping";
        return false;
    }
    // The mapping names the sets by the same hashes as the records inside the probes object, in
    // the same order.
    for (const LightProbeSetRecord& record : records)
        mapping->m_Probesets.push_back(record.hash);
    return true;
}

// The scene's lightmap settings, after its render settings; each lightmap's textures by path.
bool MakeLightmapSettings(const DescribedHierarchy& scene, FileObjects& file, int64_t& nextPathID,
                          const std::function<Texture2D*(const std::string&)>& findTexture,
                          const std::vector<DescribedMesh>& meshes, const ObjectNames& objects,
                          std::vector<SceneGIFile>& giFiles, std::string& error)
{
    auto* settings =
        static_cast<LightmapSettings*>(file.Make(LightmapSettings::GetClassRuntimeType(), nextPathID++));
    if (settings == nullptr)
    {
        error = scene.lightmapSettingsWhere + ": the LightmapSettings could not be made";
        return false;
    }
    // These are set on the object just made; the lightmap mode below lives in data that may be
    // shared, so MakeSharedLightmapDataUnique is called before it is written.
    settings->SetUseShadowmask(scene.useShadowmask);
    MakeSharedLightmapDataUnique(*settings);
    if (SharedLightmapSettingsData* data = settings->GetSharedData())
        data->m_LightmapsMode = scene.lightmapsMode;
    dynamic_array<LightmapData>& lightmaps = settings->GetLightmapsForWriting();
    for (size_t i = 0; i < scene.lightmaps.size(); ++i)
    {
        const DescribedLightmap& described = scene.lightmaps[i];
        LightmapData lightmap;
        // Pairs each path of the description with the reference it fills, so the three textures go
        // through one loop with one error message. An empty path leaves its reference null.
        const std::pair<const std::string*, PPtr<Texture2D>*> textures[] = {
            {&described.lightmap, &lightmap.m_Lightmap},
            {&described.dirLightmap, &lightmap.m_DirLightmap},
            {&described.shadowMask, &lightmap.m_ShadowMask},
        };
        for (const auto& [path, reference] : textures)
        {
            if (path->empty())
                continue;
            Texture2D* texture = findTexture(*path);
            if (texture == nullptr)
            {
                error = scene.lightmapSettingsWhere + ".lightmaps[" + std::to_string(i) + "]: \"" + *path +
                        "\" names no texture of the description";
                return false;
            }
            *reference = PPtr<Texture2D>(texture);
        }
        lightmaps.push_back(lightmap);
    }
    // Probes are made only when the scene has probe sets, and take the next path ID after the
    // settings. Realtime lighting comes last and is given the finished settings.
    if (!scene.probeSets.empty() && !MakeSceneLightProbes(scene, file, nextPathID, *settings, error))
        return false;
    return MakeSceneRealtimeGI(scene, meshes, objects, *settings, giFiles, error);
}

bool MakeScene(const DescribedHierarchy& scene, const TagTable& tags, const ScriptAssets& scripts,
               FileObjects& file, HierarchyNames& names, std::vector<PendingScript>& pending,
               std::vector<PendingComponentReference>& references,
               std::vector<PendingRenderSettingsReferences>& settingsReferences,
               const std::function<Texture2D*(const std::string&)>& findTexture,
               const std::vector<DescribedMesh>& meshes, std::vector<SceneGIFile>& giFiles,
               std::string& error)
{
    // Each scene is a file of its own, so its numbering starts over at 1.
    int64_t nextPathID = 1;
    // Adding to the back of a deque leaves its existing elements where they are. Pending scripts
    // and references keep the address of this table, which a growing vector would move.
    names.emplace_back();
    if (!MakeHierarchy(file, scene, tags, scripts, nextPathID, names.back(), pending, references, error))
        return false;
    if (scene.hasRenderSettings)
    {
        // The scene's render settings, after its objects (the scene load takes the first one).
        auto* settings =
            static_cast<RenderSettings*>(file.Make(RenderSettings::GetClassRuntimeType(), nextPathID++));
        if (settings == nullptr)
        {
            error = scene.renderSettingsWhere + ": the RenderSettings could not be made";
            return false;
        }
        PendingRenderSettingsReferences pending;
        // The values that name objects are looked up after all scenes are made, so the hierarchy
        // to search has to be remembered with them.
        pending.hierarchy = &names.back();
        if (!SetRenderSettingsValues(*settings, scene.renderSettings, scene.renderSettingsWhere, error,
                                     &pending))
            return false;
        settingsReferences.push_back(std::move(pending));
    }
    // A scene without lightmap settings is complete at this point. Otherwise the result, and any
    // error text, are those of the call.
    return !scene.hasLightmapSettings ||
           MakeLightmapSettings(scene, file, nextPathID, findTexture, meshes, names.back(), giFiles, error);
}

bool MakeResources(const PlayerDataDescription& description, const TagTable& tags,
                   const ScriptAssets& scripts, FileObjects& file, int64_t& nextPathID,
                   std::vector<std::pair<std::string, int64_t>>& prefabs, ObjectNames& resourceRoots,
                   HierarchyNames& names, std::vector<PendingScript>& pending,
                   std::vector<PendingComponentReference>& references, std::string& error)
{
    for (const DescribedResource& resource : description.resources)
    {
        const int64_t rootPathID = nextPathID; // a resource has one root, made first
        // One name table per resource, so equal object names in two resources do not meet.
        names.emplace_back();
        if (!MakeHierarchy(file, resource.hierarchy, tags, scripts, nextPathID, names.back(), pending,
                           references, error))
            return false;
        prefabs.emplace_back(resource.path, rootPathID);
        const DescribedHierarchy& hierarchy = resource.hierarchy;
        // The root is the first object listed, and MakeHierarchy has entered it under its name, so
        // the lookup finds it. A resource without objects has no root to offer to script fields.
        if (!hierarchy.objects.empty())
            resourceRoots.emplace(resource.path, names.back().at(hierarchy.objects.front().name));
    }
    return true;
}

// The scriptable-object assets, in resources.assets after the prefabs (path IDs from nextPathID on,
// in listed order): each a script behaviour without a game object, named and given its script; its
// field values wait, as the behaviours' do, until every object exists. Listed with the prefabs in
// the resource manager's table.
bool MakeAssets(const PlayerDataDescription& description, const ScriptAssets& scripts, FileObjects& file,
                int64_t nextPathID, std::vector<std::pair<std::string, int64_t>>& listed, AssetPaths& assets,
                std::vector<PendingScript>& pending, std::string& error)
{
    for (const DescribedAsset& asset : description.assets)
    {
        // Found by class name, as for behaviours, but with the asset's own place in the message.
        const auto script = scripts.find(asset.script.className);
        if (script == scripts.end())
        {
            error = asset.where + ".class: the script class \"" + asset.script.className +
                    "\" has no script asset";
            return false;
        }
        // The path ID counter is this function's own copy. The caller works out where the next
        // kind of object starts by adding the number of assets, so exactly one object per entry
        // may be made here.
        const int64_t pathID = nextPathID++;
        auto* object = static_cast<MonoBehaviour*>(file.Make(MonoBehaviour::GetClassRuntimeType(), pathID));
        if (object == nullptr)
        {
            error = asset.where + ": the asset could not be made";
            return false;
        }
        object->SetName(asset.name.c_str());
        if (!AttachScript(*object, *script->second, asset.script, asset.where, asset.path, error))
            return false;
        assets.emplace(asset.path, object);
        listed.emplace_back(asset.path, pathID);
        // An asset is in no hierarchy, hence the null name table, and its path serves as its name
        // in messages.
        pending.push_back({object, &asset.script, asset.where, &asset.path, nullptr});
    }
    return true;
}

// The text assets, in resources.assets after the scriptable objects, listed with them.
bool MakeTextAssets(const PlayerDataDescription& description, FileObjects& file, int64_t nextPathID,
                    std::vector<std::pair<std::string, int64_t>>& listed,
                    std::map<std::string, Object*>& byPath, std::string& error)
{
    for (const DescribedTextAsset& asset : description.textAssets)
    {
        // One object per entry, as the caller counts them. The numbering follows directly on the
        // scriptable objects.
        const int64_t pathID = nextPathID++;
        auto* object = static_cast<TextAsset*>(file.Make(TextAsset::GetClassRuntimeType(), pathID));
        if (object == nullptr)
        {
            error = "the text asset \"" + asset.path + "\" could not be made";
            return false;
        }
        // The object is named after the last part of the path: "texts/intro" gives "intro".
        // Without a slash, rfind returns npos, which wraps to 0 when one is added, and the whole
        // path is the name.
        object->SetName(asset.path.substr(asset.path.rfind('/') + 1).c_str());
        // The length is passed along with the bytes, so content with zero bytes in it is kept
        // whole.
        object->SetScript(asset.bytes.data(), asset.bytes.size());
        listed.emplace_back(asset.path, pathID);
        byPath.emplace(asset.path, object);
    }
    return true;
}

// One shader object of the file from its described asset, stored with its compiled programs.
bool MakeShader(FileObjects& file, int64_t pathID, const char* name, const DescribedShaderAsset& asset,
                const std::string& where, std::string& error, Shader** made = nullptr)
{
    // The object and its table of compiled programs are made separately, because the programs are
    // not among the fields the object would write by itself.
    Shader* shader = file.Make<Shader>(pathID);
    ShaderBlobTable table;
    if (shader == nullptr || !BuildShaderBlobTable(asset.programs, table))
    {
        error = where + ": the shader could not be made";
        return false;
    }
    *shader->GetParsedForm() = asset.parsed;
    shader->SetName(name);
    // Without this entry Build would write the shader as an ordinary object, lacking its programs.
    // The table is moved, so `table` is spent afterwards.
    file.SetShaderBlobTable(shader, std::move(table));
    // The out pointer is optional: MakeShaders wants the object for its path table, the default
    // resources do not.
    if (made != nullptr)
        *made = shader;
    return true;
}

// The object made for a listed path in resources.assets (null when none).
Object* FindListedObject(const std::vector<std::pair<std::string, int64_t>>& listed, const std::string& path)
{
    // A linear search in which the first entry with the path decides. It sees what has been listed
    // so far, so the result depends on when it is called.
    for (const auto& [listedPath, pathID] : listed)
        if (listedPath == path)
            return InstanceIDMapFind(
                GetPersistentManager().GetInstanceIDFromPathAndPathID(kPlayerDataResourcesName, pathID));
    return nullptr;
}

// The texture made for a described texture's path in resources.assets (null when none).
Texture2D* FindListedTexture(const std::vector<std::pair<std::string, int64_t>>& listed,
                             const std::string& path)
{
    for (const auto& [listedPath, pathID] : listed)
        if (listedPath == path)
        {
            Object* object = InstanceIDMapFind(
                GetPersistentManager().GetInstanceIDFromPathAndPathID(kPlayerDataResourcesName, pathID));
            // A path that belongs to something other than a 2D texture gives null, not a wrongly
            // cast pointer. The search ends at the first match either way.
            return object != nullptr && object->Is<Texture2D>() ? static_cast<Texture2D*>(object) : nullptr;
        }
    return nullptr;
}

// The described shaders, in resources.assets after the textures, listed with them.
bool MakeShaders(const PlayerDataDescription& description, FileObjects& file, int64_t nextPathID,
                 std::vector<std::pair<std::string, int64_t>>& listed, std::map<std::string, Shader*>& byPath,
                 std::string& error)
{
    for (const DescribedShader& described : description.shaders)
    {
        // Loaded before a path ID is taken, and fresh for each shader, so nothing of the previous
        // one is left in it.
        DescribedShaderAsset asset;
        if (!LoadDescribedShaderAsset(description, described, asset, error))
            return false;
        const int64_t pathID = nextPathID++;
        Shader* made = nullptr;
        // The object takes the name declared in the parsed shader, not the last part of its path.
        // The always-included shaders are later registered under this name.
        if (!MakeShader(file, pathID, asset.parsed.m_Name.c_str(), asset, described.where, error, &made))
            return false;
        listed.emplace_back(described.path, pathID);
        byPath.emplace(described.path, made);
    }
    return true;
}

// The described materials, in resources.assets after the shaders, listed with them: each names its
// shader and saves the given float and colour values and textures (the described textures, from
// firstTexturePathID on in listed order) under their property names.
bool MakeMaterials(const PlayerDataDescription& description, FileObjects& file, int64_t nextPathID,
                   const std::map<std::string, Shader*>& shaders, int64_t firstTexturePathID,
                   std::vector<std::pair<std::string, int64_t>>& listed, std::string& error)
{
    std::map<std::string, int64_t> textures;
    // Recomputes the path IDs that MakeDescribedTextures gave out, by position: with the first at
    // 16, the third texture is 18. Using the map's size as the position works because texture
    // paths are unique; a repeated one would not make it grow.
    for (const DescribedTexture& texture : description.textures)
        textures.emplace(texture.path, firstTexturePathID + int64_t(textures.size()));
    for (const DescribedMaterial& described : description.materials)
    {
        const auto shader = shaders.find(described.shaderPath);
        // A built-in sky of the default resources, named by its shader name.
        const int64_t skyPathID = FindBuiltinSkyShaderPathID(described.shaderPath);
        // A described shader is preferred over a built-in sky of the same name, and 0 from the sky
        // lookup means there is none.
        const bool fromDescription = shader != shaders.end() && shader->second != nullptr;
        const int64_t pathID = nextPathID++;
        Material* material = file.Make<Material>(pathID);
        // Either the object could not be made or neither source knows the shader; both give one
        // message.
        if (material == nullptr || (!fromDescription && skyPathID == 0))
        {
            error = described.where + ": the material could not be made";
            return false;
        }
        material->SetName(described.name.c_str());
        if (fromDescription)
            material->m_Shader = PPtr<Shader>(shader->second);
        else
            material->m_Shader.SetInstanceID(
                GetPersistentManager().GetInstanceIDFromPathAndPathID(kDefaultResourcesPath, skyPathID));
        // A negative value stands for "not given" and keeps the flags the material was reset to.
        if (described.lightmapFlags >= 0)
            material->m_LightmapFlags = uint32_t(described.lightmapFlags);
        // Each value is stored under its property's name, whether or not the shader declares such
        // a property. Floats arrive as the first component of a longer value.
        for (const auto& [name, value] : described.floats)
            material->m_SavedProperties.m_Floats[FastPropertyNameFromString(name.c_str())] = value[0];
        for (const auto& [name, value] : described.colors)
            material->m_SavedProperties.m_Colors[FastPropertyNameFromString(name.c_str())] =
                ColorRGBAf(value[0], value[1], value[2], value[3]);
        for (const auto& [name, path] : described.textures)
        {
            const auto texture = textures.find(path);
            // A render texture is made later and set then (SetMaterialRenderTextures).
            const std::string& wanted = path;
            // Render textures get their path IDs only after the audio and video clips, so there is
            // nothing to point at yet. The property is left out here without an error.
            if (texture == textures.end() &&
                std::any_of(description.renderTextures.begin(), description.renderTextures.end(),
                            [&wanted](const DescribedRenderTexture& target) { return target.path == wanted; }))
                continue;
            if (texture == textures.end())
            {
                error = described.where + ".textures." + name + ": the texture could not be found";
                return false;
            }
            // The instance ID is worked out from the path ID, so the texture object itself is not
            // looked up.
            material->m_SavedProperties.GetOrAddTexEnv(FastPropertyNameFromString(name.c_str()))
                .m_Texture.SetInstanceID(GetPersistentManager().GetInstanceIDFromPathAndPathID(
                    kPlayerDataResourcesName, texture->second));
        }
        listed.emplace_back(described.path, pathID);
    }
    return true;
}

// The described compute shaders, in resources.assets after the materials, listed with them.
bool MakeComputeShaders(const PlayerDataDescription& description, FileObjects& file, int64_t nextPathID,
                        std::vector<std::pair<std::string, int64_t>>& listed, std::string& error)
{
    for (const DescribedComputeShader& described : description.computeShaders)
    {
        // Loading comes first, so a shader that cannot be read has no object made for it.
        DescribedComputeShaderAsset asset;
        if (!LoadDescribedComputeShaderAsset(description, described, asset, error))
            return false;
        const int64_t pathID = nextPathID++;
        ComputeShader* shader = file.Make<ComputeShader>(pathID);
        if (shader == nullptr)
        {
            error = described.where + ": the compute shader could not be made";
            return false;
        }
        shader->SetName(asset.name.c_str());
        // The variants are moved out of the local asset, which is thrown away at the end of the
        // round.
        for (ComputeShaderVariant& variant : asset.variants)
            shader->variants.push_back(std::move(variant));
        listed.emplace_back(described.path, pathID);
    }
    return true;
}

// The deferred loops' shaders in the default resources.
bool MakeDeferredShaders(FileObjects& file, std::string& error)
{
    using Build = bool (*)(DescribedShaderAsset&, std::string&);
    // Paired by position with kPlayerDataDeferredShaders, which supplies the path ID and the name.
    // The assertion below compares only the lengths, so swapping two entries would compile and
    // store a shader under the wrong identifier.
    const Build builds[] = {&BuildInternalDeferredShadingShader, &BuildInternalDeferredReflectionsShader,
                            &BuildInternalStencilWriteShader, &BuildInternalCombineDepthNormalsShader,
                            &BuildInternalPrePassLightingShader};
    static_assert(std::size(builds) == std::size(kPlayerDataDeferredShaders), "one build a shader");
    for (size_t i = 0; i < std::size(builds); ++i)
    {
        DescribedShaderAsset asset;
        // The build function's error lacks the file it belongs to, so it is received separately
        // and put behind the file's name.
        std::string buildError;
        if (!builds[i](asset, buildError))
        {
            error = std::string(kPlayerDataDefaultResourcesName) + ": " + buildError;
            return false;
        }
        const PlayerDataBuiltinDeferredShader& shader = kPlayerDataDeferredShaders[i];
        if (!MakeShader(file, shader.pathID, shader.file, asset, kPlayerDataDefaultResourcesName, error))
            return false;
    }
    return true;
}

// The default resources every data folder carries: the error and clear shaders and the splash
// screen's logo at the built-in resource table's identifiers, the GUI-texture shader the splash
// draws with, Graphics.Blit's shaders, the VR mirror's distortion shader, the camera's depth-normals
// shader, the built-in skies, the screen-space shadow mask's shader, the default interface shaders,
// the immediate GUI's clip shader, the camera's motion-vector shader, the default spot cookie and the
// built-in font with its text shader.
bool MakeDefaultResources(FileObjects& file, std::string& error)
{
    // All shaders are built as plain data first and turned into objects afterwards. A build that
    // fails therefore does so before this file has any object.
    DescribedShaderAsset errorShader, clearShader, guiTextureShader, blitCopyShader, blitArrayShader,
        depthNormalsShader, proceduralSky, sixSidedSky, screenSpaceShadowsShader, uiDefaultShader,
        uiETC1Shader, guiTextureClipShader, motionVectorsShader, textShader, guiRoundedRectShader, guiBlitShader,
        guiClipTextShader, vrDistortionShader;
    std::string buildError;
    // The chain ends at the first function that fails, so `buildError` holds that one's message
    // and no later one writes over it.
    if (!BuildInternalErrorShader(errorShader, buildError) ||
        !BuildInternalClearShader(clearShader, buildError) ||
        !BuildInternalGUITextureShader(guiTextureShader, buildError) ||
        !BuildInternalBlitCopyShader(blitCopyShader, buildError) ||
        !BuildInternalBlitTexArraySliceShader(blitArrayShader, buildError) ||
        !BuildInternalVRDistortionShader(vrDistortionShader, buildError) ||
        !BuildInternalDepthNormalsTextureShader(depthNormalsShader, buildError) ||
        !BuildInternalSkyboxProceduralShader(proceduralSky, buildError) ||
        !BuildInternalSkybox6SidedShader(sixSidedSky, buildError) ||
        !BuildInternalScreenSpaceShadowsShader(screenSpaceShadowsShader, buildError) ||
        !BuildInternalUIDefaultShader(uiDefaultShader, buildError) ||
        !BuildInternalUIDefaultETC1Shader(uiETC1Shader, buildError) ||
        !BuildInternalGUITextureClipShader(guiTextureClipShader, buildError) ||
        !BuildInternalMotionVectorsShader(motionVectorsShader, buildError) ||
        !BuildInternalTextShader(textShader, buildError) ||
        !BuildInternalGUIRoundedRectShader(guiRoundedRectShader, buildError) ||
        !BuildInternalGUITextureBlitShader(guiBlitShader, buildError) ||
        !BuildInternalGUITextureClipTextShader(guiClipTextShader, buildError))
    {
        error = std::string(kPlayerDataDefaultResourcesName) + ": " + buildError;
        return false;
    }
    // Path IDs are the fixed constants of the built-in table, so the order of the calls does not
    // affect them, and Build sorts by ID. It does matter for what is made from other objects, and
    // the chain stops at the first failure with `error` already set by the failing call.
    return MakeShader(file, kPlayerDataErrorShaderPathID, "Internal-ErrorShader", errorShader,
                      kPlayerDataDefaultResourcesName, error) &&
           MakeShader(file, kPlayerDataClearShaderPathID, "Internal-Clear", clearShader,
                      kPlayerDataDefaultResourcesName, error) &&
           MakeShader(file, kPlayerDataGUITextureShaderPathID, "Internal-GUITexture", guiTextureShader,
                      kPlayerDataDefaultResourcesName, error) &&
           MakeShader(file, kPlayerDataBlitCopyShaderPathID, "BlitCopy", blitCopyShader,
                      kPlayerDataDefaultResourcesName, error) &&
           MakeShader(file, kPlayerDataBlitTexArraySliceShaderPathID, "BlitTexArraySlice", blitArrayShader,
                      kPlayerDataDefaultResourcesName, error) &&
           MakeShader(file, kPlayerDataVRDistortionShaderPathID, "Internal-VRDistortion", vrDistortionShader,
                      kPlayerDataDefaultResourcesName, error) &&
           MakeShader(file, kPlayerDataDepthNormalsShaderPathID, "Internal-DepthNormalsTexture",
                      depthNormalsShader, kPlayerDataDefaultResourcesName, error) &&
           MakeShader(file, kPlayerDataSkyboxProceduralShaderPathID, "Skybox-Procedural", proceduralSky,
                      kPlayerDataDefaultResourcesName, error) &&
           MakeShader(file, kPlayerDataSkybox6SidedShaderPathID, "Skybox-6Sided", sixSidedSky,
                      kPlayerDataDefaultResourcesName, error) &&
           MakeShader(file, kPlayerDataScreenSpaceShadowsShaderPathID, "Internal-ScreenSpaceShadows",
                      screenSpaceShadowsShader, kPlayerDataDefaultResourcesName, error) &&
           MakeShader(file, kPlayerDataUIDefaultShaderPathID, "UI-Default", uiDefaultShader,
                      kPlayerDataDefaultResourcesName, error) &&
           MakeShader(file, kPlayerDataUIDefaultETC1ShaderPathID, "UI-DefaultETC1", uiETC1Shader,
                      kPlayerDataDefaultResourcesName, error) &&
           MakeShader(file, kPlayerDataGUITextureClipShaderPathID, "Internal-GUITextureClip",
                      guiTextureClipShader, kPlayerDataDefaultResourcesName, error) &&
           MakeShader(file, kPlayerDataMotionVectorsShaderPathID, "Internal-MotionVectors",
                      motionVectorsShader, kPlayerDataDefaultResourcesName, error) &&
           MakeDeferredShaders(file, error) &&
           MakeBuiltinMeshes([&file](const RuntimeTypeRecord* type, int64_t pathID)
                             { return file.Make(type, pathID); },
                             error) &&
           MakeShader(file, kPlayerDataGUIRoundedRectShaderPathID, "Internal-GUIRoundedRect",
                      guiRoundedRectShader, kPlayerDataDefaultResourcesName, error) &&
           MakeShader(file, kPlayerDataGUITextureBlitShaderPathID, "Internal-GUITextureBlit", guiBlitShader,
                      kPlayerDataDefaultResourcesName, error) &&
           MakeShader(file, kPlayerDataGUITextureClipTextShaderPathID, "Internal-GUITextureClipText",
                      guiClipTextShader, kPlayerDataDefaultResourcesName, error) &&
           MakeSplashLogo([&file](const RuntimeTypeRecord* type, int64_t pathID)
                          { return file.Make(type, pathID); },
                          error) &&
           MakeSpotCookie([&file](const RuntimeTypeRecord* type, int64_t pathID)
                          { return file.Make(type, pathID); },
                          error) &&
           MakeShader(file, kPlayerDataTextShaderPathID, "Font", textShader, kPlayerDataDefaultResourcesName,
                      error) &&
           MakeBuiltinFont([&file](const RuntimeTypeRecord* type, int64_t pathID)
                           { return file.Make(type, pathID); },
                           error);
}

bool BuildArchive(PlayerDataArchiveMode mode, PlayerDataBuild& out, std::string& error)
{
    ArchiveWriterOptions options;
    // Without an archive the loose files are the whole result. The other modes differ only in how
    // the blocks are compressed.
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
    // Takes just the entries marked as serialized. Boot config, manifests, streamed pixels, sounds
    // and the default resources are marked false and stay loose. Serialized files are not removed
    // from the list either; the archive comes in addition to them.
    for (const PlayerDataFile& file : out.files)
    {
        if (file.serialized)
            writer.AddFile(file.name, file.bytes.data(), file.bytes.size(), kArchiveNodeSerializedFile);
    }
    // Marked as not serialized, like other files that are not object files themselves. It is
    // appended after the loop over the files has ended, as growing the list during it would
    // invalidate the loop.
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

// Counts from 0: the first scene is "level0", the second "level1".
std::string PlayerDataLevelName(std::size_t index)
{
    return "level" + std::to_string(index);
}

// Carries the number of the scene it belongs to, so "level2" goes with "sharedassets2.assets".
std::string PlayerDataSharedAssetsName(std::size_t index)
{
    return "sharedassets" + std::to_string(index) + ".assets";
}

// The text must match exactly: "lz4" is known, "LZ4" is not. When nothing matches, `mode` keeps
// the value it had.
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

// Brings the engine's parts up in the order they need one another. A failure does not stop the
// steps after it; it is recorded in m_Ready, so that has to be looked at before building.
PlayerDataEngine::PlayerDataEngine(bool (*registerExtraClasses)(), PlayerDataScripting scripting)
{
    if (scripting == PlayerDataScripting::kStartRuntime && !IsScriptingRuntimeStarted())
    {
        // The runtime lives for the process once started; the builder names no managed folder.
        static const char* const kArguments[] = {""};
        // The argument array is static because the runtime goes on existing after this constructor
        // and may keep the pointer.
        m_ScriptingReady = StartScriptingRuntime(core::string(kScriptingManagedFolderName),
                                                 core::string(kScriptingManagedFolderName), 1, kArguments);
    }
    else
        m_ScriptingReady = scripting == PlayerDataScripting::kNone || IsScriptingRuntimeStarted();
    InitializeRuntimeStatics();
    bool extra = true;
    if (registerExtraClasses != nullptr)
    {
        // The class list registers into tables that exist already and leaves them to us.
        m_CreatedObjectTables = !AreObjectTablesCreated() && CreateObjectTablesAndTypeRegistry();
        // Skipped when there are no tables to register into, which makes `extra` false and the
        // engine not ready.
        extra = AreObjectTablesCreated() && registerExtraClasses();
    }
    // InitializeEngineClassList stands first so that it runs in any case; behind the other two
    // conditions it would be skipped after a failure.
    m_Ready = InitializeEngineClassList() && extra && m_ScriptingReady;
    if (scripting == PlayerDataScripting::kStartRuntime)
    {
        InstallScriptingObjectLinks();
        // The GUI module gives the serializer its style class before the scripting manager's domain
        // makes its converter tables, so the built-in skin's styles are stored.
        m_StartedGUI = StartIMGUIModule();
    }
    // Done whatever m_Ready says, so the destructor can clean it up without asking.
    InitPersistentManager();
}

// Takes down what the constructor brought up, roughly in reverse, and with the two flags just what
// this object started itself. Object tables that existed before are left to their owner, and the
// managed runtime keeps running.
PlayerDataEngine::~PlayerDataEngine()
{
    ClearManagerContext();
    if (m_StartedGUI)
        StopIMGUIModule();
    CleanupPersistentManager();
    CleanupEngineClassList();
    if (m_CreatedObjectTables)
        DestroyObjectTablesAndTypeRegistry();
    ReleaseRuntimeStatics();
}

// Works in three stages: check, make, write. An object can name others in any file, so nothing is
// serialized until all objects exist and their references are set. `built` carries the first
// failure through the making stage: later steps are skipped by short circuit, and `error` keeps
// that first message.
bool BuildPlayerData(const PlayerDataDescription& description, PlayerDataArchiveMode archive,
                     PlayerDataBuild& out, std::string& error)
{
    // Starting from an empty result means files of an earlier build cannot mix with this one.
    out = PlayerDataBuild();
    error.clear();
    // Every class name and tag is checked before anything is made.
    const TagTable tags = MakeTagTable();
    const std::vector<const DescribedHierarchy*> scenes = DescribedSceneHierarchies(description);
    for (const DescribedHierarchy* scene : scenes)
        if (!CheckClassesAndTags(*scene, tags, error))
            return false;
    for (const DescribedResource& resource : description.resources)
    {
        if (!CheckClassesAndTags(resource.hierarchy, tags, error))
            return false;
    }
    // Checked here because making the scripting manager would otherwise be the first to run into
    // the missing runtime.
    if (DescriptionHasScripts(description) && !IsScriptingRuntimeStarted())
    {
        error = "scripts: the managed runtime is not started (the engine was brought up without scripting)";
        return false;
    }
    // Added to the result at once, as these files refer to no objects. A later failure empties the
    // list again.
    out.files.push_back({kPlayerDataBootConfigName, BuildBootConfig(description), false});
    for (const DescribedXRPlugin& plugin : description.xrPlugins)
        out.files.push_back({"DurezSubsystems/" + plugin.name + "/DurezSubsystemsManifest.json",
                             std::vector<uint8_t>(plugin.manifest.begin(), plugin.manifest.end()), false});
    // The managers and the script assets stay alive while the scene and the prefabs are made: script
    // behaviours bind through the scripting manager and reference their assets. They go last, the
    // managers after the assets (the scripting manager's destructor undoes its awake step).
    FileObjects managers(kPlayerDataGlobalManagersName, description.typeTrees);
    FileObjects globalAssets(kPlayerDataGlobalAssetsName, description.typeTrees);
    // The prefabs and the scene are made whole before any file is written: script fields may
    // reference objects of either, so they are set once everything exists.
    FileObjects resourcesFile(kPlayerDataResourcesName, description.typeTrees);
    // Made under the engine's own path of the file, so references into it from the other files name
    // the built-in resources the player maps onto the data folder's copy.
    FileObjects defaultResources(kDefaultResourcesPath, description.typeTrees);
    // Scene i is "level<i>" with its "sharedassets<i>.assets"; the names outlive their files.
    std::deque<std::string> sceneNames;
    // A deque constructs its elements in place and leaves them there, which suits FileObjects, as
    // it can be neither copied nor moved.
    std::deque<FileObjects> sceneFiles;
    for (std::size_t i = 0; i < scenes.size(); ++i)
    {
        // The file objects keep the c_str pointer of the name. A short string such as "level0" may
        // store its characters inside the string object, so the strings must not be moved once the
        // pointer is taken.
        sceneNames.push_back(PlayerDataLevelName(i));
        sceneFiles.emplace_back(sceneNames.back().c_str(), description.typeTrees);
    }
    // The tables from here on are filled by the making steps and read by later ones. They are
    // declared after the file objects, so on return they are gone before the objects they point
    // to.
    ScriptAssets scripts;
    std::vector<Object*> preloaded;
    std::vector<std::pair<std::string, int64_t>> prefabs;
    ObjectNames resourceRoots;
    AssetPaths assets;
    std::map<std::string, Object*> textAssets;
    HierarchyNames names;
    std::vector<PendingScript> pending;
    ResourceManager* resourceManager = nullptr;
    // The managers come first: scripts need the scripting manager, and the shader settings below
    // are written into the graphics settings made here.
    bool built = MakeGlobalManagers(description, managers, resourceManager, out, error);
    if (built && DescriptionHasScripts(description))
    {
        // The engine's own lookup, not the file's, so it gives the manager the engine regards as
        // current. Null means the class is not registered.
        MonoManager* scripting = GetMonoManager();
        if (scripting == nullptr)
        {
            error =
                std::string(kPlayerDataGlobalManagersName) +
                ": the scripts need a scripting manager (MonoManager), which this build does not register";
            built = false;
        }
        else
            built = MakeScriptAssets(description, *scripting, globalAssets, scripts, preloaded, error);
    }
    // MakeResources moves this on through a reference. It then stays put, and the start of each
    // later kind is computed from it by adding the counts of what lies between.
    int64_t nextResourcePathID = 1;
    // Component fields that name listed objects (meshes, materials) are set once those exist.
    std::vector<PendingComponentReference> componentReferences;
    built = built && MakeResources(description, tags, scripts, resourcesFile, nextResourcePathID, prefabs,
                                   resourceRoots, names, pending, componentReferences, error);
    // If the resources used path IDs 1 to 10, two assets get 11 and 12, three text assets 13 to 15
    // and the first texture 16. A step that made more or fewer objects than its list has entries
    // would push the next kind onto used IDs.
    built = built && MakeAssets(description, scripts, resourcesFile, nextResourcePathID, prefabs, assets,
                                pending, error);
    built = built && MakeTextAssets(description, resourcesFile,
                                    nextResourcePathID + static_cast<int64_t>(description.assets.size()),
                                    prefabs, textAssets, error);
    std::vector<uint8_t> streamedPixels;
    // Kept under a name because MakeMaterials needs it as well, to work out the path IDs of
    // textures from their position.
    const int64_t firstTexturePathID = nextResourcePathID + static_cast<int64_t>(description.assets.size()) +
                                       static_cast<int64_t>(description.textAssets.size());
    built = built && MakeDescribedTextures(
                         description.textures,
                         [&](const RuntimeTypeRecord* type, int64_t pathID)
                         { return resourcesFile.Make(type, pathID); },
                         firstTexturePathID, prefabs, streamedPixels, error);
    // With four textures from 16 on, the shaders begin at 20.
    const int64_t firstShaderPathID = firstTexturePathID + static_cast<int64_t>(description.textures.size());
    std::map<std::string, Shader*> shadersByPath;
    built =
        built && MakeShaders(description, resourcesFile, firstShaderPathID, prefabs, shadersByPath, error);
    // The graphics settings' custom built-in shaders, once the shaders exist.
    if (GraphicsSettings* graphics = managers.FindFirst<GraphicsSettings>(); built && graphics != nullptr)
        for (const auto& described : description.builtinShaders)
        {
            // Each entry pairs a kind with the path of a described shader. The kind is looked up
            // by name in kDescribedBuiltinShaderKinds.
            const std::string& kind = described.first;
            const auto shader = shadersByPath.find(described.second);
            const auto* known =
                std::find_if(std::begin(kDescribedBuiltinShaderKinds), std::end(kDescribedBuiltinShaderKinds),
                             [&](const char* name) { return kind == name; });
            if (shader == shadersByPath.end() || known == std::end(kDescribedBuiltinShaderKinds))
                continue; // the description reader refused both already
            // The position in the table of kinds is used as the enum's value, so the table must
            // keep the enum's order.
            BuiltinShaderSettings& setting = graphics->GetBuiltinShaderSetting(
                BuiltinShaderType(int32_t(known - std::begin(kDescribedBuiltinShaderKinds))));
            setting.m_Shader.SetInstanceID(shader->second->GetInstanceID());
            setting.m_Mode = kBuiltinShaderModeCustom;
        }
    // The built-in screen-space shadow setting names the mask shader of the default resources
    // (a described custom one stays as it is).
    if (GraphicsSettings* graphics = managers.FindFirst<GraphicsSettings>(); built && graphics != nullptr)
    {
        // Filled in only when the setting is in its built-in mode and names no shader, so the
        // custom shaders set just above are not replaced. The shader itself is made later, but its
        // instance ID is known from its fixed path ID.
        BuiltinShaderSettings& setting =
            graphics->GetBuiltinShaderSetting(BuiltinShaderType::kScreenSpaceShadows);
        if (setting.m_Mode == kBuiltinShaderModeBuiltin && setting.m_Shader.GetInstanceID() == 0)
            setting.m_Shader.SetInstanceID(GetPersistentManager().GetInstanceIDFromPathAndPathID(
                kDefaultResourcesPath, kPlayerDataScreenSpaceShadowsShaderPathID));
    }
    // So does the built-in motion-vector setting, with the motion-vector shader.
    if (GraphicsSettings* graphics = managers.FindFirst<GraphicsSettings>(); built && graphics != nullptr)
    {
        BuiltinShaderSettings& setting = graphics->GetBuiltinShaderSetting(BuiltinShaderType::kMotionVectors);
        if (setting.m_Mode == kBuiltinShaderModeBuiltin && setting.m_Shader.GetInstanceID() == 0)
            setting.m_Shader.SetInstanceID(GetPersistentManager().GetInstanceIDFromPathAndPathID(
                kDefaultResourcesPath, kPlayerDataMotionVectorsShaderPathID));
    }
    // So do the deferred shading, deferred reflection and legacy deferred settings, with the
    // deferred loops' shaders.
    if (GraphicsSettings* graphics = managers.FindFirst<GraphicsSettings>(); built && graphics != nullptr)
        for (const auto& [kind, pathID] :
             {std::make_pair(BuiltinShaderType::kDeferred, kPlayerDataDeferredShadingShaderPathID),
              std::make_pair(BuiltinShaderType::kDeferredReflections,
                             kPlayerDataDeferredReflectionsShaderPathID),
              std::make_pair(BuiltinShaderType::kLegacyDeferred, kPlayerDataPrePassLightingShaderPathID)})
        {
            // Applies the same condition as the two settings above: built-in mode and no shader
            // yet.
            BuiltinShaderSettings& setting = graphics->GetBuiltinShaderSetting(kind);
            if (setting.m_Mode == kBuiltinShaderModeBuiltin && setting.m_Shader.GetInstanceID() == 0)
                setting.m_Shader.SetInstanceID(
                    GetPersistentManager().GetInstanceIDFromPathAndPathID(kDefaultResourcesPath, pathID));
        }
    // The always-included shaders: listed by the graphics settings and found by name at run time.
    if (GraphicsSettings* graphics = managers.FindFirst<GraphicsSettings>(); built && graphics != nullptr)
    {
        // May be null. The shaders are then still listed in the graphics settings but cannot be
        // entered by name.
        ScriptMapper* mapper = managers.FindFirst<ScriptMapper>();
        for (const std::string& path : description.alwaysIncludedShaders)
        {
            const auto shader = shadersByPath.find(path);
            if (shader == shadersByPath.end() || shader->second == nullptr)
                continue; // the description reader refused it already
            // Two entries per shader: a reference that the graphics settings store, and the name
            // in the script mapper's table. The object was found by path, while the name is the
            // shader's own.
            graphics->m_AlwaysIncludedShaders.push_back(
                PPtr<ShaderClassKey>::FromInstanceID(shader->second->GetInstanceID()));
            if (mapper != nullptr)
                NameToObjectMapInsert(mapper->GetShaders(), PPtr<Shader>(shader->second),
                                      core::string(shader->second->GetName()));
        }
        // One rebuild after the inserts, and none when nothing was inserted.
        if (mapper != nullptr && !description.alwaysIncludedShaders.empty())
            NameToObjectMapRebuild(mapper->GetShaders());
    }
    // Needs the shaders by path and the first texture's path ID, both known by now. The materials
    // take the path IDs right after the shaders.
    built = built && MakeMaterials(description, resourcesFile,
                                   firstShaderPathID + static_cast<int64_t>(description.shaders.size()),
                                   shadersByPath, firstTexturePathID, prefabs, error);
    built = built && MakeComputeShaders(description, resourcesFile,
                                        firstShaderPathID + static_cast<int64_t>(description.shaders.size()) +
                                            static_cast<int64_t>(description.materials.size()),
                                        prefabs, error);
    // One object was made for each shader, material and compute shader, so adding the three counts
    // gives the next free path ID.
    const int64_t firstSpritePathID = firstShaderPathID + static_cast<int64_t>(description.shaders.size()) +
                                      static_cast<int64_t>(description.materials.size()) +
                                      static_cast<int64_t>(description.computeShaders.size());
    // Script fields reach the sprites and atlases by path as they reach the text assets.
    built = built && MakeDescribedSprites(
                         description.sprites, description.spriteAtlases,
                         [&](const RuntimeTypeRecord* type, int64_t pathID)
                         { return resourcesFile.Make(type, pathID); },
                         [&](const std::string& path) { return FindListedTexture(prefabs, path); },
                         firstSpritePathID, prefabs, textAssets, error);
    // The clips after the sprites and atlases; their object curves name textures and sprites.
    const int64_t firstClipPathID = firstSpritePathID + static_cast<int64_t>(description.sprites.size()) +
                                    static_cast<int64_t>(description.spriteAtlases.size());
    // Clips come after sprites and atlases because the lookup handed in here must already find
    // them.
    built = built && MakeDescribedAnimationClips(
                         description.animationClips,
                         [&](const RuntimeTypeRecord* type, int64_t pathID)
                         { return resourcesFile.Make(type, pathID); },
                         [&](const std::string& path) -> Object*
                         {
                             // Textures are tried first and the shared table after them. That
                             // table holds text assets as well as sprites and atlases, so what
                             // comes back can be of several classes.
                             if (Object* texture = FindListedTexture(prefabs, path))
                                 return texture;
                             const auto found = textAssets.find(path);
                             return found != textAssets.end() ? found->second : nullptr;
                         },
                         firstClipPathID, prefabs, error);
    // The controllers after the clips they play.
    built =
        built &&
        MakeDescribedAnimatorControllers(
            description.animatorControllers,
            [&](const RuntimeTypeRecord* type, int64_t pathID) { return resourcesFile.Make(type, pathID); },
            [&](const std::string& path) -> Object*
            {
                // Searches all objects listed so far and not just clips. The controllers
                // themselves are numbered after the last clip.
                for (const auto& [listedPath, pathID] : prefabs)
                    if (listedPath == path)
                        return InstanceIDMapFind(GetPersistentManager().GetInstanceIDFromPathAndPathID(
                            kPlayerDataResourcesName, pathID));
                return nullptr;
            },
            firstClipPathID + static_cast<int64_t>(description.animationClips.size()), prefabs, error);
    // The meshes after the clips and controllers.
    built = built && MakeDescribedMeshes(
                         description.meshes,
                         [&](const RuntimeTypeRecord* type, int64_t pathID)
                         { return resourcesFile.Make(type, pathID); },
                         firstClipPathID + static_cast<int64_t>(description.animationClips.size()) +
                             static_cast<int64_t>(description.animatorControllers.size()),
                         prefabs, error);
    // The flares after the meshes; lights name them by path.
    built = built && MakeDescribedFlares(
                         description.flares,
                         [&](const RuntimeTypeRecord* type, int64_t pathID)
                         { return resourcesFile.Make(type, pathID); },
                         [&](const std::string& path) { return FindListedTexture(prefabs, path); },
                         firstClipPathID + static_cast<int64_t>(description.animationClips.size()) +
                             static_cast<int64_t>(description.animatorControllers.size()) +
                             static_cast<int64_t>(description.meshes.size()),
                         prefabs, error);
    // The fonts after the flares, three objects each (the font, its texture and its material).
    built = built && MakeDescribedFonts(
                         description.fonts, description.baseFolder,
                         [&](const RuntimeTypeRecord* type, int64_t pathID)
                         { return resourcesFile.Make(type, pathID); },
                         firstClipPathID + static_cast<int64_t>(description.animationClips.size()) +
                             static_cast<int64_t>(description.animatorControllers.size()) +
                             static_cast<int64_t>(description.meshes.size()) +
                             static_cast<int64_t>(description.flares.size()),
                         prefabs, error);
    // The audio clips last; their encoded sounds go to the resource file beside resources.assets.
    std::vector<uint8_t> audioResource;
    // From here on the next path ID is read from the file and not added up, since the fonts before
    // this take more than one object each. The argument is evaluated only when the build has not
    // failed.
    built = built && MakeDescribedAudioClips(
                         description.audioClips,
                         [&](const RuntimeTypeRecord* type, int64_t pathID)
                         { return resourcesFile.Make(type, pathID); },
                         resourcesFile.NextFreePathID(), prefabs, audioResource, error);
    // The video clips after them; their files follow the sounds in the same resource file.
    built = built && MakeDescribedVideoClips(
                         description.videoClips,
                         [&](const RuntimeTypeRecord* type, int64_t pathID)
                         { return resourcesFile.Make(type, pathID); },
                         resourcesFile.NextFreePathID(), kPlayerDataAudioResourceName, prefabs, audioResource,
                         error);
    // The render textures after them; the materials that name one get it now.
    built = built && MakeDescribedRenderTextures(
                         description.renderTextures,
                         [&](const RuntimeTypeRecord* type, int64_t pathID)
                         { return resourcesFile.Make(type, pathID); },
                         resourcesFile.NextFreePathID(), prefabs, error);
    // Second half of what MakeMaterials left open. All texture properties are gone through again,
    // but the class test lets only those that name a render texture pass, so the ones set earlier
    // are not touched.
    if (built)
        for (const DescribedMaterial& described : description.materials)
            for (const auto& [name, path] : described.textures)
            {
                Object* texture = FindListedObject(prefabs, path);
                Object* material = FindListedObject(prefabs, described.path);
                if (texture == nullptr || !texture->Is<RenderTexture>() || material == nullptr ||
                    !material->Is<Material>())
                    continue;
                // Refers to the render texture by instance ID, under the same property name
                // MakeMaterials would have used.
                static_cast<Material*>(material)
                    ->m_SavedProperties.GetOrAddTexEnv(FastPropertyNameFromString(name.c_str()))
                    .m_Texture.SetInstanceID(texture->GetInstanceID());
            }
    // The physic materials after the audio clips; 3D colliders name them by path.
    built = built && MakeDescribedPhysicMaterials(
                         description.physicMaterials,
                         [&](const RuntimeTypeRecord* type, int64_t pathID)
                         { return resourcesFile.Make(type, pathID); },
                         resourcesFile.NextFreePathID(), prefabs, error);
    // The audio mixers after the physic materials; audio sources name their groups by path.
    built = built && MakeDescribedAudioMixers(
                         description.audioMixers,
                         [&](const RuntimeTypeRecord* type, int64_t pathID)
                         { return resourcesFile.Make(type, pathID); },
                         resourcesFile.NextFreePathID(), prefabs, error);
    // The avatars after the audio mixers; animators name them by path.
    built = built && MakeDescribedAvatars(
                         description.avatars,
                         [&](const RuntimeTypeRecord* type, int64_t pathID)
                         { return resourcesFile.Make(type, pathID); },
                         resourcesFile.NextFreePathID(), prefabs, error);
    // The quality level the player starts at.
    if (QualitySettings* quality = managers.FindFirst<QualitySettings>();
        built && quality != nullptr && description.qualityLevel >= 0 &&
        size_t(description.qualityLevel) < quality->GetLevelCount())
        quality->m_CurrentQuality = description.qualityLevel;
    // The shadow values of the level it starts at.
    if (QualitySettings* quality = managers.FindFirst<QualitySettings>();
        built && quality != nullptr && quality->m_CurrentQuality >= 0 &&
        size_t(quality->m_CurrentQuality) < quality->GetLevelCount())
    {
        // This is the level chosen just above, or the settings' own current one when the
        // description gives none or one out of range. Each value below replaces the level's own
        // unless it is negative, which means "not given"; the other levels keep theirs.
        QualitySetting& level = quality->m_QualitySettings[size_t(quality->m_CurrentQuality)];
        if (description.qualityShadows >= 0)
            level.shadows = description.qualityShadows;
        if (description.qualityShadowResolution >= 0)
            level.shadowResolution = description.qualityShadowResolution;
        if (description.qualityShadowProjection >= 0)
            level.shadowProjection = description.qualityShadowProjection;
        if (description.qualityShadowCascades >= 0)
            level.shadowCascades = description.qualityShadowCascades;
        if (description.qualityShadowDistance >= 0.0f)
            level.shadowDistance = description.qualityShadowDistance;
    }
    // Cascaded shadow maps, HDR and the rendering path on every tier.
    if (GraphicsSettings* graphics = managers.FindFirst<GraphicsSettings>(); built && graphics != nullptr)
        for (TierGraphicsSettings* tier : {&graphics->m_TierSettings_Tier1, &graphics->m_TierSettings_Tier2,
                                           &graphics->m_TierSettings_Tier3})
        {
            // Three states in one number: negative leaves the tier as it is, 1 switches the
            // feature on, and another value switches it off.
            if (description.tierCascadedShadowMaps >= 0)
                tier->useCascadedShadowMaps = description.tierCascadedShadowMaps == 1;
            if (description.tierHDR >= 0)
                tier->useHDR = description.tierHDR == 1;
            if (description.tierRenderingPath >= 0)
                tier->renderingPath = description.tierRenderingPath;
            if (description.tierRealtimeGICPUUsage >= 0)
                tier->realtimeGICPUUsage = description.tierRealtimeGICPUUsage;
        }
    // The splash's logos and background images, once the sprites and textures they name exist.
    if (PlayerSettings* player = managers.FindFirst<PlayerSettings>(); built && player != nullptr)
        built = ApplyDescribedSplashImages(
            description.splash, *player,
            [&](const std::string& path)
            {
                // Sprites share this table with text assets, so the cast makes sure a path of
                // another kind counts as not found.
                const auto found = textAssets.find(path);
                return found != textAssets.end() ? dynamic_cast<Sprite*>(found->second) : nullptr;
            },
            [&](const std::string& path) { return FindListedTexture(prefabs, path); },
            GetPersistentManager().GetInstanceIDFromPathAndPathID(kDefaultResourcesPath,
                                                                  kPlayerDataSplashSpritePathID),
            error);
    // Comes after the instance IDs of these objects were already handed out above. That works
    // because references rest on path and path ID, not on the objects.
    built = built && MakeDefaultResources(defaultResources, error);
    // The immediate-mode GUI's skin, where the scripts can reach the GUI's assembly (a data folder
    // without it has no OnGUI to draw one).
    bool madeSkin = false;
    // The skin is styled by managed code, so it needs the running runtime. If the GUI cannot be
    // reached, the reason becomes a note and the build goes on; a failure while making the skin
    // does end it.
    if (built && IsScriptingRuntimeStarted())
    {
        if (const std::string reason = GUISkinUnavailableReason(); !reason.empty())
            out.notes.push_back(std::string(kPlayerDataDefaultResourcesName) +
                                ": no built-in GUI skin: " + reason);
        else
            built = madeSkin =
                MakeBuiltinGUISkin([&defaultResources](const RuntimeTypeRecord* type, int64_t pathID)
                                   { return defaultResources.Make(type, pathID); },
                                   InstanceIDMapFind(GetPersistentManager().GetInstanceIDFromPathAndPathID(
                                       kDefaultResourcesPath, kPlayerDataBuiltinFontPathID)),
                                   error);
    }
    std::vector<PendingRenderSettingsReferences> settingsReferences;
    // One list per scene, sized beforehand, so scene i's files can be collected now and placed
    // beside its level file later.
    std::vector<std::vector<SceneGIFile>> sceneGIFiles(scenes.size());
    // Scenes come after the resources, since their lightmaps and realtime lighting look up
    // textures and meshes. The condition tests `built`, so the loop ends with the first scene that
    // fails.
    for (std::size_t i = 0; built && i < scenes.size(); ++i)
        built = MakeScene(
            *scenes[i], tags, scripts, sceneFiles[i], names, pending, componentReferences, settingsReferences,
            [&](const std::string& path) { return FindListedTexture(prefabs, path); }, description.meshes,
            sceneGIFiles[i], error);
    // Gives null for an unknown path and leaves it to the caller to report that. It captures by
    // reference and is used after the last object was listed, so it sees all of them.
    const auto findListed = [&](const std::string& path) -> Object*
    {
        // Objects of the description are tried first, so one listed under the name of a built-in
        // mesh takes its place.
        for (const auto& [listedPath, pathID] : prefabs)
            if (listedPath == path)
                return InstanceIDMapFind(
                    GetPersistentManager().GetInstanceIDFromPathAndPathID(kPlayerDataResourcesName, pathID));
        // The built-in meshes by their resource names, in the default resources.
        for (const PlayerDataBuiltinMesh& mesh : kPlayerDataBuiltinMeshes)
            if (path == mesh.resourceName)
                return InstanceIDMapFind(GetPersistentManager().GetInstanceIDFromPathAndPathID(
                    kDefaultResourcesPath, mesh.pathID));
        // Sprites are found where script fields find them.
        const auto sprite = textAssets.find(path);
        return sprite != textAssets.end() ? dynamic_cast<Sprite*>(sprite->second) : nullptr;
    };
    // Has to wait for the scenes, because their components add to the same list as those of the
    // resources.
    built = built && ResolveComponentReferences(componentReferences, findListed, error);
    // Uses the same lookup, so what render settings can name by path is what components can.
    built = built && ResolveRenderSettingsReferences(settingsReferences, findListed, error);
    // Script fields reach the listed materials and textures by path as they reach the text assets.
    std::map<std::string, Object*> scriptAssets = textAssets;
    // The search runs only while the build is sound, and an object not found adds nothing. Since
    // emplace does not replace, a path already in the table keeps the object it has.
    for (const DescribedMaterial& material : description.materials)
        if (Object* found = built ? findListed(material.path) : nullptr)
            scriptAssets.emplace(material.path, found);
    // And the listed textures (an SDF font's atlas).
    for (const DescribedTexture& texture : description.textures)
        if (Object* found = built ? findListed(texture.path) : nullptr)
            scriptAssets.emplace(texture.path, found);
    // And the animation clips (a playable asset's clip).
    for (const DescribedAnimationClip& clip : description.animationClips)
        if (Object* found = built ? findListed(clip.path) : nullptr)
            scriptAssets.emplace(clip.path, found);
    // And the audio clips and mixers (a script's clip to play, a mixer it drives).
    for (const DescribedAudioClip& clip : description.audioClips)
        if (Object* found = built ? findListed(clip.path) : nullptr)
            scriptAssets.emplace(clip.path, found);
    // Mixers go in by their path, like the clips before them.
    for (const DescribedAudioMixer& mixer : description.audioMixers)
        if (Object* found = built ? findListed(mixer.path) : nullptr)
            scriptAssets.emplace(mixer.path, found);
    // And the fonts: the described ones by their path, the built-in one by its resource name, so an
    // interface text's font settings can name either.
    for (const DescribedFont& font : description.fonts)
        if (Object* found = built ? findListed(font.path) : nullptr)
            scriptAssets.emplace(font.path, found);
    // And the listed shaders (a resources asset's programs).
    for (const auto& [path, shader] : shadersByPath)
        if (built && shader != nullptr)
            scriptAssets.emplace(path, shader);
    // And the compute shaders (a resources asset's kernels).
    for (const DescribedComputeShader& compute : description.computeShaders)
        if (Object* found = built ? findListed(compute.path) : nullptr)
            scriptAssets.emplace(compute.path, found);
    // The built-in font is in the default resources and not in the listed table, so it is found by
    // its fixed path ID and entered under its resource name. A described font with the same path
    // was entered earlier and stays.
    if (Object* builtinFont = built ? InstanceIDMapFind(GetPersistentManager().GetInstanceIDFromPathAndPathID(
                                          kDefaultResourcesPath, kPlayerDataBuiltinFontPathID))
                                    : nullptr)
        scriptAssets.emplace(kPlayerDataBuiltinFontResourceName, builtinFont);
    // The last step of the making stage. Field values may name game objects, resource roots,
    // assets and anything gathered above, and all of these exist now.
    built = built && SetPendingScripts(pending, resourceRoots, assets, scriptAssets, error);
    // The half-made result is dropped and just `error` remains. The objects are deleted as the
    // local file objects go out of scope.
    if (!built)
    {
        out = PlayerDataBuild();
        return false;
    }
    // Must come before the managers are built on the next line: the table is part of the resource
    // manager's data, and entries added later would not be in the bytes.
    ListPrefabs(resourceManager, prefabs);
    out.files.push_back({kPlayerDataGlobalManagersName, managers.Build(), true});
    // Made after all script assets but given path ID 1, the one MakeScriptAssets kept free. It has
    // to be added before this file is built.
    MakePreloadData(globalAssets, kPlayerDataGlobalAssetsName, preloaded, out);
    out.files.push_back({kPlayerDataGlobalAssetsName, globalAssets.Build(), true});
    // For scene 0 this adds "level0", its lighting files if it has some, and
    // "sharedassets0.assets", which holds only an empty preload data.
    for (std::size_t i = 0; i < scenes.size(); ++i)
    {
        out.files.push_back({sceneNames[i], sceneFiles[i].Build(), true});
        AddSceneGIFiles(sceneGIFiles[i], sceneNames[i], out.files);
        // A local string, which lasts as long as the file objects inside BuildPreloadFile that
        // borrow its characters.
        const std::string shared = PlayerDataSharedAssetsName(i);
        out.files.push_back({shared, BuildPreloadFile(shared.c_str(), description.typeTrees, out), true});
    }
    // Built after the listed objects have received their last references and script values.
    out.files.push_back({kPlayerDataResourcesName, resourcesFile.Build(), true});
    // The side files are added only when something was put in them, so a description without
    // streamed textures or sounds yields no empty file.
    if (!streamedPixels.empty())
        out.files.push_back({kPlayerDataStreamedResourcesName, std::move(streamedPixels), false});
    // Holds both the sounds and the video files, which MakeDescribedVideoClips appended to the
    // same buffer.
    if (!audioResource.empty())
        out.files.push_back({kPlayerDataAudioResourceName, std::move(audioResource), false});
    // Read by its own path, never from the archive: always a loose file.
    out.files.push_back({kPlayerDataDefaultResourcesName, defaultResources.Build(), false});
    // The skin and its script are written a second time as a small file of their own, from the
    // same objects. This result is kept beside the file list and not in it.
    if (madeSkin)
    {
        const std::vector<int64_t> skin = {kPlayerDataGUISkinPathID, kPlayerDataGUISkinScriptPathID};
        out.builtinSkin = defaultResources.Build(&skin);
    }
    // Comes last because the archive packs what is in the file list at this moment; a serialized
    // file added afterwards would be missing from it.
    if (!BuildArchive(archive, out, error))
    {
        out = PlayerDataBuild();
        return false;
    }
    return true;
}
