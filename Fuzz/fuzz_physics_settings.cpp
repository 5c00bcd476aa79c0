// Feeds arbitrary stored bytes to the physics settings' readers: the physics manager (its current
// form and the version-1 and version-3 forms) and the physic material, each by the streamed or the
// type-checked read (FuzzObjectRead.h's mode byte; bits 2-3 pick the form). A manager read is then
// awakened in the manager slot and the scene takes one step; a material is awakened and its kit
// material released. Whatever was read, the layer matrix has 32 rows and the counts stay in 1..255.
//
// Seeds (PHYSICS_SETTINGS_SEED_DIR): default and edited managers and materials written by their own
// stored form, in every mode.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "Fuzz/FuzzEntry.h"
#include "Fuzz/FuzzObjectRead.h"
#include "Modules/Physics/Public/PhysicMaterial.h"
#include "Modules/Physics/Public/PhysicsManager.h"
#include "Modules/Physics/Public/PhysicsModule.h"
#include "PhysicsKit/KitMaterial.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Serialize/RenamedFieldRegistry.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
// Reads one physics manager or physic material from each input, then puts the result to use
// against a physics scene that is created once and shared by all inputs. SetUp registers the
// types, starts the physics kit and builds four type trees, which later reads take from globals.
// Bits 2-3 of the first byte choose the tree, together with the function that makes the object and
// the one that uses it. The constants here are those bits already in place, which leaves the low
// two bits free for the read mode.
constexpr uint8_t kManagerKind = 0 << 2;
constexpr uint8_t kManagerVersion1Kind = 1 << 2;
constexpr uint8_t kManagerVersion3Kind = 2 << 2;
constexpr uint8_t kMaterialKind = 3 << 2;

TypeTree* g_ManagerTree = nullptr;
TypeTree* g_ManagerVersion1Tree = nullptr;
TypeTree* g_ManagerVersion3Tree = nullptr;
TypeTree* g_MaterialTree = nullptr;

