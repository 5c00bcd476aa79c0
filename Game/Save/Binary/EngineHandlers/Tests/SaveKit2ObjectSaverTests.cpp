// The object saver of binary saves: its defaults, the keys of its items, the transform items saved
// and loaded back, the quit that ends saving, the periodic routine, and the items that wait for
// their handlers.

#include "Game/Save/Binary/EngineHandlers/Tests/SaveKit2EngineObjectTest.h"

#include "Game/Save/Binary/EngineHandlers/SaveKit2ObjectSaver.h"
#include "Game/Save/Binary/SaveKit2.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleQuaternion.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "Tests/LogCapture.h"

#include <cstdio>

namespace
{
using RazezAraruz::Quaternion;
using RazezAraruz::Vector3;

class SaveKit2ObjectSaverTest : public SaveKit2EngineObjectTest
{
protected:
    void TearDown() override
    {
        if (MonoScript* script = FindMonoScriptByClass(SaveKit2ObjectSaver::ManagedClass()))
            DestroyObjectImmediately(script, true);
        SaveKit2EngineObjectTest::TearDown();
    }
    SaveKit2ObjectSaver* NewSaver(const char* name)
    {
        m_Object = NewObject(name);
        return AddBehaviour<SaveKit2ObjectSaver>(m_Object);
    }
    std::string File() const
    {
        return m_Directory.Path() + "/persistent/" + kSaveKit2ObjectSaverDefaultIdentifier;
    }
    bool Stored() const
    {
        std::FILE* file = std::fopen(File().c_str(), "rb");
        return file != nullptr && std::fclose(file) == 0;
    }
    void Forget() const { std::remove(File().c_str()); }
    static bool Holds(SaveKit2ObjectSaver* saver, SaveKit2ObjectSaverItem item)
    {
        return SaveKit2::Exists(saver->KeyOf(item), saver->Settings());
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
    for (std::int32_t i = 0; i < kSaveKit2ObjectSaverItemCount; ++i)
        EXPECT_FALSE(saver->Switch(static_cast<SaveKit2ObjectSaverItem>(i))) << i;
    EXPECT_EQ(saver->Settings().location, SaveKit2Settings::DefaultLocation());

    // All switches off: a disable saves nothing at all.
    saver->set_enabled(false);
    EXPECT_FALSE(Stored());
}

TEST_F(SaveKit2ObjectSaverTest, EachItemHasATagOfTheFirstNameInTheOneTarget)
{
    SaveKit2ObjectSaver* saver = NewSaver("crate");
    ASSERT_NE(saver, nullptr);
    EXPECT_EQ(saver->KeyOf(SaveKit2ObjectSaverItem::kPosition), "objects.dat?tag=crate_position");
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
    transform->set_rotation(Quaternion{0.0f, 0.70710677f, 0.0f, 0.70710677f});
    transform->set_localScale(Vector3{2.0f, 2.0f, 0.5f});
    saver->SaveAll();
    for (SaveKit2ObjectSaverItem item : {SaveKit2ObjectSaverItem::kPosition,
                                         SaveKit2ObjectSaverItem::kRotation, SaveKit2ObjectSaverItem::kScale})
        EXPECT_TRUE(Holds(saver, item)) << SaveKit2ObjectSaverSuffix(item);
    EXPECT_FALSE(Holds(saver, SaveKit2ObjectSaverItem::kMesh));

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
    SaveKit2ObjectSaver* fresh = AddBehaviour<SaveKit2ObjectSaver>(other);
    ASSERT_NE(fresh, nullptr);
    fresh->savePosition = true;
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
    Forget();
    saver->set_enabled(true);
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
    RunFrames(25, 0.02);
    EXPECT_FALSE(Stored()) << "nothing before the first period";
    RunFrames(30, 0.02);
    EXPECT_TRUE(Stored()) << "saved one period after the start";
    Forget();
    RunFrames(55, 0.02);
    EXPECT_TRUE(Stored()) << "and again after the next";

    saver->quitting = true;
    Forget();
    RunFrames(55, 0.02);
    EXPECT_TRUE(Stored()) << "the wake-up after the quit saves once more";
    Forget();
    RunFrames(110, 0.02);
    EXPECT_FALSE(Stored()) << "then the routine has ended";
}

TEST_F(SaveKit2ObjectSaverTest, MeshAndColliderItemsAreReportedAsNotStored)
{
    SaveKit2ObjectSaver* saver = NewSaver("crate");
    ASSERT_NE(saver, nullptr);
    saver->saveMesh = saver->saveBoxCollider = true;
    saver->savePosition = true;
    LogCapture capture;
    saver->SaveAll();
    EXPECT_EQ(capture.Count("is not stored: meshes and colliders have no binary handler"), 2u);
    EXPECT_TRUE(Holds(saver, SaveKit2ObjectSaverItem::kPosition)) << "the other items go on";
    saver->LoadAll();
    EXPECT_EQ(capture.Count("is not loaded: meshes and colliders have no binary handler"), 2u);
}
} // namespace
