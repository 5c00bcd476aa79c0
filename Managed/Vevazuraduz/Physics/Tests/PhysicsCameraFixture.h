/*
 * Stands up the engine state that physics tests need and gives them short ways to build boxes in
 * either world. SetUp first runs the pipeline fixture, then registers a reset physics manager, 2-D
 * settings and tag manager in the context; the 2-D manager itself must already exist. The box
 * helpers share one that makes a positioned object, then add components by name. A native
 * component found with Get can be passed to Managed to reach its script side.
 */
#pragma once
// The shared fixture of the package's physics-world tests: the pipeline tests' scripted engine with
// the 3-D physics manager, the 2-D settings and the tag manager in the context, and boxes made
// through the engine's own components.

#include <gtest/gtest.h>

#include "Managed/Vevazuraduz/Pipeline/Tests/PipelineTestFixture.h"
#include "Modules/Physics/Public/BoxCollider.h"
#include "Modules/Physics/Public/PhysicsManager.h"
#include "Modules/Physics/Public/PhysicsModuleInterface.h"
#include "Modules/Physics2D/BoxCollider2D.h"
#include "Modules/Physics2D/Physics2DSettings.h"
#include "Modules/Physics2D/PhysicsManager2D.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Transform/Transform.h"

namespace enginetests
{
class PhysicsCameraTest : public PipelineTest
{
protected:
    void SetUp() override
    {
        PipelineTest::SetUp();
        // A fatal assertion in the base SetUp returns from that function alone, so without this
        // check the lines below would run on a half-built engine.
        if (HasFatalFailure())
            return;
        ASSERT_NE(GetIPhysics(), nullptr);
        physics = NewManagerObject<PhysicsManager>();
        ASSERT_NE(physics, nullptr);
        physics->Reset();
        SetManagerInContext(kManagerPhysicsManager, physics);
        ASSERT_NE(GetPhysicsManager2DInstance(), nullptr);
        settings2D = NewManagerObject<Physics2DSettings>();
        ASSERT_NE(settings2D, nullptr);
        settings2D->Reset();
        SetManagerInContext(kManagerPhysics2DSettings, settings2D);
        settings2D->AwakeFromLoad(kAwakeFromCode);
        // Tags are looked up by name.
        auto* tags = NewManagerObject<TagManager>();
        ASSERT_NE(tags, nullptr);
        tags->Reset();
        SetManagerInContext(kManagerTagManager, tags);
    }

    ::GameObject* NewAt(const char* name, const Vector3f& position)
    {
        ::GameObject* object = NewGameObject(name);
        static_cast<Transform*>(GameObjectGetTransform(*object))->SetPosition(position);
        return object;
    }
    ::GameObject* NewBox(const char* name, const Vector3f& position, const Vector3f& size, bool body)
    {
        ::GameObject* object = NewAt(name, position);
        core::string error;
        auto* box = static_cast<BoxCollider*>(AddComponentByName(*object, "BoxCollider", &error));
        // An ASSERT holds a bare return and compiles only in void functions, so a missing collider
        // is recorded here and the object still comes back without one.
        EXPECT_NE(box, nullptr) << error.c_str();
        if (box != nullptr)
            box->SetSize(size);
        if (body)
        {
            EXPECT_NE(AddComponentByName(*object, "Rigidbody", &error), nullptr) << error.c_str();
        }
        return object;
    }
    ::GameObject* NewBox2D(const char* name, const Vector3f& position, const Vector2f& size, bool body)
    {
        ::GameObject* object = NewAt(name, position);
        core::string error;
        auto* box = static_cast<BoxCollider2D*>(AddComponentByName(*object, "BoxCollider2D", &error));
        EXPECT_NE(box, nullptr) << error.c_str();
        if (box != nullptr)
            box->SetSize(size);
        if (body)
        {
            EXPECT_NE(AddComponentByName(*object, "Rigidbody2D", &error), nullptr) << error.c_str();
        }
        return object;
    }
    template <class T>
    static T* Get(const ::GameObject& object)
    {
        // The query uses T's own runtime type, which is what makes the unchecked downcast valid.
        return static_cast<T*>(GameObjectQueryComponent(object, T::GetClassRuntimeType()));
    }
    template <class T>
    static T* Managed(::Object* object)
    {
        // Nothing checks the cast at run time: the caller must name the wrapper type that matches
        // the native object.
        return static_cast<T*>(ManagedObjectForNative(object));
    }

    // Null until SetUp has run; tests step the 3-D world through it.
    PhysicsManager* physics = nullptr;
    Physics2DSettings* settings2D = nullptr;
};
} // namespace enginetests
