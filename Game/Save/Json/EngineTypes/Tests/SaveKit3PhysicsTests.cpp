// Physics components and materials in JSON saves: each collider kind stores its members in order and
// reads back member by member, with its game object or into a given component; the 2D colliders'
// density only with a body that computes its mass; the mesh collider's inflate flag as bit 0 of its
// cooking options; the polygon's paths after their count, kept within the target's path count; both
// materials and their arrays read back as new objects.

#include "Game/Save/Json/EngineTypes/Tests/SaveKit3EngineTestSupport.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleMesh.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleScenes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "Managed/RazezAraruz.Physics2DModule/Physics2DModule.h"
#include "Managed/RazezAraruz.PhysicsModule/PhysicsModule.h"
#include "Modules/Physics/Public/PhysicsManager.h"
#include "Modules/Physics2D/Physics2DSettings.h"
#include "Modules/Physics2D/PhysicsManager2D.h"
#include "Modules/Physics2D/PolygonCollider2D.h"
#include "Modules/Physics2D/Rigidbody2D.h"
#include "Tests/LogCapture.h"

#include <string>
#include <vector>

namespace
{
namespace RA = RazezAraruz;

// Both modules are registered while globals are initialised, before a test body runs, because this
// file uses types of the 3D and the 2D module.
[[maybe_unused]] const bool g_PhysicsLoaded = enginetests::AddTestAssembly(RA::kPhysicsModuleFileName);
[[maybe_unused]] const bool g_Physics2DLoaded = enginetests::AddTestAssembly(RA::kPhysics2DModuleFileName);

// Compares exactly, without a tolerance. That suits the values used here, such as 0.5 and 1.25,
// which a float holds without rounding.
bool Same(const RA::Vector3& a, const RA::Vector3& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
bool Same(const RA::Vector2& a, const RA::Vector2& b)
{
    return a.x == b.x && a.y == b.y;
}

// Copies a managed array into a vector, so tests can compare whole arrays with ==. The cast is
// unchecked: T must be the array's element type.
template <typename T>
std::vector<T> ValuesOf(scripting::Array* array)
{
    std::vector<T> out(scripting::ArrayLength(array));
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = *static_cast<const T*>(scripting::ArrayElementAddress(array, i));
    return out;
}
// The reverse of ValuesOf. The element class is taken from T, so the two agree when they are used
// with the same T; an empty vector gives an array of length zero.
template <typename T>
scripting::Array* ArrayOf(const std::vector<T>& values)
{
    scripting::Array* array = scripting::ArrayNew(scripting::ManagedClassOf<T>::Get(),
                                                  static_cast<std::intptr_t>(values.size()), nullptr);
    for (std::size_t i = 0; i < values.size(); ++i)
        *static_cast<T*>(scripting::ArrayElementAddress(array, i)) = values[i];
    return array;
}

// Adds the physics managers and settings to the scene fixture and cleans up the meshes and
// materials that tests make. Those belong to no game object, so a test passes them through Keep or
// makes them with NewAsset, and TearDown destroys them by instance ID.
class SaveKit3PhysicsTest : public SaveKit3SceneTest
{
protected:
    void SetUp() override
    {
        SaveKit3SceneTest::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it has to be
        // checked here before going on.
        if (HasFatalFailure())
            return;
        // The first use of a physics module class is cached for the process.
        ExemptMemoryLabelFromThisTest(kMemScriptManager);
        auto* physics = NewManagerObject<PhysicsManager>();
        ASSERT_NE(physics, nullptr);
        // The manager is reset before it is put in the context, so others only get to see it with
        // its defaults in place. The 2D settings below follow the same order and are awakened once
        // they are registered.
        physics->Reset();
        SetManagerInContext(kManagerPhysicsManager, physics);
        ASSERT_NE(GetPhysicsManager2DInstance(), nullptr);
        auto* settings2D = NewManagerObject<Physics2DSettings>();
        ASSERT_NE(settings2D, nullptr);
        settings2D->Reset();
        SetManagerInContext(kManagerPhysics2DSettings, settings2D);
        settings2D->AwakeFromLoad(kAwakeFromCode);
        // The manager starts last, after both physics sides are in place. Tests in this file can
        // therefore save at once, and those that want it to forget its objects stop and start it
        // again.
        m_Manager.Start();
    }
    void TearDown() override
    {
        m_Manager.Stop();
        // Looking up by ID makes this work for objects a test has already destroyed: they are not
        // found and are skipped.
        for (std::int32_t id : m_Assets)
            if (RA::Object* made = RA::Object::FindObjectFromInstanceID(id))
                RA::Object::DestroyImmediate(made);
        // A collider's material getter makes an instance of its own, which outlives the collider.
        for (scripting::ClassRecord* klass : {RA::PhysicMaterial::ManagedClass(), RA::PhysicsMaterial2D::ManagedClass()})
        {
            // Runs after the kept assets are gone, so the materials found now are mainly the
            // instances that no test kept.
            scripting::Array* left = RA::Resources::FindObjectsOfTypeAll(RA::Object::TypeOf(klass));
            for (std::size_t i = 0; i < scripting::ArrayLength(left); ++i)
                RA::Object::DestroyImmediate(static_cast<RA::Object*>(scripting::ArrayGetReference(left, i)));
        }
        SaveKit3SceneTest::TearDown();
    }
    // Returns its argument, so it can wrap a getter in an expression. Null and destroyed objects
    // pass through without being recorded, and recording one twice does no harm, as the second
    // lookup finds nothing.
    template <typename T>
    T* Keep(T* object)
    {
        if (RA::Object::IsAlive(object))
            m_Assets.push_back(object->GetInstanceID());
        return object;
    }
    template <typename T>
    T* NewAsset()
    {
        auto* object = static_cast<T*>(scripting::ObjectNew(T::ManagedClass()));
        object->Construct();
        return Keep(object);
    }
    // Four corners, at the origin and one unit along each axis, and four faces of three indices
    // each. The faces are all wound the same way and close the shape, which is convex, as the mesh
    // collider test asks for.
    RA::Mesh* NewTetrahedron()
    {
        auto* mesh = NewAsset<RA::Mesh>();
        mesh->set_vertices(ArrayOf<RA::Vector3>({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}));
        mesh->set_triangles(ArrayOf<std::int32_t>({0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3}));
        return mesh;
    }
    // Only the dynamic friction varies, which lets a test tell its materials apart. The other four
    // values differ from one another, so members that were swapped on reading would not compare
    // equal.
    RA::PhysicMaterial* NewMaterial(float dynamicFriction)
    {
        auto* material = NewAsset<RA::PhysicMaterial>();
        material->set_dynamicFriction(dynamicFriction);
        material->set_staticFriction(0.125f);
        material->set_bounciness(0.75f);
        material->set_frictionCombine(3);
        material->set_bounceCombine(1);
        return material;
    }
    // Asks for members to be stored with their content beside the reference. Not every collider
    // follows it: the box still stores its material as a bare reference, while the mesh collider
    // writes the content.
    static SaveKit3Settings WithContent()
    {
        SaveKit3Settings settings = File();
        settings.memberReferenceMode = SaveKit3ReferenceMode::kByRefAndValue;
        return settings;
    }
    // Saves `value` under "it" by value (no reference that would name it again on reading) and reads
    // the stored record into `target`.
    template <typename T>
    void RoundTrip(T* value, T* target)
    {
        // Two modes are at work: the value itself is stored without a reference, so the read fills
        // `target` and not `value`, while its members keep reference and content.
        SaveKit3Settings settings = WithContent();
        settings.referenceMode = SaveKit3ReferenceMode::kByValue;
        ASSERT_TRUE(SaveKit3::Save("it", value, settings)) << SaveKit3LastError().message;
        SaveKit3Settings file = File();
        // A fatal failure here ends only RoundTrip; the calling test goes on to its own checks.
        ASSERT_TRUE(SaveKit3::LoadInto("it", target, &file)) << SaveKit3LastError().message;
    }
    // True when every key appears in the text, each after the one before.
    static bool InOrder(const std::string& text, const std::vector<std::string>& keys)
    {
        // The search goes on from the last match and other text may lie between the keys, so this
        // proves order and not adjacency. It knows nothing of nesting: with several colliders in
        // the text, two keys may be found in different ones.
        std::size_t at = 0;
        for (const std::string& key : keys)
        {
            at = text.find("\"" + key + "\":", at);
            if (at == std::string::npos)
                return false;
        }
        return true;
    }
    static void ExpectSameMaterial(RA::PhysicMaterial* actual, RA::PhysicMaterial* expected)
    {
        // Checked first and fatally, because the getters below need a live material.
        ASSERT_TRUE(RA::Object::IsAlive(actual));
        EXPECT_EQ(actual->get_dynamicFriction(), expected->get_dynamicFriction());
        EXPECT_EQ(actual->get_staticFriction(), expected->get_staticFriction());
        EXPECT_EQ(actual->get_bounciness(), expected->get_bounciness());
        EXPECT_EQ(actual->get_frictionCombine(), expected->get_frictionCombine());
        EXPECT_EQ(actual->get_bounceCombine(), expected->get_bounceCombine());
    }

    // Instance IDs and not pointers, so that an object destroyed in the meantime can be
    // recognised.
    std::vector<std::int32_t> m_Assets;
};

TEST_F(SaveKit3PhysicsTest, The3DCollidersStoreTheirMembersInOrderAndReadBackWithTheirGameObject)
{
    RA::GameObject* body = NewObject("body");
    auto* box = Add<RA::BoxCollider>(body);
    auto* sphere = Add<RA::SphereCollider>(body);
    auto* capsule = Add<RA::CapsuleCollider>(body);
    ASSERT_TRUE(box != nullptr && sphere != nullptr && capsule != nullptr);
    // Every collider gets values of its own, so one that was filled from another's record would be
    // noticed.
    box->set_center(RA::Vector3{0.5f, -1.0f, 2.0f});
    box->set_size(RA::Vector3{3.0f, 0.5f, 1.25f});
    box->set_isTrigger(true);
    box->set_contactOffset(0.05f);
    box->set_material(NewMaterial(0.25f));
    sphere->set_center(RA::Vector3{-1.0f, 0.0f, 0.5f});
    sphere->set_radius(2.5f);
    sphere->set_enabled(false);
    capsule->set_center(RA::Vector3{0.0f, 1.5f, 0.0f});
    capsule->set_radius(0.75f);
    capsule->set_height(4.0f);
    capsule->set_direction(2);
    capsule->set_contactOffset(0.125f);
    ASSERT_TRUE(SaveKit3::Save("scene", body, WithContent())) << SaveKit3LastError().message;
    const std::string stored = Stored();
    EXPECT_TRUE(InOrder(stored, {"center", "size", "enabled", "isTrigger", "contactOffset", "material"}))
        << stored;
    // "radius" may match in the sphere's record, but "height" must then follow in the capsule's,
    // and the remaining keys after it.
    EXPECT_TRUE(InOrder(stored, {"radius", "height", "direction", "enabled", "isTrigger", "contactOffset",
                                 "material"}))
        << stored;
    EXPECT_NE(stored.find("\"material\":{\"_ref\":"), std::string::npos) << "a reference, not content";

    // Read into the object's own colliders after every member changed.
    box->set_center(RA::Vector3{});
    // Each value is moved away from the stored one, so the checks below cannot pass on leftovers.
    // Members not changed here, such as the capsule's radius, must simply survive the read.
    box->set_size(RA::Vector3{1, 1, 1});
    box->set_isTrigger(false);
    sphere->set_radius(0.5f);
    sphere->set_enabled(true);
    capsule->set_height(2.0f);
    capsule->set_direction(1);
    // The load takes the pointer by reference, so it gets a copy, and `body` can still be
    // destroyed further down.
    RA::GameObject* target = body;
    ASSERT_EQ(Load("scene", target), SaveKit3ErrorKind::kNone) << SaveKit3LastError().message;
    EXPECT_TRUE(Same(box->get_center(), RA::Vector3{0.5f, -1.0f, 2.0f}));
    EXPECT_TRUE(Same(box->get_size(), RA::Vector3{3.0f, 0.5f, 1.25f}));
    EXPECT_TRUE(box->get_isTrigger());
    // 0.05 has no exact float form, hence the tolerance; the sizes and centres are compared
    // exactly.
    EXPECT_FLOAT_EQ(box->get_contactOffset(), 0.05f);
    EXPECT_EQ(box->get_material()->get_dynamicFriction(), 0.25f);
    EXPECT_EQ(sphere->get_radius(), 2.5f);
    EXPECT_FALSE(sphere->get_enabled());
    EXPECT_TRUE(Same(sphere->get_center(), RA::Vector3{-1.0f, 0.0f, 0.5f}));
    EXPECT_EQ(capsule->get_height(), 4.0f);
    EXPECT_EQ(capsule->get_direction(), 2);
    EXPECT_EQ(capsule->get_radius(), 0.75f);
    EXPECT_FLOAT_EQ(capsule->get_contactOffset(), 0.125f);

    // And with a new game object: the colliders come with it.
    RA::Object::DestroyImmediate(body);
    // The object the record names is gone and the pointer starts as null, so the load has to make
    // a new game object and its colliders.
    RA::GameObject* loaded = nullptr;
    ASSERT_EQ(Load("scene", loaded), SaveKit3ErrorKind::kNone) << SaveKit3LastError().message;
    ASSERT_NE(loaded, nullptr);
    auto* backBox = loaded->GetComponent<RA::BoxCollider>();
    auto* backCapsule = loaded->GetComponent<RA::CapsuleCollider>();
    // Fatal, since the checks that follow dereference all three colliders.
    ASSERT_TRUE(backBox != nullptr && backCapsule != nullptr && loaded->GetComponent<RA::SphereCollider>());
    EXPECT_TRUE(Same(backBox->get_size(), RA::Vector3{3.0f, 0.5f, 1.25f}));
    EXPECT_EQ(backCapsule->get_direction(), 2);
    EXPECT_FALSE(loaded->GetComponent<RA::SphereCollider>()->get_enabled());
}

// The mesh collider stores its material with its content; its inflate flag is bit 0 of the cooking
// options and the other bits of the target stay as they were.
TEST_F(SaveKit3PhysicsTest, AMeshColliderRoundTripsWithItsMeshMaterialAndInflateBit)
{
    RA::GameObject* ramp = NewObject("ramp");
    auto* source = Add<RA::MeshCollider>(ramp);
    ASSERT_NE(source, nullptr);
    RA::Mesh* mesh = NewTetrahedron();
    source->set_sharedMesh(mesh);
    source->set_convex(true);
    source->set_cookingOptions(RA::MeshColliderCookingOptions(1));
    source->set_skinWidth(0.25f);
    source->set_isTrigger(true);
    source->set_contactOffset(0.0625f);
    RA::PhysicMaterial* material = NewMaterial(0.375f);
    source->set_material(material);
    // The getter makes an instance of its own, so this is the material the collider really stores.
    // It is kept for cleanup and serves as the expected value at the end.
    RA::PhysicMaterial* sourceMaterial = Keep(source->get_material());

    RA::GameObject* other = NewObject("other");
    auto* target = Add<RA::MeshCollider>(other);
    // Starts with no bit set, so the 1 checked below must come from the stored flag.
    target->set_cookingOptions(RA::MeshColliderCookingOptions(0));
    RoundTrip(source, target);
    const std::string stored = Stored();
    EXPECT_TRUE(InOrder(stored, {"sharedMesh", "convex", "inflateMesh", "skinWidth", "enabled", "isTrigger",
                                 "contactOffset", "material"}))
        << stored;
    EXPECT_NE(stored.find("\"dynamicFriction\":0.375"), std::string::npos) << "the material's content";
    EXPECT_EQ(static_cast<std::int32_t>(target->get_cookingOptions()), 1) << "bit 0 set, bit 1 clear";
    EXPECT_TRUE(target->get_convex());
    EXPECT_EQ(target->get_skinWidth(), 0.25f);
    EXPECT_TRUE(target->get_isTrigger());
    EXPECT_FLOAT_EQ(target->get_contactOffset(), 0.0625f);
    // The triangles are compared by content, so the check does not depend on whether the read gave
    // back the same mesh or a new one.
    RA::Mesh* backMesh = Keep(target->get_sharedMesh());
    ASSERT_NE(backMesh, nullptr);
    EXPECT_EQ(ValuesOf<std::int32_t>(backMesh->get_triangles()), ValuesOf<std::int32_t>(mesh->get_triangles()));
    ExpectSameMaterial(Keep(target->get_material()), sourceMaterial);

    // Cooking options with other bits: only bit 0 follows the stored flag.
    source->set_cookingOptions(RA::MeshColliderCookingOptions(0));
    // 7 has bits 0, 1 and 2 set. The stored flag is now false, so the read clears bit 0 alone and
    // 7 becomes 6; writing the flag as the whole value would give 0.
    target->set_cookingOptions(RA::MeshColliderCookingOptions(7));
    RoundTrip(source, target);
    EXPECT_EQ(static_cast<std::int32_t>(target->get_cookingOptions()), 6);
}

TEST_F(SaveKit3PhysicsTest, A2DBoxColliderStoresItsDensityOnlyWithAnAutoMassBody)
{
    RA::GameObject* crate = NewObject("crate");
    auto* box = Add<RA::BoxCollider2D>(crate);
    ASSERT_NE(box, nullptr);
    box->set_size(RA::Vector2{2.0f, 0.5f});
    box->set_isTrigger(true);
    box->set_usedByEffector(true);
    box->set_offset(RA::Vector2{0.25f, -0.5f});
    box->set_enabled(false);

    // No body: no density; the target's density stays (a target with a body of its own).
    RA::GameObject* other = NewObject("other");
    auto* target = Add<RA::BoxCollider2D>(other);
    auto* targetBody = Add<RA::Rigidbody2D>(other);
    // The leading :: names the engine's own body class rather than the managed wrapper of the same
    // name. The flag is set straight on it, before the density, and the check after set_density
    // shows that the 9 was taken.
    static_cast<::Rigidbody2D*>(NativePtrFromManagedObject(targetBody))->m_UseAutoMass = true;
    target->set_density(9.0f);
    ASSERT_EQ(target->get_density(), 9.0f);
    RoundTrip(box, target);
    std::string stored = Stored();
    // The box stands on an object without a body, so the key must be missing altogether and not be
    // written as zero. The 9 on the target then shows that a missing key leaves the density alone.
    EXPECT_EQ(stored.find("\"density\""), std::string::npos) << stored;
    EXPECT_TRUE(InOrder(stored, {"size", "isTrigger", "usedByEffector", "offset", "sharedMaterial", "enabled"}))
        << stored;
    EXPECT_NE(stored.find("\"sharedMaterial\":null"), std::string::npos) << stored;
    EXPECT_EQ(target->get_density(), 9.0f);
    EXPECT_TRUE(Same(target->get_size(), RA::Vector2{2.0f, 0.5f}));
    EXPECT_TRUE(target->get_isTrigger());
    EXPECT_TRUE(target->get_usedByEffector());
    EXPECT_TRUE(Same(target->get_offset(), RA::Vector2{0.25f, -0.5f}));
    EXPECT_FALSE(target->get_enabled());

    // A body that computes its mass: the density is stored and read back.
    RA::GameObject* heavy = NewObject("heavy");
    auto* rigidbody = Add<RA::Rigidbody2D>(heavy);
    ASSERT_NE(rigidbody, nullptr);
    static_cast<::Rigidbody2D*>(NativePtrFromManagedObject(rigidbody))->m_UseAutoMass = true;
    ASSERT_TRUE(rigidbody->get_useAutoMass());
    auto* weighed = Add<RA::BoxCollider2D>(heavy);
    ASSERT_NE(weighed, nullptr);
    weighed->set_density(3.0f);
    ASSERT_EQ(weighed->get_density(), 3.0f);
    // A disabled collider has no shapes to take a density: the first read disabled the target.
    target->set_enabled(true);
    // The target still has its auto-mass body from above, so it can take the 3 that is stored
    // here.
    RoundTrip(weighed, target);
    stored = Stored();
    EXPECT_TRUE(InOrder(stored, {"size", "density", "isTrigger"})) << stored;
    EXPECT_EQ(target->get_density(), 3.0f);

    // The shared material by reference: the live material comes back.
    auto* material = NewAsset<RA::PhysicsMaterial2D>();
    // Pointers are compared below: the live material itself has to come back, not a copy with
    // equal friction.
    material->set_friction(0.125f);
    box->set_sharedMaterial(material);
    RoundTrip(box, target);
    EXPECT_EQ(target->get_sharedMaterial(), material);
}

// The points (path 0) are applied first and leave one path; the stored count then gives the target
// (which had three paths) exactly the stored paths, each equal point by point.
TEST_F(SaveKit3PhysicsTest, APolygonColliderStoresEveryPathAndReadsThemAllBack)
{
    RA::GameObject* shape = NewObject("shape");
    auto* rigidbody = Add<RA::Rigidbody2D>(shape);
    static_cast<::Rigidbody2D*>(NativePtrFromManagedObject(rigidbody))->m_UseAutoMass = true;
    auto* polygon = Add<RA::PolygonCollider2D>(shape);
    ASSERT_NE(polygon, nullptr);
    // Two paths must exist before SetPath is called with index 1.
    static_cast<::PolygonCollider2D*>(NativePtrFromManagedObject(polygon))->SetPathCount(2);
    // A triangle and a square: the different point counts would show paths that were swapped or
    // cut to one length.
    const std::vector<std::vector<RA::Vector2>> paths = {{{0, 0}, {2, 0}, {1, 2}}, {{5, 5}, {6, 5}, {6, 6}, {5, 6}}};
    polygon->SetPath(0, ArrayOf(paths[0]));
    polygon->SetPath(1, ArrayOf(paths[1]));
    ASSERT_EQ(polygon->get_pathCount(), 2);
    polygon->set_density(2.0f);
    ASSERT_EQ(polygon->get_density(), 2.0f);
    polygon->set_offset(RA::Vector2{1.0f, 1.0f});
    polygon->set_isTrigger(true);
    auto* material = NewAsset<RA::PhysicsMaterial2D>();
    material->set_bounciness(0.5f);
    material->set_friction(0.25f);
    polygon->set_sharedMaterial(material);

    RA::GameObject* other = NewObject("other");
    Add<RA::Rigidbody2D>(other);
    static_cast<::Rigidbody2D*>(NativePtrFromManagedObject(other->GetComponent<RA::Rigidbody2D>()))->m_UseAutoMass =
        true;
    auto* target = Add<RA::PolygonCollider2D>(other);
    static_cast<::PolygonCollider2D*>(NativePtrFromManagedObject(target))->SetPathCount(3);
    // Must be set up before the round trip, so that messages logged during the read are counted.
    LogCapture capture;
    RoundTrip(polygon, target);
    const std::string stored = Stored();
    // The count comes before the numbered paths, so a reader knows how many to expect when it
    // reaches them.
    const std::vector<std::string> keys = {"points",         "pathCount", "path0",  "path1",          "density",
                                           "isTrigger",      "usedByEffector",     "offset", "sharedMaterial",
                                           "enabled"};
    EXPECT_TRUE(InOrder(stored, keys)) << stored;
    EXPECT_NE(stored.find("\"pathCount\":2"), std::string::npos) << stored;
    EXPECT_NE(stored.find("\"bounciness\":0.5"), std::string::npos) << "the shared material's content";
    ASSERT_EQ(target->get_pathCount(), 2) << "the stored count replaces the target's three paths";
    for (std::int32_t i = 0; i < 2; ++i)
    {
        const auto back = ValuesOf<RA::Vector2>(target->GetPath(i));
        const auto& expected = paths[static_cast<std::size_t>(i)];
        // Fatal, because the loop below indexes both lists by the same position.
        ASSERT_EQ(back.size(), expected.size()) << "path " << i;
        for (std::size_t p = 0; p < back.size(); ++p)
            EXPECT_TRUE(Same(back[p], expected[p])) << "path " << i << " point " << p;
    }
    EXPECT_EQ(capture.Count("is dropped"), 0u);
    EXPECT_EQ(target->get_density(), 2.0f);
    EXPECT_TRUE(target->get_isTrigger());
    EXPECT_TRUE(Same(target->get_offset(), RA::Vector2{1.0f, 1.0f}));
    RA::PhysicsMaterial2D* backMaterial = target->get_sharedMaterial();
    // The material is checked by its values, which holds for a found material as well as for one
    // made from the stored content.
    ASSERT_TRUE(RA::Object::IsAlive(backMaterial));
    EXPECT_EQ(backMaterial->get_bounciness(), 0.5f);
    EXPECT_EQ(backMaterial->get_friction(), 0.25f);

    // A count naming more paths than the record holds is a format error, not a read past its end.
    std::string damaged = stored;
    const std::size_t count = damaged.find("\"pathCount\":2");
    ASSERT_NE(count, std::string::npos);
    // The match is 13 characters long: 11 for the quoted name, one for the colon and one for the
    // digit. The new text has 14, which is why the next edit at the same place replaces 14.
    damaged.replace(count, 13, "\"pathCount\":40");
    Store(damaged);
    // A fresh collider on its own object starts with one path, so a count applied from the damaged
    // record would show at once.
    auto* bare = Add<RA::PolygonCollider2D>(NewObject("plain"));
    SaveKit3Settings file = File();
    EXPECT_FALSE(SaveKit3::LoadInto("it", bare, &file));
    EXPECT_EQ(SaveKit3LastError().kind, SaveKit3ErrorKind::kFormat);
    EXPECT_EQ(bare->get_pathCount(), 1) << "paths are read whole before the count is set";
    // A negative count is a format error too.
    damaged.replace(count, 14, "\"pathCount\":-2");
    Store(damaged);
    SaveKit3Settings again = File();
    EXPECT_FALSE(SaveKit3::LoadInto("it", bare, &again));
    EXPECT_EQ(SaveKit3LastError().kind, SaveKit3ErrorKind::kFormat);
    EXPECT_EQ(bare->get_pathCount(), 1);
}

TEST_F(SaveKit3PhysicsTest, BothMaterialsAndTheirArraysReadBackAsNewObjects)
{
    RA::PhysicMaterial* material = NewMaterial(0.5f);
    ASSERT_TRUE(SaveKit3::Save("it", material, WithContent())) << SaveKit3LastError().message;
    EXPECT_TRUE(InOrder(Stored(), {"dynamicFriction", "staticFriction", "bounciness", "frictionCombine",
                                   "bounceCombine"}))
        << Stored();
    // Restarting the manager makes it forget the saved material, so the load has to build one from
    // the stored content. The check that `back` differs from `material` depends on this.
    m_Manager.Stop();
    m_Manager.Start();
    RA::PhysicMaterial* back = nullptr;
    SaveKit3Settings file = File();
    ASSERT_TRUE(SaveKit3::Load("it", back, file)) << SaveKit3LastError().message;
    // The load made this object, so it is recorded for TearDown like those from NewAsset.
    Keep(back);
    ASSERT_NE(back, nullptr);
    EXPECT_NE(back, material);
    ExpectSameMaterial(back, material);

    auto* material2D = NewAsset<RA::PhysicsMaterial2D>();
    material2D->set_bounciness(0.25f);
    material2D->set_friction(0.75f);
    ASSERT_TRUE(SaveKit3::Save("it", material2D, WithContent())) << SaveKit3LastError().message;
    EXPECT_TRUE(InOrder(Stored(), {"bounciness", "friction"})) << Stored();
    m_Manager.Stop();
    m_Manager.Start();
    RA::PhysicsMaterial2D* back2D = nullptr;
    ASSERT_TRUE(SaveKit3::Load("it", back2D, file)) << SaveKit3LastError().message;
    Keep(back2D);
    ASSERT_NE(back2D, nullptr);
    EXPECT_NE(back2D, material2D);
    EXPECT_EQ(back2D->get_bounciness(), 0.25f);
    EXPECT_EQ(back2D->get_friction(), 0.75f);

    // Arrays: one element per material, in order, each read as a new material.
    const std::vector<RA::PhysicMaterial*> materials = {NewMaterial(0.125f), NewMaterial(0.875f)};
    // The two materials differ in dynamic friction, 0.125 and 0.875, so the loop below also proves
    // their order.
    ASSERT_TRUE(SaveKit3::Save("list", materials, WithContent())) << SaveKit3LastError().message;
    m_Manager.Stop();
    m_Manager.Start();
    std::vector<RA::PhysicMaterial*> backs;
    ASSERT_TRUE(SaveKit3::Load("list", backs, file)) << SaveKit3LastError().message;
    ASSERT_EQ(backs.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i)
    {
        Keep(backs[i]);
        ExpectSameMaterial(backs[i], materials[i]);
    }
    // A null entry is stored too and keeps its place: two elements come back, the second of them
    // null.
    const std::vector<RA::PhysicsMaterial2D*> materials2D = {material2D, nullptr};
    ASSERT_TRUE(SaveKit3::Save("list2D", materials2D, WithContent())) << SaveKit3LastError().message;
    m_Manager.Stop();
    m_Manager.Start();
    std::vector<RA::PhysicsMaterial2D*> backs2D;
    ASSERT_TRUE(SaveKit3::Load("list2D", backs2D, file)) << SaveKit3LastError().message;
    ASSERT_EQ(backs2D.size(), 2u);
    Keep(backs2D[0]);
    ASSERT_NE(backs2D[0], nullptr);
    EXPECT_EQ(backs2D[0]->get_friction(), 0.75f);
    EXPECT_EQ(backs2D[1], nullptr);
}

TEST_F(SaveKit3PhysicsTest, ACollidersRecordNamesNoColliderToBeMadeAlone)
{
    RA::GameObject* body = NewObject("body");
    auto* sphere = Add<RA::SphereCollider>(body);
    ASSERT_TRUE(SaveKit3::Save("it", sphere, WithContent())) << SaveKit3LastError().message;
    // After the restart the record can no longer lead to the live sphere, so the load would have
    // to make one. A collider is a component and needs a game object, so the load is refused and
    // `none` stays null.
    m_Manager.Stop();
    m_Manager.Start();
    RA::SphereCollider* none = nullptr;
    SaveKit3Settings file = File();
    EXPECT_FALSE(SaveKit3::Load("it", none, file));
    EXPECT_EQ(SaveKit3LastError().kind, SaveKit3ErrorKind::kFormat);
    EXPECT_EQ(none, nullptr);
}
} // namespace
