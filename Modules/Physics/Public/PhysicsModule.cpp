#include "Modules/Physics/Public/PhysicsModule.h"

#include "PhysicsKit/KitMaterial.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Logging/LogTypes.h"

namespace
{
NovodexAllocator s_Allocator;
ErrorStream s_ErrorStream;
PhysxJobDispatcher s_JobDispatcher;
CompletionTask s_CompletionTask;

PhysicsKit::KitFoundation* s_Foundation = nullptr;
PhysicsKit::KitPhysics* s_Physics = nullptr;
PhysicsKit::KitCooking* s_Cooking = nullptr;
PhysicsKit::KitScene* s_Scene = nullptr;

// Every code except debug warnings (0x2) and performance warnings (0x80).
constexpr uint32_t kKitErrorLevel = 0xFFFFFF7Du;

void LogStartUpError(const char* text)
{
    LogEntry entry;
    entry.message = text;
    entry.mode = kPhysicsStartUpErrorMode;
    entry.file = __FILE__;
    entry.line = __LINE__;
    DispatchLogEntry(entry);
}
} // namespace

NovodexAllocator& GetPhysicsAllocator()
{
    return s_Allocator;
}

ErrorStream& GetPhysicsErrorStream()
{
    return s_ErrorStream;
}

PhysxJobDispatcher& GetPhysicsJobDispatcher()
{
    return s_JobDispatcher;
}

CompletionTask& GetPhysicsCompletionTask()
{
    return s_CompletionTask;
}

PhysicsKit::KitFoundation* GetPhysicsFoundation()
{
    return s_Foundation;
}

PhysicsKit::KitPhysics* GetPhysicsSDK()
{
    return s_Physics;
}

PhysicsKit::KitCooking* GetPhysicsCooking()
{
    return s_Cooking;
}

PhysicsKit::KitScene* GetPhysicsScene()
{
    return s_Scene;
}

void SetPhysicsScene(PhysicsKit::KitScene* scene)
{
    s_Scene = scene;
}

PhysicsKit::KitCookingParams GetModuleCookingParams()
{
    PhysicsKit::KitCookingParams params;
    params.targetPlatform = 3;
    params.scale = PhysicsKit::KitTolerancesScale{1.0f, 1000.0f, 10.0f};
    params.skinWidth = 0.025f * params.scale.length;
    params.areaTestEpsilon = 0.06f * params.scale.length * params.scale.length;
    params.suppressTriangleMeshRemapTable = true;
    params.buildTriangleAdjacencies = false;
    params.meshPreprocessParams = 0;
    params.meshCookingHint = PhysicsKit::KitMeshCookingHint::kSimulationPerformance;
    params.meshSizePerformanceTradeOff = 0.55f;
    return params;
}

bool StartPhysicsKit()
{
    using namespace PhysicsKit;
    if (s_Physics != nullptr)
        return true;
    s_Foundation = CreateKitFoundation(kKitVersion, s_Allocator, s_ErrorStream);
    if (s_Foundation == nullptr)
    {
        LogStartUpError("Couldn't load physics");
        return false;
    }
    s_Foundation->setErrorLevel(kKitErrorLevel);
    s_Physics = CreateKitPhysics(kKitVersion, *s_Foundation, KitTolerancesScale{1.0f, 1000.0f, 10.0f}, false);
    if (s_Physics == nullptr)
    {
        LogStartUpError("Couldn't load physics");
        StopPhysicsKit();
        return false;
    }
    KitRegisterOptionalModules(*s_Physics);
    if (!KitInitExtensions(*s_Physics))
    {
        LogStartUpError("PxInitExtensions failed!");
        StopPhysicsKit();
        return false;
    }
    s_Cooking = CreateKitCooking(kKitVersion, *s_Foundation, GetModuleCookingParams());
    return true;
}

void StopPhysicsKit()
{
    using namespace PhysicsKit;
    if (s_Cooking != nullptr)
    {
        s_Cooking->release();
        s_Cooking = nullptr;
    }
    if (KitExtensionsStarted())
        KitCloseExtensions();
    if (s_Physics != nullptr)
    {
        // The first material (the default one) and any left by materials that never released theirs.
        KitMaterial* material = nullptr;
        while (s_Physics->getMaterials(&material, 1, 0) == 1)
            material->release();
        s_Physics->release();
        s_Physics = GetKitPhysics();
    }
    if (s_Foundation != nullptr && s_Physics == nullptr)
    {
        s_Foundation->release();
        s_Foundation = GetKitFoundation();
    }
}
