/*
 * Brings up the part of the engine needed to load objects from a player data folder, finds and
 * loads those objects, and lists shaders with their passes and programs. Path IDs come from
 * reading a file's object table directly, while the objects themselves come through the persistent
 * manager, so StartDataFolderEngine must succeed before anything is loaded.
 * LoadDefaultResourceShaders comes next, because it installs the error shader that failing shaders
 * fall back on. StopDataFolderEngine deletes every live object, so no pointer obtained from here
 * may be used after it.
 */
#include "Tools/FrameRun/FrameRunShaders.h"

#include <cstdio>
#include <vector>

#include <sys/stat.h>

#include "Modules/TextRendering/Public/Font.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/ResourceImage.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPlatformBlob.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
// Slot 0 has no name and is skipped: the loops over stages start at 1.
constexpr const char* kStageNames[kPassProgramSlotCount] = {"", "vertex", "fragment", "geometry", "hull", "domain"};

// Null when the object cannot be loaded or is not a Shader, so callers can pass any path ID.
Shader* LoadShader(const std::string& path, int64_t pathID)
{
    Object* object = LoadDataFolderObject(path, pathID);
    return object != nullptr && object->Is<Shader>() ? static_cast<Shader*>(object) : nullptr;
}

void ListPass(Shader& shader, ShaderScript::Pass& pass, size_t index)
{
    std::printf("    pass %zu '%s'%s\n", index, pass.name.c_str(),
                pass.kind == ShaderScript::PassKind::kGrabPass ? " (grab pass)" : "");
    for (int stage = 1; stage < kPassProgramSlotCount; ++stage)
    {
        ShaderScript::Program* program = pass.programs.programs[stage];
        if (program == nullptr)
            continue;
        // Listing is not passive: it asks for the GPU program of every variant in order to count
        // those that work. The program is only looked at once SubProgramEnsureGpuProgram has
        // succeeded.
        size_t made = 0;
        for (size_t i = 0; i < program->GetSubProgramCount(); ++i)
        {
            ShaderScript::SubProgram& variant = *program->GetSubProgram(i);
            if (SubProgramEnsureGpuProgram(variant) && variant.GetGpuProgram()->IsSupported())
                ++made;
        }
        std::printf("      %s: %zu variants, %zu GPU programs made\n", kStageNames[stage],
                    program->GetSubProgramCount(), made);
    }
    // The lookup uses an empty keyword set, so the answer holds for drawing with no keywords
    // enabled.
    ShaderScript::SubProgram* chosen[kPassProgramSlotCount] = {};
    PassFindSubPrograms(pass.programs, shader.GetInstanceID(), ShaderKeywordSet(), chosen);
    // The pass search hands out the error shader's programs when the pass's own cannot be used.
    bool own = false;
    // A chosen variant is recognised by address among the pass's own variants. One match in any
    // stage is enough to call the programs its own.
    for (int stage = 1; stage < kPassProgramSlotCount; ++stage)
    {
        ShaderScript::Program* program = pass.programs.programs[stage];
        for (size_t i = 0; program != nullptr && chosen[stage] != nullptr && i < program->GetSubProgramCount(); ++i)
            own = own || program->GetSubProgram(i) == chosen[stage];
    }
    std::printf("      draws with %s\n", own ? "its own programs" : "the error shader");
}

void ListShader(Shader& shader, const char* where)
{
    const GfxDevice& device = GetGfxDevice();
    std::printf("shader '%s' (%s), platform %u: %s\n", shader.GetName(), where,
                ShaderCompilerPlatformFromRenderer(int32_t(device.GetRenderer())),
                shader.IsSupported() ? "supported" : "unsupported, the error shader stands in");
    // An unsupported shader gets its headline and no sub-shaders.
    const IntShader* form = shader.GetCompiledForm();
    if (form == nullptr || !shader.IsSupported())
        return;
    for (size_t s = 0; s < form->subShaders.size(); ++s)
    {
        ShaderScript::SubShader& subShader = *form->subShaders[s];
        std::printf("  sub-shader %zu: LOD %d, %zu passes%s\n", s, subShader.lod, subShader.passes.size(),
                    int32_t(s) == form->activeSubShader ? " (active)" : "");
        for (size_t p = 0; p < subShader.passes.size(); ++p)
            ListPass(shader, *subShader.passes[p], p);
    }
}
} // namespace

// Reads the object table without creating any of the objects, so it is cheap next to loading. IDs
// come in table order. A file that cannot be opened gives the same empty list as a file without
// such objects.
std::vector<int64_t> DataFolderPathIDs(const std::string& path, const RuntimeTypeRecord* type)
{
    std::vector<int64_t> ids;
    SerializedFileReader* reader = CreateSerializedFileReader(kMemSerialization);
    if (SerializedFileInitializeRead(*reader, path.c_str(), ResourceImageGroup(), kSerializedFileCacheSize, 0) ==
        kSerializedFileOK)
    {
        for (const ObjectTableEntry& entry : reader->GetObjects())
        {
            const StoredTypeEntry& stored = reader->GetStoredTypes()[entry.typeIndex];
            // The type must match exactly; objects of derived classes are not listed.
            if (stored.type == type)
                ids.push_back(entry.pathID);
        }
    }
    SerializedFileRelease(reader);
    return ids;
}

