/*
 * Builds a small working engine around each 2D physics test and takes it down again. SetUp
 * registers classes, initialises their types, resolves message callbacks and then puts a settings
 * object in place, in that order because each stage uses the one before. Tests create everything
 * through Make, directly or by way of MakeObject, Add and AddBox, and the shared list it fills is
 * what TearDown deletes from. The solver's settings are global to the process, so they are saved
 * at the start and put back at the end.
 */
#pragma once
// The 2D physics tests' fixture: object tables with transforms, behaviours, the game managers and
// the 2D classes, whose class initialisation creates the 2D manager and its world; the settings in
// the manager table; game objects made with a transform at a position, rotation and scale; and the
// stored-form round trip through a type tree.

#include <gtest/gtest.h>

#include <vector>

#include "Modules/Physics2D/BoxCollider2D.h"
#include "Modules/Physics2D/Collider2D.h"
#include "Modules/Physics2D/CompositeCollider2D.h"
#include "Modules/Physics2D/Physics2DSettings.h"
#include "Modules/Physics2D/PhysicsManager2D.h"
#include "Modules/Physics2D/PhysicsMaterial2D.h"
#include "Modules/Physics2D/PolygonCollider2D.h"
#include "Modules/Physics2D/Rigidbody2D.h"
#include "Modules/Physics2D/Solver/SolverSettings.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Serialize/TypeTreeReader.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/RuntimeStatic.h"

