// The object saver of binary saves: its defaults, the keys of its items, the transform items saved
// and loaded back, the quit that ends saving, the periodic routine, and the mesh and collider items.

#include "Game/Save/Binary/EngineHandlers/Tests/SaveKit2PhysicsTest.h"

#include "Game/Save/Binary/EngineHandlers/SaveKit2ObjectSaver.h"
#include "Game/Save/Binary/SaveKit2.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleQuaternion.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRenderers.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "Tests/LogCapture.h"

#include <cstdio>

namespace
{
using RazezAraruz::Quaternion;
using RazezAraruz::Vector3;

// Each test puts a saver on an object, switches on some items and then drives it by direct calls,
// by disabling it or by running frames. The result is seen at two levels: Stored asks whether the
// save file exists at all, Holds whether one item's tag is in it. Savers here keep the default
// identifier and so share one file, told apart by object name. Forget removes that file between
// steps, so that a later Stored speaks for the latest step.
class SaveKit2ObjectSaverTest : public SaveKit2PhysicsTest
{
protected:
    void TearDown() override
    {
        // The script object found for the saver's class is destroyed before the base teardown
        // runs, so it does not stay for the next test. There may be none, hence the test for null.
        if (MonoScript* script = FindMonoScriptByClass(SaveKit2ObjectSaver::ManagedClass()))
            DestroyObjectImmediately(script, true);
        SaveKit2PhysicsTest::TearDown();
    }
    // The object gets its name before the saver is added, because the saver's keys are built from
    // that name. m_Object refers to the latest object made this way.
    SaveKit2ObjectSaver* NewSaver(const char* name)
    {
        m_Object = NewObject(name);
        return AddBehaviour<SaveKit2ObjectSaver>(m_Object);
    }
    // The path has to follow the default location and identifier. A test that changed either on
    // its saver could not use Stored or Forget.
    std::string File() const
    {
        return m_Directory.Path() + "/persistent/" + kSaveKit2ObjectSaverDefaultIdentifier;
    }
    // Existence is tested by opening for reading, which does not create the file. The close runs
    // only if the open succeeded.
    bool Stored() const
    {
        std::FILE* file = std::fopen(File().c_str(), "rb");
        return file != nullptr && std::fclose(file) == 0;
    }
    // The result of remove is ignored, so calling this when no file exists is harmless.
    void Forget() const { std::remove(File().c_str()); }
    // Uses the saver's own key and settings, so the lookup goes to the same place the saver writes
    // to.
    static bool Holds(SaveKit2ObjectSaver* saver, SaveKit2ObjectSaverItem item)
    {
        return SaveKit2::Exists(saver->KeyOf(item), saver->Settings());
    }

    // Every mesh alive, hidden ones too.
    static std::size_t CountMeshes()
    {
        // The total includes meshes made elsewhere, so it is useful as a difference between two
        // moments rather than as a number by itself.
        return scripting::ArrayLength(RazezAraruz::Resources::FindObjectsOfTypeAll(
            RazezAraruz::Object::TypeOf(RazezAraruz::Mesh::ManagedClass())));
    }