// The file and path ID are first mapped to an instance ID, which then yields the object. Callers
// compare the returned pointers to tell whether two references mean the same object.
Object* LoadDataFolderObject(const std::string& path, int64_t pathID)
{
    return ObjectFromInstanceID(GetPersistentManager().GetInstanceIDFromPathAndPathID(path.c_str(), pathID));
}

// The object table is searched by type only, so candidates are loaded one after another until a
// name matches. With duplicate names the first in table order wins, and objects that fail to load
// are passed over.
Object* FindDataFolderObject(const std::string& path, const RuntimeTypeRecord* type, const std::string& name)
{
    for (int64_t id : DataFolderPathIDs(path, type))
    {
        Object* object = LoadDataFolderObject(path, id);
        if (object != nullptr && object->IsDerivedFrom(type) && name == object->GetName())
            return object;
    }
    return nullptr;
}

namespace
{
// A flag, not a count: several starts are ended by a single stop. It has no locking, so start and
// stop belong on one thread.
bool g_EngineStarted = false;
}

bool StartDataFolderEngine()
{
    if (g_EngineStarted)
        return true;
    InitializeRuntimeStatics();
    const bool tables = CreateObjectTablesAndTypeRegistry();
    // The chain stops at the first failure, and no class is registered unless the tables exist.
    const bool registered = tables && EditorExtension::RegisterClass("Core") &&
                            NamedObject::RegisterClass("Core") && RegisterTextureClasses("Core") &&
                            RegisterRenderTextureClass("Core") && Shader::RegisterShaderClass("Core") &&
                            Material::RegisterMaterialClass("Core") && Font::RegisterFontClass();
    if (!registered)
    {
        std::fprintf(stderr, "frame-run: the shader classes could not be registered\n");
        // Undoes just what was done: the tables only if they were created, the statics in either
        // case. The flag is still false, so a later start begins afresh and a stop does nothing.
        if (tables)
            DestroyObjectTablesAndTypeRegistry();
        ReleaseRuntimeStatics();
        return false;
    }
    // Runs after the registrations so that the types above are included; the persistent manager
    // comes up last and is taken down before the tables.
    InitializeAllRuntimeTypes();
    InitPersistentManager();
    g_EngineStarted = true;
    return true;
}

// Takes things down roughly in the reverse order of the start: objects first, while their types
// and tables still exist, then the persistent manager, the tables and the statics. Does nothing if
// the engine is not running.
void StopDataFolderEngine()
{
    if (!g_EngineStarted)
        return;
    g_EngineStarted = false;
    ShaderCleanupBuiltins();
    dynamic_array<Object*> live(kMemTempAlloc);
    FindAllObjectsOfType(Object::GetClassRuntimeType(), live, ObjectSortMode::kByInstanceID);
    // Sorting by instance ID makes the order repeatable, and the walk goes from the last to the
    // first. For three objects i takes 2, 1, 0; for an empty list the body never runs.
    for (size_t i = live.size(); i-- > 0;)
        DeleteObjectInternal(live[i]);
    CallRuntimeTypeCleanups();
    CleanupPersistentManager();
    DestroyObjectTablesAndTypeRegistry();
    ReleaseRuntimeStatics();
}

bool DataFolderPresent(const std::string& dataFolder)
{
    struct stat folder;
    // stat follows symbolic links, so a link to a directory is accepted. A plain file at this path
    // is reported as missing.
    if (stat(dataFolder.c_str(), &folder) == 0 && S_ISDIR(folder.st_mode))
        return true;
    std::fprintf(stderr, "frame-run: the data folder '%s' is missing\n", dataFolder.c_str());
    return false;
}

// An empty result means failure, with the reason already printed, which is why callers test only
// empty(). The list holds every shader ID in the file, including any whose shader failed to load.
std::vector<int64_t> LoadDefaultResourceShaders(const std::string& dataFolder)
{
    if (!DataFolderPresent(dataFolder))
        return {};
    const std::string defaults = dataFolder + "/durez default resources";
    const std::vector<int64_t> builtins = DataFolderPathIDs(defaults, Shader::GetClassRuntimeType());
    if (builtins.empty())
        std::fprintf(stderr, "frame-run: '%s' holds no shaders\n", defaults.c_str());
    // The error shader (path ID 17) first: failed shaders take its form.
    for (int64_t id : builtins)
    {
        Shader* shader = LoadShader(defaults, id);
        if (shader != nullptr && id == 17)
            SetErrorShader(shader);
    }
    return builtins;
}

// Unlike the drawing entry points, this one stops the engine itself, so objects loaded before the
// call are gone afterwards.
bool ListShadersOfDataFolder(const std::string& dataFolder)
{
    if (!StartDataFolderEngine())
        return false;
    const std::string defaults = dataFolder + "/durez default resources";
    const std::string resources = dataFolder + "/resources.assets";
    const std::vector<int64_t> builtins = LoadDefaultResourceShaders(dataFolder);
    // Success depends on the default shaders alone; a resources.assets without shaders, or one
    // that cannot be read, does not change the result.
    const bool listed = !builtins.empty();
    for (int64_t id : builtins)
        if (Shader* shader = LoadShader(defaults, id))
            ListShader(*shader, "durez default resources");
    for (int64_t id : DataFolderPathIDs(resources, Shader::GetClassRuntimeType()))
        if (Shader* shader = LoadShader(resources, id))
            ListShader(*shader, "resources.assets");
    // Pushes the listing out before the teardown begins, so it is complete even if the shutdown
    // goes wrong.
    std::fflush(stdout);
    StopDataFolderEngine();
    return listed;
}