class Physics2DTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Copied before anything can push new values, so TearDown can restore what the next test
        // expects to find.
        m_SavedSolverSettings = Solver2D::GetSolverSettings();
        // Creates the tables that the class registrations below write to, so it has to precede
        // them.
        ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
        InitializeRuntimeStatics();
        ASSERT_TRUE(EditorExtension::RegisterClass("Core"));
        ASSERT_TRUE(GameObject::RegisterGameObjectClass("Core"));
        ASSERT_TRUE(Component::RegisterClass("Core"));
        ASSERT_TRUE(NamedObject::RegisterClass("Core"));
        ASSERT_TRUE(Transform::RegisterClass("Core"));
        ASSERT_TRUE(Behaviour::RegisterBehaviourClass("Core"));
        ASSERT_TRUE(RegisterGameManagerClasses());
        ASSERT_TRUE(PhysicsMaterial2D::RegisterPhysicsMaterial2DClass());
        ASSERT_TRUE(Rigidbody2D::RegisterRigidbody2DClass());
        ASSERT_TRUE(Collider2D::RegisterCollider2DClass());
        ASSERT_TRUE(BoxCollider2D::RegisterBoxCollider2DClass());
        ASSERT_TRUE(PolygonCollider2D::RegisterPolygonCollider2DClass());
        ASSERT_TRUE(CompositeCollider2D::RegisterCompositeCollider2DClass());
        ASSERT_TRUE(Physics2DSettings::RegisterPhysics2DSettingsClass());
        // Derived fixtures add their own classes here, while registration is still open.
        RegisterTestClasses();
        // Runs once the engine's and the test's classes are all registered. The initialisers that
        // follow create the 2D manager, which is checked further down.
        InitializeAllRuntimeTypes();
        CallRuntimeTypeInitializers();
        MessageHandler& messages = GetMessageHandler();
        InitializeMessageHandler(messages, Object::GetClassRuntimeType());
        Rigidbody2D::RegisterMessageCallbacks(messages);
        Collider2D::RegisterMessageCallbacks(messages);
        BoxCollider2D::RegisterMessageCallbacks(messages);
        PolygonCollider2D::RegisterMessageCallbacks(messages);
        CompositeCollider2D::RegisterMessageCallbacks(messages);
        RegisterTestMessages(messages);
        // Follows the last registration, so the resolved handlers include the test's own
        // callbacks.
        ResolveMessageHandlers(messages);
        ASSERT_NE(GetPhysicsManager2DInstance(), nullptr);
        settings = Make<Physics2DSettings>();
        settings->Reset();
        // The settings go into the manager table before they awake, so code that looks them up
        // there during the awake finds this object.
        SetManagerInContext(kManagerPhysics2DSettings, settings);
        settings->AwakeFromLoad(kAwakeFromCode);
    }

    void TearDown() override
    {
        // Components first (their shapes and bodies), then the rest.
        for (int pass = 0; pass < 2; ++pass)
            for (size_t i = m_Produced.size(); i-- > 0;)
            {
                // The first pass takes the colliders and the second the rigidbodies, so no
                // collider is left holding shapes on a body that has gone.
                Object* object = m_Produced[i];
                const bool collider = dynamic_cast<Collider2D*>(object) != nullptr;
                const bool body = dynamic_cast<Rigidbody2D*>(object) != nullptr;
                if ((pass == 0 && collider) || (pass == 1 && body))
                {
                    object->MainThreadCleanup();
                    DeleteObjectInternal(object);
                    // Walking from the end keeps this valid: erasing entry i shifts only the
                    // entries above it, which have been visited.
                    m_Produced.erase(m_Produced.begin() + ptrdiff_t(i));
                }
            }
        // Empties the table before the settings object is deleted below, so it is not left
        // pointing at freed memory.
        ClearManagerContext();
        for (size_t i = m_Produced.size(); i-- > 0;)
            DeleteObjectInternal(m_Produced[i]);
        m_Produced.clear();
        GameObject::CleanupClass();
        CallRuntimeTypeCleanups();
        // The type cleanup just before must have destroyed the manager that the type initialisers
        // created.
        EXPECT_EQ(GetPhysicsManager2DInstance(), nullptr);
        CleanupMessageHandler(GetMessageHandler());
        ReleaseRuntimeStatics();
        DestroyObjectTablesAndTypeRegistry();
        Solver2D::GetSolverSettings() = m_SavedSolverSettings;
    }

    // Called in the middle of SetUp, so an override must not make objects yet.
    virtual void RegisterTestClasses() {}
    virtual void RegisterTestMessages(MessageHandler&) {}

    template <class T>
    T* Make()
    {
        auto* object = static_cast<T*>(ProduceObjectFromType(nullptr, T::GetClassRuntimeType(), 0,
                                                             kMemBaseObject, kCreateObjectDefault));
        // The list owns the object from here on. A test that destroys one itself has to take it
        // out of the list first, or TearDown would delete it twice.
        m_Produced.push_back(object);
        return object;
    }

    PhysicsManager2D& Manager() { return *GetPhysicsManager2DInstance(); }

    // An active game object with a transform (parented when a parent is given, keeping its world pose).
    Transform* MakeObject(const char* name, const Vector3f& position = Vector3f(0, 0, 0),
                          const Vector3f& scale = Vector3f(1, 1, 1), Transform* parent = nullptr,
                          bool active = true)
    {
        GameObject* go = Make<GameObject>();
        go->SetName(name);
        Transform* transform = Make<Transform>();
        EXPECT_TRUE(GameObjectAddComponentInternal(*go, transform));
        if (parent != nullptr)
        {
            EXPECT_TRUE(TransformSetParent(*transform, parent, TransformSetParentMode::kWorldPositionStays));
        }
        // Set after the parent, so the position is where the object ends up in the world whether
        // it has a parent or not. The scale, in contrast, is relative to the parent.
        transform->SetPosition(position);
        transform->SetLocalScale(scale);
        if (active)
            GameObjectSetActive(*go, true);
        return transform;
    }

    template <class T>
    T* Add(Transform& transform)
    {
        T* component = Make<T>();
        // Defaults first, then the attachment, then the awake, which can already rely on the game
        // object and its transform.
        component->Reset();
        EXPECT_TRUE(GameObjectAddComponentInternal(transform.GetGameObject(), component));
        component->AwakeFromLoad(kAwakeFromCode);
        return component;
    }

    BoxCollider2D* AddBox(Transform& transform, const Vector2f& size)
    {
        BoxCollider2D* box = Make<BoxCollider2D>();
        box->Reset();
        // Written directly between the reset, which would overwrite it, and the awake, so the
        // first shapes already have this size.
        box->m_Size = size;
        EXPECT_TRUE(GameObjectAddComponentInternal(transform.GetGameObject(), box));
        box->AwakeFromLoad(kAwakeFromCode);
        return box;
    }

    // Writes `from` with its own type tree (renamed to `storedName`) and reads it into `into`.
    void RoundTrip(Object& from, Object& into, const char* storedName)
    {
        TypeTree tree;
        BuildObjectTypeTree(from, tree, 0);
        // Renames the root alone; the fields keep the names that the writing class gave them,
        // which lets a test class pose as an older form.
        TypeTreeSetTypeName(tree, TypeTreeRoot(tree), storedName);
        dynamic_array<uint8_t> data;
        ASSERT_TRUE(WriteObjectToMemory(from, data, 0));
        MemoryCacheReader backend(data);
        TypeTreeReader reader;
        TypeTreeReaderInit(reader, TypeTreeRoot(tree), &backend, 0, int64_t(data.size()), 0, kMemBaseObject);
        TypeTreeReaderTransferObject(reader, into);
        // Covers errors in the stream; whether the values arrived is for the calling test to
        // check.
        EXPECT_FALSE(reader.IsFailed());
    }

    Physics2DSettings* settings = nullptr;
    std::vector<Object*> m_Produced;

private:
    Solver2D::b2SolverSettings m_SavedSolverSettings;
};