    ManagedGameObject* m_Object = nullptr;
};

TEST_F(SaveKit2ObjectSaverTest, ANewSaverHasItsDefaultsAndSavesNothingByItself)
{
    SaveKit2ObjectSaver* saver = NewSaver("crate");
    ASSERT_NE(saver, nullptr);
    EXPECT_TRUE(saver->saveOnDisable);
    EXPECT_TRUE(saver->savePeriodically);
    EXPECT_EQ(saver->savePeriod, 20.0f);
    EXPECT_TRUE(saver->loadOnStart);
    EXPECT_FALSE(saver->loadOnInit);
    EXPECT_FALSE(saver->loadOnEnable);
    EXPECT_FALSE(saver->saverDisabled);
    EXPECT_EQ(saver->location, 1);
    EXPECT_EQ(Utf8Of(saver->identifier), kSaveKit2ObjectSaverDefaultIdentifier);
    EXPECT_TRUE(saver->m_SettingsBuilt) << "Awake builds the settings";
    // Runs up to the item count rather than naming the switches, so an item added to the enum is
    // covered as well.
    for (std::int32_t i = 0; i < kSaveKit2ObjectSaverItemCount; ++i)
        EXPECT_FALSE(saver->Switch(static_cast<SaveKit2ObjectSaverItem>(i))) << i;
    EXPECT_EQ(saver->Settings().location, SaveKit2Settings::DefaultLocation());

    // All switches off: a disable saves nothing at all.
    saver->set_enabled(false);
    // saveOnDisable was found on above, so it is the lack of a switched-on item that keeps the
    // file from being made.
    EXPECT_FALSE(Stored());
}

TEST_F(SaveKit2ObjectSaverTest, EachItemHasATagOfTheFirstNameInTheOneTarget)
{
    SaveKit2ObjectSaver* saver = NewSaver("crate");
    ASSERT_NE(saver, nullptr);
    // The key is the identifier, then "?tag=", the object's name, an underscore and the item's
    // suffix.
    EXPECT_EQ(saver->KeyOf(SaveKit2ObjectSaverItem::kPosition), "objects.dat?tag=crate_position");
    // Renaming after the first key was asked for must not move later items to other tags, or a
    // load would miss what was saved earlier.
    m_Object->set_name(scripting::StringNew("barrel"));
    EXPECT_EQ(saver->KeyOf(SaveKit2ObjectSaverItem::kScale), "objects.dat?tag=crate_scale")
        << "the first name is kept";
    EXPECT_EQ(saver->KeyOf(SaveKit2ObjectSaverItem::kMeshCollider), "objects.dat?tag=crate_meshCollider");
}

TEST_F(SaveKit2ObjectSaverTest, TheTransformItemsAreSavedAndLoadedBack)
{
    SaveKit2ObjectSaver* saver = NewSaver("crate");
    ASSERT_NE(saver, nullptr);
    saver->savePosition = saver->saveRotation = saver->saveScale = true;
    RazezAraruz::Transform* transform = m_Object->get_transform();
    transform->set_position(Vector3{1.5f, -2.0f, 3.25f});
    // A quarter turn about y: sine and cosine of 45 degrees are both 0.70710677.
    transform->set_rotation(Quaternion{0.0f, 0.70710677f, 0.0f, 0.70710677f});
    transform->set_localScale(Vector3{2.0f, 2.0f, 0.5f});
    saver->SaveAll();
    for (SaveKit2ObjectSaverItem item : {SaveKit2ObjectSaverItem::kPosition,
                                         SaveKit2ObjectSaverItem::kRotation, SaveKit2ObjectSaverItem::kScale})
        EXPECT_TRUE(Holds(saver, item)) << SaveKit2ObjectSaverSuffix(item);
    // The file exists by now, so this shows that an item with its switch off writes no tag.
    EXPECT_FALSE(Holds(saver, SaveKit2ObjectSaverItem::kMesh));

    // The values are moved away from the saved ones first; otherwise a load that did nothing would
    // pass.
    transform->set_position(Vector3{});
    transform->set_rotation(Quaternion{0.0f, 0.0f, 0.0f, 1.0f});
    transform->set_localScale(Vector3{1.0f, 1.0f, 1.0f});
    saver->LoadAll();
    EXPECT_NEAR(transform->get_position().x, 1.5f, 1e-5f);
    EXPECT_NEAR(transform->get_position().z, 3.25f, 1e-5f);
    EXPECT_NEAR(transform->get_rotation().y, 0.70710677f, 1e-5f);
    EXPECT_NEAR(transform->get_localScale().z, 0.5f, 1e-6f);

    // An item whose tag is not stored leaves its value as it is.
    ManagedGameObject* other = NewObject("other");
    // The second saver reads the same file, which holds tags for "crate" but none for "other".
    SaveKit2ObjectSaver* fresh = AddBehaviour<SaveKit2ObjectSaver>(other);
    ASSERT_NE(fresh, nullptr);
    fresh->savePosition = true;
    // 9 is neither the starting position nor the saved 1.5, so both a reset and a load from the
    // wrong tag would be noticed.
    other->get_transform()->set_position(Vector3{9.0f, 9.0f, 9.0f});
    fresh->LoadAll();
    EXPECT_EQ(other->get_transform()->get_position().x, 9.0f);
}

TEST_F(SaveKit2ObjectSaverTest, AfterTheQuitADisableDoesNotSaveAgain)
{
    SaveKit2ObjectSaver* saver = NewSaver("crate");
    ASSERT_NE(saver, nullptr);
    saver->savePosition = true;
    saver->set_enabled(false);
    EXPECT_TRUE(Stored()) << "a disable saves";
    // The file from the disable must go, or the check after the quit would find it and prove
    // nothing.
    Forget();
    saver->set_enabled(true);
    // Called directly in place of a real quit. It saves and sets quitting, and that flag is what
    // stops the later disable from saving.
    saver->OnApplicationQuit();
    EXPECT_TRUE(saver->quitting);
    EXPECT_TRUE(Stored()) << "the quit saves";
    Forget();
    saver->set_enabled(false);
    EXPECT_FALSE(Stored()) << "a disable after the quit does not save";

    // A disabled saver does nothing at all.
    SaveKit2ObjectSaver* off = AddBehaviour<SaveKit2ObjectSaver>(NewObject("off"));
    ASSERT_NE(off, nullptr);
    off->saverDisabled = true;
    off->savePosition = true;
    off->OnApplicationQuit();
    // saverDisabled is tested before anything else happens in the quit, so not even the flag is
    // set.
    EXPECT_FALSE(off->quitting);
    EXPECT_FALSE(Stored());
}

TEST_F(SaveKit2ObjectSaverTest, ThePeriodicRoutineSavesEachPeriodAndOnceAfterTheQuit)
{
    SaveKit2ObjectSaver* saver = NewSaver("crate");
    ASSERT_NE(saver, nullptr);
    saver->savePosition = true;
    saver->savePeriod = 1.0f;
    saver->StartCoroutine(saver->SavePeriodically());
    // 25 frames of 0.02 make 0.5 seconds, half the period.
    RunFrames(25, 0.02);
    EXPECT_FALSE(Stored()) << "nothing before the first period";
    // Brings the total to 1.1 seconds, past the first wake-up at 1 but well short of the second.
    RunFrames(30, 0.02);
    EXPECT_TRUE(Stored()) << "saved one period after the start";
    Forget();
    // Another 1.1 seconds is a little more than one period, so a wake-up falls within it even when
    // frame steps delay it slightly.
    RunFrames(55, 0.02);
    EXPECT_TRUE(Stored()) << "and again after the next";

    // The flag is set by hand because OnApplicationQuit would save by itself, and the file would
    // then say nothing about the routine.
    saver->quitting = true;
    Forget();
    RunFrames(55, 0.02);
    EXPECT_TRUE(Stored()) << "the wake-up after the quit saves once more";
    Forget();
    // 2.2 seconds cover two periods, so a routine still running would have written the file again.
    RunFrames(110, 0.02);
    EXPECT_FALSE(Stored()) << "then the routine has ended";
}

// The mesh and collider items: saved from the object's filter and colliders, loaded back into them
// after every setting changed, and loaded into an object that has none (the components are added).
TEST_F(SaveKit2ObjectSaverTest, TheMeshAndColliderItemsRoundTrip)
{
    using namespace RazezAraruz;
    SaveKit2ObjectSaver* saver = NewSaver("crate");
    ASSERT_NE(saver, nullptr);
    saver->saveMesh = saver->saveSphereCollider = saver->saveBoxCollider = saver->saveCapsuleCollider =
        saver->saveMeshCollider = true;
    // Only the calls below save and load (no Start load at the frame, no save at the teardown).
    saver->loadOnStart = saver->saveOnDisable = false;
    auto* filter = m_Object->AddComponent<MeshFilter>();
    ASSERT_NE(filter, nullptr);
    RazezAraruz::Mesh* shape = NewTetrahedron();
    // The filter gets its mesh through the shared property, and the collider below gets a separate
    // tetrahedron, so the two mesh items do not depend on one object.
    filter->set_sharedMesh(shape);
    auto* sphere = m_Object->AddComponent<SphereCollider>();
    auto* box = m_Object->AddComponent<BoxCollider>();
    auto* capsule = m_Object->AddComponent<CapsuleCollider>();
    auto* hull = m_Object->AddComponent<MeshCollider>();
    ASSERT_TRUE(sphere != nullptr && box != nullptr && capsule != nullptr && hull != nullptr);
    sphere->set_radius(1.75f);
    sphere->set_center(Vector3{0.0f, 1.0f, 0.0f});
    box->set_size(Vector3{2.0f, 3.0f, 4.0f});
    box->set_isTrigger(true);
    capsule->set_height(5.0f);
    // Direction 0 is saved and 1 is set before the load, so the axis must come from the file.
    capsule->set_direction(0);
    hull->set_sharedMesh(NewTetrahedron());
    hull->set_convex(true);
    saver->SaveAll();
    // Items 0 to 2 are position, rotation and scale, whose switches are off here. From 3 on come
    // the mesh and the colliders.
    for (std::int32_t i = 3; i < kSaveKit2ObjectSaverItemCount; ++i)
        EXPECT_TRUE(Holds(saver, static_cast<SaveKit2ObjectSaverItem>(i))) << i;

    // Everything changed, then loaded back: the stored settings return and the filter's mesh is
    // replaced (the one it held is destroyed).
    const std::size_t meshesBefore = CountMeshes() + 1; // the shared mesh made below
    // From here each setting gets a value other than the saved one, for instance a radius of 0.5
    // against 1.75.
    sphere->set_radius(0.5f);
    sphere->set_center(Vector3{});
    box->set_size(Vector3{1.0f, 1.0f, 1.0f});
    box->set_isTrigger(false);
    capsule->set_height(2.0f);
    capsule->set_direction(1);
    hull->set_convex(false);
    // A shared mesh (an asset other filters may draw) stays; the filter's own instance of it goes.
    RazezAraruz::Mesh* shared = NewTetrahedron();
    filter->set_sharedMesh(shared);
    saver->LoadAll();
    // One frame runs before the meshes are counted, since an object passed to Destroy goes at the
    // end of the frame.
    RunFrames(1, 0.02);
    EXPECT_TRUE(RazezAraruz::Object::IsAlive(shared)) << "a shared mesh is never destroyed";
    auto* loaded = static_cast<RazezAraruz::Mesh*>(filter->get_sharedMesh());
    ASSERT_NE(loaded, nullptr);
    // Meshes created by a load are passed to Made just like those the test builds.
    Made(loaded);
    EXPECT_NE(loaded, shared);
    EXPECT_EQ(scripting::ArrayLength(loaded->get_vertices()), 4u);
    // With N meshes at the first count, the shared one makes N + 1 and the two loaded ones N + 3.
    // An instance left behind by the filter would give N + 4.
    EXPECT_EQ(CountMeshes(), meshesBefore + 2)
        << "the filter's and the mesh collider's loaded meshes were added; the filter's instance went";
    // Exact comparison works because the numbers used are exact in a float.
    EXPECT_EQ(sphere->get_radius(), 1.75f);
    EXPECT_EQ(sphere->get_center().y, 1.0f);
    EXPECT_EQ(box->get_size().z, 4.0f);
    EXPECT_TRUE(box->get_isTrigger());
    EXPECT_EQ(capsule->get_height(), 5.0f);
    EXPECT_EQ(capsule->get_direction(), 0);
    EXPECT_TRUE(hull->get_convex());
    ASSERT_NE(hull->get_sharedMesh(), nullptr);
    Made(hull->get_sharedMesh());

    // A second load replaces the mesh the first one gave the filter, which is destroyed.
    const std::int32_t firstId = loaded->GetInstanceID();
    saver->LoadAll();
    RunFrames(1, 0.02);
    // The lookup goes by the id taken before the second load, so the destroyed mesh is not touched
    // through its old pointer.
    EXPECT_EQ(RazezAraruz::Object::FindObjectFromInstanceID(firstId), nullptr) << "the saver's own mesh goes";
    ASSERT_NE(filter->get_sharedMesh(), nullptr);
    // The second load made new meshes for both the filter and the collider, so both are handed
    // over again.
    Made(filter->get_sharedMesh());
    Made(hull->get_sharedMesh());

    // A saver of the same name on a bare object adds the filter and the colliders it loads into.
    ManagedGameObject* bare = NewObject("crate");
    auto* twin = AddBehaviour<SaveKit2ObjectSaver>(bare);
    ASSERT_NE(twin, nullptr);
    // The sphere switch stays off although the file holds a sphere under this name, which makes
    // the last check of this test meaningful.
    twin->saveMesh = twin->saveBoxCollider = twin->saveCapsuleCollider = true;
    twin->loadOnStart = twin->saveOnDisable = false;
    twin->LoadAll();
    ASSERT_NE(bare->GetComponent<MeshFilter>(), nullptr);
    EXPECT_NE(bare->GetComponent<MeshFilter>()->get_sharedMesh(), nullptr);
    Made(bare->GetComponent<MeshFilter>()->get_sharedMesh());
    ASSERT_NE(bare->GetComponent<BoxCollider>(), nullptr);
    // The stored size was (2, 3, 4), so 3 shows that the added collider was filled and not just
    // created.
    EXPECT_EQ(bare->GetComponent<BoxCollider>()->get_size().y, 3.0f);
    ASSERT_NE(bare->GetComponent<CapsuleCollider>(), nullptr);
    EXPECT_EQ(bare->GetComponent<CapsuleCollider>()->get_height(), 5.0f);
    EXPECT_EQ(bare->GetComponent<SphereCollider>(), nullptr) << "its switch is off";
}

// Items whose component is missing save nothing, and the other items go on.
TEST_F(SaveKit2ObjectSaverTest, AnItemWithoutItsComponentSavesNothing)
{
    SaveKit2ObjectSaver* saver = NewSaver("crate");
    ASSERT_NE(saver, nullptr);
    saver->saveMesh = saver->saveBoxCollider = saver->savePosition = true;
    // The two missing cases differ: the filter exists but has no mesh to write, while the box
    // collider does not exist at all.
    m_Object->AddComponent<RazezAraruz::MeshFilter>();
    // Has to exist before SaveAll, so that messages logged during the save are counted.
    LogCapture capture;
    saver->SaveAll();
    EXPECT_FALSE(Holds(saver, SaveKit2ObjectSaverItem::kMesh)) << "a filter without a mesh";
    EXPECT_FALSE(Holds(saver, SaveKit2ObjectSaverItem::kBoxCollider));
    EXPECT_TRUE(Holds(saver, SaveKit2ObjectSaverItem::kPosition));
    // The skipped items must be passed over quietly, not handed to the writer and reported as
    // unsupported.
    EXPECT_EQ(capture.Count("not supported"), 0u);
}
} // namespace
