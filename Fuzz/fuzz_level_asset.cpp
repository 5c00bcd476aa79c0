// Feeds arbitrary bytes to the checked (type-tree) read of the game's level assets, the way a level
// file's objects are read when their stored layout is used: the first byte picks the class (LevelData,
// LevelList, WorldData, WorldPalette, ColorPalette or BlockList, by its value modulo six), the rest is
// the object's stored data, read into a new scriptable object of that class against the class's own
// tree. Strings, counts, lists and references may be damaged in any way.
//
// What the read leaves is then used as the game uses it: a level is loaded by a level loader whose
// block list holds one prefab of every block type (the border an abyss, as in the level pack); the
// other assets answer their queries (a level list's levels and completion, a world's level by name, a
// palette's colours and surfaces, a block list's names). A load either builds a board or raises one of
// the exceptions the loader documents for bad text (FormatException, OverflowException,
// ArgumentException) or refuses the level (false), and then no board exists. Anything else is a
// finding and aborts: a crash, a sanitizer report, a hang, an undocumented exception, a board after a
// refusal or none after success.
//
// Seeds are the data builder's own files: with LEVELASSET_SEED_DIR and LEVELASSET_SEED_DATA (a data
// folder the builder wrote) set, the target writes one seed per object of the folder's resources.assets
// whose stored tree is one of the six classes' trees, and exits. Fuzz/corpus/fuzz_level_asset holds the
// seeds of the level pack (Fuzz/make-level-asset-seeds.sh).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Fuzz/LevelFuzzEngine.h"
#include "Game/Board/Ball.h"
#include "Game/Board/BlockTypes.h"
#include "Game/Board/BoardBlock.h"
#include "Game/Board/LevelAssets.h"
#include "Game/Flow/LevelLoader.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/ResourceImage.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Serialize/TypeTreeReader.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/Invoke.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/NumberFormat.h"
#include "ScriptingRuntime/Runtime.h"

// The collector scans thread stacks; AddressSanitizer's fake stacks would hide locals from it.
extern "C" const char* __asan_default_options()
{
    return "detect_stack_use_after_return=0";
}

// A ball's squash curve is engine memory owned by a managed AnimationCurve and released by its
// finaliser or the ball's OnDestroy; the prefab ball made at set-up keeps its curve until the process
// ends, where the leak check (which does not scan the collector's heap) would report it.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:AnimationCurve_Internal_Create\n";
}

// An undefined-behaviour report is a finding, not a note.
extern "C" const char* __ubsan_default_options()
{
    return "halt_on_error=1:print_stacktrace=1";
}

