#pragma once
// What particle-system benchmarks stand on: the object tables, the classes a system needs, the
// particle class started (its manager and property binding) with a manager whose generator starts
// from 0, objects made by type, and a stopped system on its own game object.

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemManager.h"
#include "Runtime/Transform/Transform.h"

// False when a class could not be registered (nothing is to be run then).
inline bool BenchParticleWorldCreate()
{
    if (!CreateObjectTablesAndTypeRegistry() || !EditorExtension::RegisterClass("Core") ||
        !GameObject::RegisterGameObjectClass("Core") || !Component::RegisterClass("Core") ||
        !Transform::RegisterClass("Core") || !RegisterParticleSystemClass())
        return false;
    InitializeAllRuntimeTypes();
    CallRuntimeTypeInitializers();
    ParticleSystemManagerCreate([]() -> uint32_t { return 0; });
    return true;
}

inline void BenchParticleWorldDestroy()
{
    CallRuntimeTypeCleanups();
    DestroyObjectTablesAndTypeRegistry();
}

template <class T>
T* BenchParticleMake()
{
    return static_cast<T*>(
        ProduceObjectFromType(nullptr, T::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
}

// A stopped system on an active game object with a transform, deleted with its objects at the end.
struct BenchParticleSystemOnObject
{
    BenchParticleSystemOnObject()
    {
        go = BenchParticleMake<GameObject>();
        go->Reset();
        transform = BenchParticleMake<Transform>();
        GameObjectAddComponentInternal(*go, transform);
        GameObjectSetActive(*go, true);
        system = BenchParticleMake<ParticleSystem>();
        GameObjectAddComponentInternal(*go, system);
        system->Stop(kParticleStopEmittingAndClear);
    }
    ~BenchParticleSystemOnObject()
    {
        SyncAllSystems();
        DeleteObjectInternal(system);
        DeleteObjectInternal(transform);
        DeleteObjectInternal(go);
    }
    BenchParticleSystemOnObject(const BenchParticleSystemOnObject&) = delete;
    BenchParticleSystemOnObject& operator=(const BenchParticleSystemOnObject&) = delete;

    GameObject* go = nullptr;
    Transform* transform = nullptr;
    ParticleSystem* system = nullptr;
};
