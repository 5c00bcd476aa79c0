// The authoring declarations: the four field attributes keep their arguments, and the primitive mesh
// cache makes each primitive once, answers a mesh collider with its own mesh without the cache, and
// refuses colliders it has no shape for.

#include <gtest/gtest.h>

#include <string>

#include "Managed/PostProcessing/Utilities/FieldAttributes.h"
#include "Managed/PostProcessing/Utilities/Tests/PostProcessingTestSupport.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Modules/Physics/Public/PhysicsManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Runtime.h"
#include "ScriptingRuntime/StaticFields.h"

namespace posttests
{
namespace
{
using Vantorel::Post::PrimitiveMeshCache;

// The colliders' wrappers are the physics modules' classes.
[[maybe_unused]] const bool g_PhysicsModuleLoaded =
    enginetests::AddTestAssembly(RazezAraruz::kPhysicsModuleFileName);
[[maybe_unused]] const bool g_VehiclesModuleLoaded =
    enginetests::AddTestAssembly(RazezAraruz::kVehiclesModuleFileName);
// With the physics manager, so colliders can be added. The test data has no built-in primitive
// meshes: a primitive's mesh filter holds none, which the cache keeps like any mesh.
class FieldAttributesTest : public PostObjectsTest
{
protected:
    void SetUp() override
    {
        PostObjectsTest::SetUp();
        // An ASSERT that fails in the base SetUp returns only from that function, so its failure
        // has to be looked for here before going on.
        if (HasFatalFailure())
            return;
        m_Physics = NewManagerObject<PhysicsManager>();
        ASSERT_NE(m_Physics, nullptr);
        m_Physics->Reset();
        SetManagerInContext(kManagerPhysicsManager, m_Physics);
        // Each test starts without cached primitives (the running game keeps them for good).
        scripting::StaticsOf<PrimitiveMeshCache, Vantorel::Post::PrimitiveMeshCacheStatics>()
            ->meshes->Clear();
    }
    void TearDown() override
    {
        // The base tears down while the physics manager is still in the context. The slot is
        // emptied only after that, so no pointer to this test's manager stays registered for the
        // next one.
        PostObjectsTest::TearDown();
        SetManagerInContext(kManagerPhysicsManager, nullptr);
    }
    // Makes a new game object for the component and returns the component's managed wrapper. The
    // cast to T is unchecked, so T and className must name the same class. When the component
    // can't be added this records a non-fatal failure and returns null, so a test that needs the
    // wrapper must assert on it.
    template <class T>
    T* NewCollider(const char* name, const char* className)
    {
        core::string error;
        Object* collider = AddComponentByName(*NewGameObject(name), className, &error);
        EXPECT_NE(collider, nullptr) << error.c_str();
        return collider != nullptr ? static_cast<T*>(ManagedObjectForNative(collider)) : nullptr;
    }
    void CollidersBody();
    PhysicsManager* m_Physics = nullptr;
};

// ObjectNew gets no constructor arguments here, so the caller must run Construct before it reads a
// field.
template <class T>
T* NewAttribute()
{
    return static_cast<T*>(scripting::ObjectNew(T::ManagedClass()));
}

// A primitive and a collider's mesh before the first test: their first-use state is then in every
// test's baseline.
[[maybe_unused]] const bool g_PrimitiveWarmUp = enginetests::AddTestWarmUp(
    []
    {
        class Warm : public enginetests::WarmUpRun<FieldAttributesTest>
        {
        protected:
            void Exercise() override
            {
                PrimitiveMeshCache::GetColliderMesh(
                    NewCollider<RazezAraruz::SphereCollider>("Warm Shape", "SphereCollider"));
                PrimitiveMeshCache::GetPrimitive(static_cast<RazezAraruz::PrimitiveType>(3));
                // Primitive objects are destroyed with a delay, so a frame has to pass for the
                // warm-up to leave none behind.
                RunFrames(1);
            }
        } warm;
        warm.Run();
    });

TEST_F(FieldAttributesTest, AttributesKeepTheirArguments)
{
    auto* label = NewAttribute<Vantorel::Post::LabelAttribute>();
    label->Construct(scripting::StringNew("Max Blur Size"));
    EXPECT_EQ(Text(label->label), "Max Blur Size");
    auto* upper = NewAttribute<Vantorel::Post::UpperBoundAttribute>();
    upper->Construct(4.5f);
    EXPECT_EQ(upper->max, 4.5f);
    auto* lower = NewAttribute<Vantorel::Post::LowerBoundAttribute>();
    lower->Construct(0.1f);
    // Exact comparison holds although 0.1 has no exact float form: the stored value and the
    // expected one come from the same float literal.
    EXPECT_EQ(lower->min, 0.1f);
    auto* bounds = NewAttribute<Vantorel::Post::BoundsAttribute>();
    bounds->Construct(-1.0f, 2.0f);
    EXPECT_EQ(bounds->min, -1.0f);
    EXPECT_EQ(bounds->max, 2.0f);
    for (scripting::ClassRecord* klass :
         {Vantorel::Post::LabelAttribute::ManagedClass(), Vantorel::Post::UpperBoundAttribute::ManagedClass(),
          Vantorel::Post::LowerBoundAttribute::ManagedClass(),
          Vantorel::Post::BoundsAttribute::ManagedClass()})
        EXPECT_TRUE(scripting::ClassIsSubclassOf(klass, scripting::Attribute::ManagedClass(), false))
            << klass->m_Name;
}

// Meant to be compared with an earlier count, not with a fixed number, as other objects may be
// alive.
std::size_t LiveGameObjects()
{
    return scripting::ArrayLength(RazezAraruz::Object::FindObjectsOfType(
        RazezAraruz::Object::TypeOf(RazezAraruz::GameObject::ManagedClass())));
}

TEST_F(FieldAttributesTest, EachPrimitiveIsMadeOnceFromAGameObjectThatIsThenDestroyed)
{
    const std::size_t before = LiveGameObjects();
    RazezAraruz::Mesh* cube = PrimitiveMeshCache::GetPrimitive(static_cast<RazezAraruz::PrimitiveType>(3));
    EXPECT_EQ(LiveGameObjects(), before + 1) << "one game object, its destroy deferred";
    // With no built-in meshes in the test data both calls can return null, so this equality alone
    // doesn't show caching. The unchanged object count below does, since a second creation would
    // add another object.
    EXPECT_EQ(PrimitiveMeshCache::GetPrimitive(static_cast<RazezAraruz::PrimitiveType>(3)), cube);
    EXPECT_EQ(LiveGameObjects(), before + 1) << "the second call made none";
    RunFrames(1);
    EXPECT_EQ(LiveGameObjects(), before);
    auto* statics = scripting::StaticsOf<PrimitiveMeshCache, Vantorel::Post::PrimitiveMeshCacheStatics>();
    // The cache is keyed by the integer value of the primitive type, and it holds an entry even
    // for a null mesh.
    EXPECT_TRUE(statics->meshes->ContainsKey(3));
    EXPECT_EQ(PrimitiveMeshCache::GetPrimitive(static_cast<RazezAraruz::PrimitiveType>(1000)), nullptr)
        << "no such primitive";
}

TEST_F(FieldAttributesTest, CollidersGetTheMeshOfTheirShape)
{
    // Raised hands back a managed exception from the body, so an unexpected one is reported with
    // its class and message as an ordinary test failure.
    scripting::Exception* any = Raised([&] { CollidersBody(); });
    if (any != nullptr)
        ADD_FAILURE() << scripting::ObjectGetClass(any)->m_Name.c_str() << ": "
                      << Text(scripting::ExceptionGetMessage(any));
}

void FieldAttributesTest::CollidersBody()
{
    auto* box = NewCollider<RazezAraruz::BoxCollider>("Volume Shape", "BoxCollider");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(PrimitiveMeshCache::GetColliderMesh(box),
              PrimitiveMeshCache::GetPrimitive(static_cast<RazezAraruz::PrimitiveType>(3)));
    auto* sphere = NewCollider<RazezAraruz::SphereCollider>("Sphere Shape", "SphereCollider");
    ASSERT_NE(sphere, nullptr);
    EXPECT_EQ(PrimitiveMeshCache::GetColliderMesh(sphere),
              PrimitiveMeshCache::GetPrimitive(static_cast<RazezAraruz::PrimitiveType>(0)));

    auto* statics = scripting::StaticsOf<PrimitiveMeshCache, Vantorel::Post::PrimitiveMeshCacheStatics>();
    // SetUp emptied the cache, so by now it holds what the box and sphere calls added. The count
    // is taken here so that an entry added for the mesh collider would show up as a difference.
    const std::int32_t cached = statics->meshes->GetCount();
    auto* meshShape = NewCollider<RazezAraruz::MeshCollider>("Mesh Shape", "MeshCollider");
    ASSERT_NE(meshShape, nullptr);
    EXPECT_EQ(PrimitiveMeshCache::GetColliderMesh(meshShape), meshShape->get_sharedMesh());
    EXPECT_EQ(statics->meshes->GetCount(), cached) << "the cache is not touched";

    core::string error;
    ::GameObject* axle = NewGameObject("Axle");
    // NewCollider would give the wheel a new object of its own, so the axle is built by hand with
    // its Rigidbody already on it.
    ASSERT_NE(AddComponentByName(*axle, "Rigidbody", &error), nullptr) << error.c_str();
    auto* wheel = static_cast<RazezAraruz::WheelCollider*>(
        ManagedObjectForNative(AddComponentByName(*axle, "WheelCollider", &error)));
    ASSERT_NE(wheel, nullptr);
    // No primitive stands for a wheel, and the failed lookup surfaces as a managed exception,
    // unlike the null that GetPrimitive gives for type 1000.
    scripting::Exception* unknown = Raised([&] { PrimitiveMeshCache::GetColliderMesh(wheel); });
    ASSERT_NE(unknown, nullptr);
    EXPECT_STREQ(scripting::ObjectGetClass(unknown)->m_Name.c_str(), "KeyNotFoundException");
    scripting::Exception* raised = Raised([] { PrimitiveMeshCache::GetColliderMesh(nullptr); });
    ASSERT_NE(raised, nullptr);
    EXPECT_EQ(scripting::ObjectGetClass(raised), scripting::NullReferenceException::ManagedClass());
    // Lets the delayed destroys of the primitives' objects happen before the fixture is torn down.
    RunFrames(1);
}
} // namespace
} // namespace posttests
