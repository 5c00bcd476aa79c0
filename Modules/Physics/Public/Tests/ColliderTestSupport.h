/*
 * Builds a working physics world around each test and takes it apart again in dependency order.
 * SetUp lets the base fixture run first, then makes the scene and a reset manager. A test calls
 * MakeObject and hands the transform to AddCollider or AddBody, which reset, attach and awaken a
 * component. The objects gather in m_Produced, the list TearDown walks to clean up and delete
 * them, so an object made by other means has to be added there by the test.
 */
#pragma once
// The collider tests' fixture: the physics module fixture with transforms, the game managers, the
// physics manager (in the manager context) and the collider classes, a default kit scene, and game
// objects made with a transform at a position and scale.

#include "Modules/Physics/Public/BoxCollider.h"
#include "Modules/Physics/Public/CapsuleCollider.h"
#include "Modules/Physics/Public/Collider.h"
#include "Modules/Physics/Public/PhysicMaterial.h"
#include "Modules/Physics/Public/PhysicsManager.h"
#include "Modules/Physics/Public/Rigidbody.h"
#include "Modules/Physics/Public/SphereCollider.h"
#include "Modules/Physics/Public/Tests/PhysicsTestSupport.h"
#include "PhysicsKit/KitActor.h"
#include "PhysicsKit/KitShape.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Transform/Transform.h"

class ColliderTest : public PhysicsModuleTest
{
protected:
    // ASSERT_TRUE returns from this method at the first failure, so the registrations after a
    // failed one are skipped. Collider goes ahead of the kinds derived from it, and the extra
    // classes come last, when Collider is in place for them to derive from.
    void RegisterTestClasses() override
    {
        ASSERT_TRUE(Transform::RegisterClass("Core"));
        ASSERT_TRUE(RegisterGameManagerClasses());
        ASSERT_TRUE(PhysicsManager::RegisterPhysicsManagerClass("Physics"));
        ASSERT_TRUE(PhysicMaterial::RegisterPhysicMaterialClass("Physics"));
        ASSERT_TRUE(Rigidbody::RegisterRigidbodyClass("Physics"));
        ASSERT_TRUE(Collider::RegisterColliderClass("Physics"));
        ASSERT_TRUE(SphereCollider::RegisterSphereColliderClass("Physics"));
        ASSERT_TRUE(CapsuleCollider::RegisterCapsuleColliderClass("Physics"));
        ASSERT_TRUE(BoxCollider::RegisterBoxColliderClass("Physics"));
        RegisterExtraColliderClasses();
    }

    // Test classes of a fixture (stored older forms).
    virtual void RegisterExtraColliderClasses() {}

    void RegisterTestMessages(MessageHandler& messages) override
    {
        RegisterColliderMessageCallbacks(messages);
        Rigidbody::RegisterMessageCallbacks(messages);
    }

    void SetUp() override
    {
        PhysicsModuleTest::SetUp();
        CreatePhysicsScene(false, true, 0, 0, AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)), 1);
        manager = Make<PhysicsManager>();
        manager->Reset();
        SetManagerInContext(kManagerPhysicsManager, manager);
    }

    // Shapes go before the materials and the scene they use, and components before the game
    // objects that hold them. The component loops run from the back, so erasing entry i shifts
    // only entries already visited.
    void TearDown() override
    {
        // Components first (their shapes and actors), then the rest.
        for (size_t i = m_Produced.size(); i-- > 0;)
            if (auto* collider = dynamic_cast<Collider*>(m_Produced[i]))
            {
                collider->MainThreadCleanup();
                DeleteObjectInternal(collider);
                m_Produced.erase(m_Produced.begin() + ptrdiff_t(i));
            }
        for (size_t i = m_Produced.size(); i-- > 0;)
            if (auto* body = dynamic_cast<Rigidbody*>(m_Produced[i]))
            {
                body->MainThreadCleanup();
                DeleteObjectInternal(body);
                m_Produced.erase(m_Produced.begin() + ptrdiff_t(i));
            }
        ClearManagerContext();
        for (Object* object : m_Produced)
            if (auto* material = dynamic_cast<PhysicMaterial*>(object))
                material->ReleaseKitMaterial();
        ReleasePhysicsScene();
        for (size_t i = m_Produced.size(); i-- > 0;)
            DeleteObjectInternal(m_Produced[i]);
        // The pointers are deleted by now and the base TearDown is still to run, so none may stay
        // in the list.
        m_Produced.clear();
        // The active-object lists activation made.
        GameObject::CleanupClass();
        PhysicsModuleTest::TearDown();
    }

    // An active game object with a transform.
    Transform* MakeObject(const char* name, const Vector3f& position = Vector3f(0, 0, 0),
                          const Vector3f& scale = Vector3f(1, 1, 1), bool active = true)
    {
        GameObject* go = Make<GameObject>();
        go->SetName(name);
        Transform* transform = Make<Transform>();
        // EXPECT and not ASSERT, because the ASSERT macros return without a value and this
        // function has to return a pointer.
        EXPECT_TRUE(GameObjectAddComponentInternal(*go, transform));
        transform->SetPosition(position);
        transform->SetLocalScale(scale);
        if (active)
            GameObjectSetActive(*go, true);
        return transform;
    }

    // A collider added to the object and awoken.
    template <class T>
    T* AddCollider(Transform& transform)
    {
        T* collider = Make<T>();
        collider->Reset();
        EXPECT_TRUE(GameObjectAddComponentInternal(transform.GetGameObject(), collider));
        // Awoken last, because the shape is placed and sized from the object's transform. On an
        // active object this call gives the collider its shape; on an inactive one GetShape stays
        // null.
        collider->AwakeFromLoad(kAwakeFromCode);
        return collider;
    }

    // A rigid body added to the object and awoken.
    Rigidbody* AddBody(Transform& transform)
    {
        auto* body = Make<Rigidbody>();
        body->Reset();
        EXPECT_TRUE(GameObjectAddComponentInternal(transform.GetGameObject(), body));
        body->AwakeFromLoad(kAwakeFromCode);
        return body;
    }

    PhysicsKit::KitMaterial* KitDefault() const
    {
        PhysicsKit::KitMaterial* first = nullptr;
        // Asks for at most one material, starting at index 0. If the SDK lists none, the pointer
        // keeps its null.
        GetPhysicsSDK()->getMaterials(&first, 1, 0);
        return first;
    }

    // Lets a test take the manager out of the context and put the same one back.
    PhysicsManager* manager = nullptr;
};
