#pragma once
// A fixture with the object tables, the classes a particle system needs and a manager whose
// generator starts from 0; systems are made on active game objects with a transform each.

#include <gtest/gtest.h>

#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/ParticleSystem/ParticleModuleSet.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemManager.h"
#include "Runtime/ParticleSystem/ParticleSystemParameters.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"
#include "Runtime/Transform/Transform.h"

class ParticleSystemTestWorld : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
        ASSERT_TRUE(EditorExtension::RegisterClass("Core"));
        ASSERT_TRUE(GameObject::RegisterGameObjectClass("Core"));
        ASSERT_TRUE(Component::RegisterClass("Core"));
        ASSERT_TRUE(Transform::RegisterClass("Core"));
        ASSERT_TRUE(RegisterParticleSystemClass());
        ASSERT_TRUE(RegisterMoreClasses());
        InitializeAllRuntimeTypes();
        CallRuntimeTypeInitializers();
        ASSERT_NE(GetParticleSystemManagerPtr(), nullptr);
        ParticleSystemManagerCreate([]() -> uint32_t { return 0; });
    }
    void TearDown() override
    {
        SyncAllSystems();
        ParticleSystemManagerDestroy();
        for (size_t i = created.size(); i-- > 0;)
            if (Object* object = ObjectFromInstanceID(created[i]))
                DeleteObjectInternal(object);
        CallRuntimeTypeCleanups();
        DestroyObjectTablesAndTypeRegistry();
    }

    // A fixture's own classes, registered before the types are initialised.
    virtual bool RegisterMoreClasses() { return true; }

    template <class T>
    T* Make()
    {
        Object* object =
            ProduceObjectFromType(nullptr, T::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault);
        created.push_back(object->GetInstanceID());
        return static_cast<T*>(object);
    }

    // An active game object with a transform; its game object through the transform.
    Transform* MakeTransform()
    {
        GameObject* go = Make<GameObject>();
        go->Reset();
        Transform* transform = Make<Transform>();
        EXPECT_TRUE(GameObjectAddComponentInternal(*go, transform));
        GameObjectSetActive(*go, true);
        return transform;
    }

    // A stopped system with its defaults and a fixed seed, on an active game object.
    ParticleSystem* MakeSystem(Transform** transformOut = nullptr)
    {
        Transform* transform = MakeTransform();
        ParticleSystem* system = Make<ParticleSystem>();
        EXPECT_TRUE(GameObjectAddComponentInternal(*transform->GetGameObjectPtr(), system));
        system->Reset();
        system->SetRandomSeed(1);
        // Whatever the awakening did, the system starts stopped and empty.
        system->Stop(kParticleStopEmittingAndClear);
        if (transformOut != nullptr)
            *transformOut = transform;
        return system;
    }

    std::vector<int32_t> created;
};

inline ParticleFrameTime ParticleTestFrameTime(float dt, float maximumStep = 0.03f)
{
    ParticleFrameTime time;
    time.deltaTime = dt;
    time.unscaledDeltaTime = dt;
    time.maximumParticleDeltaTime = maximumStep;
    return time;
}