// Reset gives the object its defaults before anything is read into it, so fields the stored data
// does not supply still hold usable values. It needs the type registry, so SetUp must have got
// past its registrations.
PhysicsManager* NewManager()
{
    auto* manager = static_cast<PhysicsManager*>(ProduceObjectFromType(
        nullptr, PhysicsManager::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
    manager->Reset();
    return manager;
}

PhysicMaterial* NewMaterial()
{
    auto* material = static_cast<PhysicMaterial*>(ProduceObjectFromType(
        nullptr, PhysicMaterial::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
    material->Reset();
    return material;
}

void UseManager(PhysicsManager& manager)
{
    // These checks come before the manager is awakened, so they test what reading alone left
    // behind.
    FuzzRequire(manager.m_LayerCollisionMatrix.size() == 32);
    FuzzRequire(manager.m_DefaultSolverIterations >= 1 && manager.m_DefaultSolverIterations <= 255);
    FuzzRequire(manager.m_DefaultSolverVelocityIterations >= 1 &&
                manager.m_DefaultSolverVelocityIterations <= 255);
    // The comparison rejects zero, negatives and NaN; isfinite is needed for infinity, which is
    // also greater than zero.
    FuzzRequire(manager.GetDefaultContactOffset() > 0.0f && std::isfinite(manager.GetDefaultContactOffset()));
    SetManagerInContext(kManagerPhysicsManager, &manager);
    manager.AwakeFromLoad(kAwakeFromCode);
    PhysicsKit::KitScene* scene = GetPhysicsScene();
    CompletionTask& completion = GetPhysicsCompletionTask();
    completion.Init(*scene);
    // The completion task is tied to the scene before the step of 0.02 seconds begins. If simulate
    // refuses, there is nothing to wait for or fetch. Otherwise the reference held here is dropped
    // first, then the wait, then the results.
    if (scene->simulate(1.0f / 50.0f, &completion))
    {
        completion.removeReference();
        completion.WaitForCompletion();
        scene->fetchResults(true);
    }
    // The scene lives on after this manager, so the default material is emptied and applied again
    // before the context is cleared. Clearing matters because the context was given the address of
    // an object that lasts for one input.
    manager.m_DefaultMaterial = PPtr<PhysicMaterial>();
    manager.ApplyDefaultMaterial();
    ClearManagerContext();
}

void UseMaterial(PhysicMaterial& material)
{
    material.AwakeFromLoad(kAwakeFromCode);
    // The restitution is checked after awakening, so an out-of-range stored bounciness must have
    // been limited by then. A material without a kit object skips the check.
    if (PhysicsKit::KitMaterial* kit = material.GetKitMaterial())
        FuzzRequire(kit->getRestitution() >= 0.0f && kit->getRestitution() <= 1.0f);
    material.ReleaseKitMaterial();
}

// Serializes the object once and stores the same bytes under both read modes. For a material the
// leading bytes are 12 and 13. The index is taken by reference, so numbering runs on across calls
// and no seed replaces another.
void WriteObjectSeeds(const char* folder, int& index, Object& object, uint8_t kind)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    if (!WriteObjectToMemory(object, bytes, 0))
        std::exit(1);
    for (uint8_t reader : {uint8_t(0), uint8_t(1)})
        FuzzWriteSeed(folder, index++, uint8_t(kind | reader), bytes);
}

void WriteSeeds(const char* folder)
{
    int index = 0;
    PhysicsManager* manager = NewManager();
    // The older kinds get the bytes of the current form too; just the leading byte differs, and it
    // makes the reader apply another tree to them.
    for (uint8_t kind : {kManagerKind, kManagerVersion1Kind, kManagerVersion3Kind})
        WriteObjectSeeds(folder, index, *manager, kind);
    manager->m_Gravity = Vector3f(0, -20, 0);
    manager->m_DefaultSolverIterations = 40;
    // Clears bits 0 to 3 of row 3 and leaves the other 28 set, so the stored matrix differs from
    // one that is all ones.
    manager->m_LayerCollisionMatrix[3] = 0xFFFFFFF0u;
    manager->m_BroadphaseType = 1;
    WriteObjectSeeds(folder, index, *manager, kManagerKind);
    DeleteObjectInternal(manager);
    PhysicMaterial* material = NewMaterial();
    WriteObjectSeeds(folder, index, *material, kMaterialKind);
    material->SetBounciness(0.5f);
    material->SetFrictionCombine(3);
    WriteObjectSeeds(folder, index, *material, kMaterialKind);
    material->ReleaseKitMaterial();
    DeleteObjectInternal(material);
}

// The order matters: base classes are registered before the classes built on them, runtime types
// are initialized once all are registered, and message handlers follow. Objects can be produced
// only after that, so the trees and seeds come last.
void SetUp()
{
    CreateObjectTablesAndTypeRegistry();
    InitializeRuntimeStatics();
    EditorExtension::RegisterClass("Core");
    GameObject::RegisterGameObjectClass("Core");
    Component::RegisterClass("Core");
    NamedObject::RegisterClass("Core");
    RegisterGameManagerClasses();
    PhysicsManager::RegisterPhysicsManagerClass("Physics");
    PhysicMaterial::RegisterPhysicMaterialClass("Physics");
    InitializeAllRuntimeTypes();
    InitializeMessageHandler(GetMessageHandler(), Object::GetClassRuntimeType());
    ResolveMessageHandlers(GetMessageHandler());
    PhysicsManager::RegisterRenamedFields();
    // Lets data stored under the older spelling of the field be read into the current one.
    RegisterRenamedField("PhysicMaterial", "bouncyness", "bounciness");
    if (!StartPhysicsKit() ||
        CreatePhysicsScene(false, true, 0, 0, AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)), 1) == nullptr)
        std::abort();
    g_ManagerTree = FuzzTypeTreeOf(NewManager());
    g_ManagerVersion1Tree = FuzzTypeTreeOf(NewManager());
    // Each tree is generated separately, so changing the root node's version here leaves the
    // current tree alone. The node layout stays that of the current form; only the version number
    // tells the reader to treat the data as old.
    g_ManagerVersion1Tree->m_Nodes[0].m_Version = 1;
    g_ManagerVersion3Tree = FuzzTypeTreeOf(NewManager());
    g_ManagerVersion3Tree->m_Nodes[0].m_Version = 3;
    PhysicMaterial* prototype = NewMaterial();
    g_MaterialTree = FuzzTypeTreeOf(prototype);
    FuzzWriteSeedsIfAsked("PHYSICS_SETTINGS_SEED_DIR", WriteSeeds);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetUp();
    // Installed after SetUp, so messages logged during set-up do not go through this hook.
    SetConsoleHook(&FuzzQuietConsole);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The first byte is read below to choose the form, so an empty input has to leave here.
    if (size == 0)
        return 0;
    // The mask can yield just 0, 4, 8 or 12. The first three are the manager forms, so default
    // means the material: a first byte of 0x0D gives 12, with its low bit left for the read mode.
    switch (data[0] & 0x0C)
    {
        case kManagerKind:
            FuzzReadUseDelete(data, size, *g_ManagerTree, NewManager, UseManager);
            break;
        case kManagerVersion1Kind:
            FuzzReadUseDelete(data, size, *g_ManagerVersion1Tree, NewManager, UseManager);
            break;
        case kManagerVersion3Kind:
            FuzzReadUseDelete(data, size, *g_ManagerVersion3Tree, NewManager, UseManager);
            break;
        default:
            FuzzReadUseDelete(data, size, *g_MaterialTree, NewMaterial, UseMaterial);
            break;
    }
    return 0;
}