namespace
{
constexpr const char* kProgram = "fuzz_level_asset";
constexpr size_t kClassCount = 6;

[[noreturn]] void Fail(const char* what)
{
    levelfuzz::Fail(kProgram, what);
}

[[noreturn]] void FailWith(const char* what, scripting::Exception* exception)
{
    std::string message;
    if (exception != nullptr)
        scripting::StringToUtf8(scripting::ExceptionGetMessage(exception), message);
    std::fprintf(stderr, "%s: %s (%s: %s)\n", kProgram, what,
                 exception != nullptr ? scripting::ClassGetName(exception->m_Class) : "none",
                 message.c_str());
    std::fflush(stderr);
    std::abort();
}

scripting::ClassRecord* AssetClass(size_t index)
{
    scripting::ClassRecord* const classes[kClassCount] = {
        Game::LevelData::ManagedClass(),    Game::LevelList::ManagedClass(),
        Game::WorldData::ManagedClass(),    Game::WorldPalette::ManagedClass(),
        Game::ColorPalette::ManagedClass(), Game::BlockList::ManagedClass(),
    };
    return classes[index % kClassCount];
}

// Every class's current tree (root "Base" typed "MonoBehaviour"), built once.
TypeTree* g_Trees[kClassCount] = {};
int32_t g_LoaderId = 0; // the loader's native behaviour
scripting::MethodRecord* g_Load = nullptr;

// A new scriptable object of the class, as CreateInstance makes it; its native behaviour.
MonoBehaviour* NewAsset(scripting::ClassRecord* klass)
{
    scripting::Object* asset =
        RazezAraruz::ScriptableObject::CreateInstance(RazezAraruz::Component::SystemTypeOf(klass));
    return asset != nullptr ? dynamic_cast<MonoBehaviour*>(NativePtrFromManagedObject(asset)) : nullptr;
}

void BuildTrees()
{
    for (size_t i = 0; i < kClassCount; ++i)
    {
        MonoBehaviour* asset = NewAsset(AssetClass(i));
        if (asset == nullptr)
            Fail("an asset class could not be instantiated");
        g_Trees[i] = new TypeTree(kMemTypeTree);
        BuildObjectTypeTree(*asset, *g_Trees[i], kNoTransferInstructionFlags);
        DestroyObjectImmediately(asset);
    }
}

// A loader as the level pack's scene holds it: one prefab per block type, the abyss first and the
// border, and a ball prefab.
void SetUpLoader()
{
    scripting::ClassRecord* const types[] = {
        Game::AbyssBlock::ManagedClass(),      Game::StartBlock::ManagedClass(),
        Game::FloorBlock::ManagedClass(),      Game::GoalBlock::ManagedClass(),
        Game::HoleBlock::ManagedClass(),       Game::WaterBlock::ManagedClass(),
        Game::QuicksandBlock::ManagedClass(),  Game::IceBlock::ManagedClass(),
        Game::ThinIceBlock::ManagedClass(),    Game::BoostBlock::ManagedClass(),
        Game::ArrowBlock::ManagedClass(),      Game::CornerBlock::ManagedClass(),
        Game::LauncherBlock::ManagedClass(),   Game::StickyBlock::ManagedClass(),
        Game::TrampolineBlock::ManagedClass(), Game::PortalBlock::ManagedClass(),
    };
    GameObject* holder = levelfuzz::NewGameObject("Level", true);
    MonoBehaviour* behaviour =
        holder != nullptr ? levelfuzz::AddScript(*holder, Game::LevelLoader::ManagedClass()) : nullptr;
    auto* list = RazezAraruz::ScriptableObject::CreateInstance<Game::BlockList>();
    if (behaviour == nullptr || list == nullptr)
        Fail("no level loader or block list");
    auto* loader = static_cast<Game::LevelLoader*>(behaviour->GetInstance());
    if (list->m_Blocks == nullptr)
        list->m_Blocks = scripting::List<Game::BoardBlock*>::New();
    for (scripting::ClassRecord* type : types)
    {
        Game::BoardBlock* prefab = levelfuzz::NewBlockPrefab(type, scripting::ClassGetName(type));
        if (prefab == nullptr)
            Fail("a block prefab could not be made");
        list->m_Blocks->Add(prefab);
    }
    GameObject* ball = levelfuzz::NewGameObject("Ball", false);
    MonoBehaviour* ballBehaviour =
        ball != nullptr ? levelfuzz::AddScript(*ball, Game::Ball::ManagedClass()) : nullptr;
    if (ballBehaviour == nullptr)
        Fail("no ball prefab");
    loader->m_BlockList = list;
    loader->m_BorderBlock = list->get_Item(0);
    loader->m_BallPrefab = static_cast<Game::Ball*>(ballBehaviour->GetInstance());
    g_LoaderId = behaviour->GetInstanceID();
    g_Load = scripting::ClassGetMethodFromName(Game::LevelLoader::ManagedClass(), "Load", 2);
    if (g_Load == nullptr)
        Fail("the loader's Load is not registered");
}

Game::LevelLoader* Loader()
{
    auto* behaviour = static_cast<MonoBehaviour*>(InstanceIDMapFind(g_LoaderId));
    if (behaviour == nullptr)
        Fail("the level loader is gone");
    return static_cast<Game::LevelLoader*>(behaviour->GetInstance());
}

// ---- Seeds from the builder's files ----

bool ReadBytes(FILE* file, size_t start, size_t size, std::string& out)
{
    out.resize(size);
    return std::fseek(file, static_cast<long>(start), SEEK_SET) == 0 &&
           std::fread(out.data(), 1, size, file) == size;
}

bool WriteSeed(const std::string& path, size_t classIndex, const std::string& bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const char selector = static_cast<char>(classIndex);
    const bool ok = std::fwrite(&selector, 1, 1, file) == 1 &&
                    std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && ok;
}

// One seed per object of resources.assets whose stored tree is an asset class's current tree.
bool WriteSeeds(const char* folder, const char* dataFolder)
{
    const std::string path = std::string(dataFolder) + "/resources.assets";
    SerializedFileReader* reader = CreateSerializedFileReader(kMemSerialization);
    ResourceImageGroup images;
    if (SerializedFileInitializeRead(*reader, path.c_str(), images, 4096, 0) != kSerializedFileOK)
    {
        std::fprintf(stderr, "%s: '%s' could not be read\n", kProgram, path.c_str());
        SerializedFileRelease(reader);
        return false;
    }
    FILE* file = std::fopen(path.c_str(), "rb");
    bool ok = file != nullptr;
    size_t written = 0;
    for (const ObjectTableEntry& entry : reader->GetObjects())
    {
        const StoredTypeEntry& type = reader->GetStoredTypes()[entry.typeIndex];
        for (size_t i = 0; ok && type.tree != nullptr && i < kClassCount; ++i)
        {
            if (!CompareTypeTrees(TypeTreeRoot(*type.tree), TypeTreeRoot(*g_Trees[i])))
                continue;
            std::string bytes;
            ok = ReadBytes(file, entry.start, entry.byteSize, bytes) &&
                 WriteSeed(std::string(folder) + "/" + scripting::ClassGetName(AssetClass(i)) + "-" +
                               std::to_string(entry.pathID),
                           i, bytes);
            written += ok ? 1 : 0;
        }
    }
    if (file != nullptr)
        std::fclose(file);
    SerializedFileRelease(reader);
    std::fprintf(stderr, "%s: %zu seeds written\n", kProgram, written);
    return ok && written > 0;
}

// ---- The checks ----

bool IsClass(scripting::Exception* exception, scripting::ClassRecord* klass)
{
    return exception != nullptr && exception->m_Class == klass;
}

void LoadLevel(Game::LevelData* level)
{
    Game::LevelLoader* loader = Loader();
    bool restart = false;
    void* arguments[2] = {level, &restart};
    scripting::Exception* exception = nullptr;
    scripting::Object* result = scripting::RuntimeInvoke(g_Load, loader, arguments, 2, &exception);
    const bool loaded =
        exception == nullptr && result != nullptr && *static_cast<bool*>(scripting::ObjectUnbox(result));
    if (exception != nullptr && !IsClass(exception, scripting::FormatException::ManagedClass()) &&
        !IsClass(exception, scripting::OverflowException::ManagedClass()) &&
        !IsClass(exception, scripting::ArgumentException::ManagedClass()))
        FailWith("an undocumented exception escaped the level load", exception);
    if (loaded != (loader->get_Board() != nullptr))
        Fail(loaded ? "a loaded level has no board" : "a refused level left a board");
    loader->Unload(false, true);
}

// The queries the game makes of each asset; any raise is a finding.
void Use(scripting::Object* asset, size_t classIndex)
{
    switch (classIndex)
    {
        case 0:
            LoadLevel(static_cast<Game::LevelData*>(asset));
            static_cast<Game::LevelData*>(asset)->GetDisplayName();
            break;
        case 1:
            static_cast<Game::LevelList*>(asset)->GetAllLevels();
            static_cast<Game::LevelList*>(asset)->AllCompleted();
            break;
        case 2:
            static_cast<Game::WorldData*>(asset)->Find(scripting::StringNew("First"));
            break;
        case 3:
            for (int32_t surface = -1; surface < 8; ++surface)
                static_cast<Game::WorldPalette*>(asset)->GetPalette(surface);
            break;
        case 4:
            for (int32_t index = -1; index < 4; ++index)
                static_cast<Game::ColorPalette*>(asset)->GetColor(index);
            break;
        default:
            static_cast<Game::BlockList*>(asset)->GetNames();
            break;
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    levelfuzz::StartGameEngine(kProgram);
    BuildTrees();
    SetUpLoader();
    const char* seedFolder = std::getenv("LEVELASSET_SEED_DIR");
    const char* dataFolder = std::getenv("LEVELASSET_SEED_DATA");
    if (seedFolder != nullptr && dataFolder != nullptr)
        std::exit(WriteSeeds(seedFolder, dataFolder) ? 0 : 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static size_t runs = 0;
    if (size == 0)
        return 0;
    const size_t classIndex = data[0] % kClassCount;
    MonoBehaviour* asset = NewAsset(AssetClass(classIndex));
    if (asset == nullptr)
        Fail("an asset could not be made");
    dynamic_array<uint8_t> stored(kMemTempAlloc);
    stored.assign(data + 1, data + size);
    MemoryCacheReader backend(stored);
    TypeTreeReader reader;
    reader.Init(TypeTreeRoot(*g_Trees[classIndex]), &backend, 0, static_cast<int64_t>(stored.size()),
                kNoTransferInstructionFlags, kMemTempAlloc);
    TypeTreeReaderTransferObject(reader, *asset);
    // The read may leave the behaviour without its script (a damaged script reference): then there is
    // no asset to use, as the loader would find none.
    scripting::Object* instance = asset->GetInstance();
    if (instance != nullptr && scripting::ObjectGetClass(instance) == AssetClass(classIndex))
        Use(instance, classIndex);
    DestroyObjectImmediately(asset);
    if (++runs % 64 == 0)
        scripting::CollectGarbage();
    return 0;
}
