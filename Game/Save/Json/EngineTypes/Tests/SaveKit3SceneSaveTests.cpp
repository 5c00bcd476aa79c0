// A whole scene through the kit's static interface and the engine's own services: game objects with
// transforms and rect transforms, a prefab instance made at run time, an animation curve and an
// audio clip, saved with the defaults object's settings into the persistent data folder
// ($XDG_DATA_HOME/vantorel) and loaded back into the same objects by their reference ids, plain and
// encrypted.

#include "Game/Save/Json/EngineTypes/Tests/SaveKit3EngineTestSupport.h"

#include "Game/Save/Json/EngineTypes/SaveKit3Components.h"
#include "Managed/RazezAraruz.AudioModule/AudioModule.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCurves.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleQuaternion.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"

#include <cmath>
#include <cstdlib>
#include <optional>

namespace
{
using ManagedGameObject = RazezAraruz::GameObject;
using RazezAraruz::AnimationCurve;
using RazezAraruz::AudioClip;
using RazezAraruz::Quaternion;
using RazezAraruz::RectTransform;
using RazezAraruz::Vector2;
using RazezAraruz::Vector3;

// Saves a small scene, a curve and a clip through calls that pass no settings, changes or destroys
// the scene's objects, then loads everything and compares it. The fixture makes those calls work:
// it redirects the user folders to a temporary one, sets the engine services, and offers a
// defaults component through a resource manager. InstallDefaults has to run before the first save,
// since the path and encryption come from there. SaveAndLoadTheScene is the whole course, and the
// two tests run it without and with encryption.
ManagedGameObject* Child(ManagedGameObject* object, std::int32_t index)
{
    return object->get_transform()->GetChild(index)->get_gameObject();
}

// The tolerance of 1e-5 is absolute and tight for angles: floats near 90 lie about 7.6e-6 apart,
// so a rotation of 90 degrees may be off by a single step after its way through a quaternion.
void ExpectNear(Vector3 actual, Vector3 expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-5f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-5f) << what;
}

// Exact comparison. The numbers it is used with, such as 0.25, 0.75 and -20, are held exactly by a
// float.
void ExpectEqual(Vector2 actual, Vector2 expected, const char* what)
{
    EXPECT_EQ(actual.x, expected.x) << what;
    EXPECT_EQ(actual.y, expected.y) << what;
}

// Puts services, a resource manager and default settings that the whole process shares in place
// for one test. TearDown has to take the manager and the defaults away again.
class SaveKit3SceneSaveTest : public SaveKit3SceneTest
{
protected:
    void SetUp() override
    {
        SaveKit3SceneTest::SetUp();
        // The engine's services: the real persistent folder (under this test's folder) and the
        // defaults object from the resources.
        m_UserFolders.UseAsUserFolders();
        // Set after the base SetUp, so that these services are the ones in force. The kit is given
        // a pointer to a member, which lives as long as the test.
        SetSaveKit3Services(&m_Engine);
        m_Resources = NewManagerObject<ResourceManager>();
        ASSERT_NE(m_Resources, nullptr);
        // Resource look-ups reach the manager through this context slot; InstallDefaults fills its
        // container, and TearDown empties the slot.
        SetManagerInContext(kManagerResourceManager, m_Resources);
    }
    void TearDown() override
    {
        // Looked up by ID, so objects already gone are passed over.
        for (std::int32_t id : m_Made)
            if (RazezAraruz::Object* made = RazezAraruz::Object::FindObjectFromInstanceID(id))
                RazezAraruz::Object::DestroyImmediate(made);
        // Still null if the test stopped before it made the curve.
        if (m_Curve != nullptr)
            m_Curve->Finalize();
        // The two component classes that the tests add may each have a script object tied to them.
        // It is destroyed here, and a class without one is skipped.
        for (scripting::ClassRecord* klass : {SaveKit3Prefab::ManagedClass(), SaveKit3DefaultSettings::ManagedClass()})
            if (MonoScript* script = FindMonoScriptByClass(klass))
                DestroyObjectImmediately(script, true);
        SetManagerInContext(kManagerResourceManager, nullptr);
        // Later tests of this process must not see this test's defaults.
        SaveKit3Settings::ResetDefaultSettings();
        SaveKit3SceneTest::TearDown();
    }

    // The defaults object of the game's data: a resource game object with its defaults component.
    void InstallDefaults(const SaveKit3Settings& settings)
    {
        // The resource container refers to native objects, so the holder is made natively and its
        // managed side is fetched to take the component.
        GameObject* native = NewGameObject("savekit3 defaults");
        auto* holder = static_cast<ManagedGameObject*>(ManagedObjectForNative(native));
        auto* component = Add<SaveKit3DefaultSettings>(holder);
        ASSERT_NE(component, nullptr);
        component->settings = SaveKit3SerializableSettings::New(settings);
        m_Resources->m_Container.emplace(core::string(kSaveKit3DefaultsResourcePath), PPtr<Object>(native));
        // The reset comes after the object is registered, so that the next use of the defaults
        // reads this object and not settings obtained earlier.
        SaveKit3Settings::ResetDefaultSettings();
    }

    // Spells the path out instead of asking the kit for it, so a save into another folder shows up
    // as a missing file.
    std::string PersistentFile(const std::string& name) const
    {
        return m_UserFolders.Path() + "/data/vantorel/" + name;
    }

    void SaveAndLoadTheScene(SaveKit3EncryptionType encryption);

    TemporaryDirectory m_UserFolders{"savekit3-user"};
    SaveKit3EngineServices m_Engine;
    ResourceManager* m_Resources = nullptr;
    // The curve that is saved. The one loaded back is finalized in the test body.
    AnimationCurve* m_Curve = nullptr;
    // Instance IDs of the clips and the remade tile, noted as soon as each exists so that a check
    // failing later does not leave them behind.
    std::vector<std::int32_t> m_Made;
};

// A fatal check returns from this function, which is the whole body of both tests, so nothing runs
// on after a failure.
void SaveKit3SceneSaveTest::SaveAndLoadTheScene(SaveKit3EncryptionType encryption)
{
    SaveKit3Settings defaults = SaveKit3Settings::BuiltInDefaults();
    defaults.path = "progress.json";
    defaults.encryptionType = encryption;
    if (encryption != SaveKit3EncryptionType::kNone)
        defaults.encryptionPassword = "a password of this test's build";
    InstallDefaults(defaults);

    // The scene: a level with a player, a panel of the interface and a tile made from a prefab.
    ManagedGameObject* level = NewObject("level");
    ManagedGameObject* player = NewObject("player", level);
    ManagedGameObject* panel = NewRectObject("panel", level);
    // The lambda keeps the prefab's own tile and gem in a scope of their own, apart from the
    // instance that is also called tile below.
    SaveKit3Prefab* prefab = [&]
    {
        ManagedGameObject* tile = NewObject("tile");
        ManagedGameObject* gem = NewObject("gem", tile);
        auto* marker = Add<SaveKit3Prefab>(tile);
        marker->prefabId = 31;
        // The ids 1 to 4 name the tile, the gem and their transforms inside the prefab, so that
        // the parts of an instance can be told apart. The check of the gem's id at the end depends
        // on this.
        marker->AddLocalReference(tile, 1);
        marker->AddLocalReference(tile->get_transform(), 2);
        marker->AddLocalReference(gem, 3);
        marker->AddLocalReference(gem->get_transform(), 4);
        return marker;
    }();
    ASSERT_NE(prefab, nullptr);
    m_Manager.Start();
    // The number given here must agree with the marker's prefabId, because the load has to get
    // from the stored tile back to this prefab.
    m_Manager->AddPrefab(prefab->GetInstanceID(), 31);
    // Made under the level after the player and the panel, so it is the third child, at index 2.
    auto* tile = RazezAraruz::Object::Instantiate<ManagedGameObject>(prefab->get_gameObject(), level->get_transform());
    ASSERT_NE(tile, nullptr);

    player->set_layer(3);
    player->set_tag(scripting::StringNew("Player"));
    player->get_transform()->set_localPosition(Vector3{1.5f, -2, 0.25f});
    player->get_transform()->set_localRotation(Quaternion::Euler(0, 90, 0));
    player->get_transform()->set_localScale(Vector3{2, 2, 2});
    auto* rect = static_cast<RectTransform*>(panel->get_transform());
    rect->set_anchorMin(Vector2{0, 0.25f});
    rect->set_anchorMax(Vector2{1, 0.75f});
    rect->set_pivot(Vector2{0, 1});
    rect->set_anchoredPosition(Vector2{12, -8});
    rect->set_sizeDelta(Vector2{-20, 64});
    tile->get_transform()->set_localPosition(Vector3{4, 0, -3});
    // The layer is changed on the instance and not on the prefab, so finding 9 after the load
    // shows that the state of a child comes from the record.
    Child(tile, 0)->set_layer(9);

    // The curve runs from value 1 at time 0 to value 5 at time 2, the span sampled after the load.
    m_Curve = AnimationCurve::EaseInOut(0, 1, 2, 5);
    AudioClip* clip = AudioClip::Create(scripting::StringNew("jingle"), 50, 2, 11025, false);
    ASSERT_NE(clip, nullptr);
    m_Made.push_back(clip->GetInstanceID());
    // Fifty samples in each of two channels make 100 floats.
    scripting::Array* samples = scripting::ArrayNew(scripting::SingleClass(), 100, nullptr);
    // The halved cosine stays between -0.5 and 0.5.
    for (std::size_t i = 0; i < 100; ++i)
        scripting::ArrayData<float>(samples)[i] = std::cos(static_cast<float>(i) * 0.21f) / 2.0f;
    ASSERT_TRUE(clip->SetData(samples, 0));

    // Saved with the defaults: three keys of one file in the persistent data folder.
    ASSERT_TRUE(SaveKit3::Save("level", level)) << SaveKit3LastError().message;
    ASSERT_TRUE(SaveKit3::Save("speed", m_Curve)) << SaveKit3LastError().message;
    ASSERT_TRUE(SaveKit3::Save("jingle", clip)) << SaveKit3LastError().message;
    const std::string file = PersistentFile("progress.json");
    ASSERT_TRUE(std::ifstream(file).good()) << file;
    // No file with the temporary suffix may remain beside the finished one.
    EXPECT_FALSE(std::ifstream(file + kSaveKit3TemporarySuffix).good());
    std::ifstream in(file, std::ios::binary);
    const std::string stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Searching backwards from position 0 can match at the very start alone, so this checks the
    // first key and type. The encrypted file must not even show a key name.
    if (encryption == SaveKit3EncryptionType::kNone)
        EXPECT_EQ(stored.rfind("{\"jingle\":{\"__type\":\"RazezAraruz.AudioClip,", 0), 0u) << stored.substr(0, 80);
    else
        EXPECT_EQ(stored.find("level"), std::string::npos);
    std::optional<std::vector<std::string>> keys = SaveKit3::GetKeys();
    ASSERT_TRUE(keys.has_value());
    // The key saved last comes first: the saves ran level, speed, jingle.
    EXPECT_EQ(*keys, (std::vector<std::string>{"jingle", "speed", "level"}));

    // The ids are noted while the objects still exist, since the tile and its gem are destroyed
    // below.
    const std::string levelId = Id(level);
    const std::string playerId = Id(player);
    const std::string panelId = Id(panel);
    const std::string tileId = Id(tile);
    const std::string gemId = Id(Child(tile, 0));

    // The scene changes after the save; the tile made at run time is gone, as in a new session.
    player->set_layer(0);
    player->set_tag(scripting::StringNew("Untagged"));
    player->set_name(scripting::StringNew("renamed"));
    player->get_transform()->set_localPosition(Vector3{0, 0, 0});
    player->get_transform()->set_localScale(Vector3{1, 1, 1});
    rect->set_anchorMin(Vector2{0.5f, 0.5f});
    rect->set_anchorMax(Vector2{0.5f, 0.5f});
    rect->set_pivot(Vector2{0.5f, 0.5f});
    rect->set_sizeDelta(Vector2{1, 1});
    RazezAraruz::Object::DestroyImmediate(tile);
    // The player and the panel remain, so a third child after the load can only be the remade
    // tile.
    ASSERT_EQ(level->get_transform()->get_childCount(), 2);

    // Loaded back: the scene's own objects are found by their ids and get their state back.
    ManagedGameObject* loaded = nullptr;
    // The pointer passed in is null, so the level has to be found through the id in the record.
    ASSERT_TRUE(SaveKit3::LoadInto("level", loaded)) << SaveKit3LastError().message;
    EXPECT_EQ(loaded, level);
    EXPECT_EQ(Id(level), levelId);
    EXPECT_EQ(Id(player), playerId);
    EXPECT_EQ(Id(panel), panelId);
    EXPECT_EQ(player->get_layer(), 3);
    EXPECT_EQ(Utf8(player->get_tag()), "Player");
    EXPECT_EQ(Utf8(player->get_name()), "player");
    EXPECT_EQ(player->get_transform()->get_parent(), level->get_transform());
    ExpectNear(player->get_transform()->get_localPosition(), Vector3{1.5f, -2, 0.25f}, "player position");
    ExpectNear(player->get_transform()->get_localScale(), Vector3{2, 2, 2}, "player scale");
    ExpectNear(player->get_transform()->get_localEulerAngles(), Vector3{0, 90, 0}, "player rotation");
    // The rect transform must be the same object as before, filled in place and not replaced.
    EXPECT_EQ(panel->get_transform(), rect);
    EXPECT_EQ(rect->get_parent(), level->get_transform());
    ExpectEqual(rect->get_anchorMin(), Vector2{0, 0.25f}, "anchorMin");
    ExpectEqual(rect->get_anchorMax(), Vector2{1, 0.75f}, "anchorMax");
    ExpectEqual(rect->get_pivot(), Vector2{0, 1}, "pivot");
    ExpectEqual(rect->get_anchoredPosition(), Vector2{12, -8}, "anchoredPosition");
    ExpectEqual(rect->get_sizeDelta(), Vector2{-20, 64}, "sizeDelta");

    // The tile is made again from its prefab, under the level, with its stored ids and pose.
    ASSERT_EQ(level->get_transform()->get_childCount(), 3);
    ManagedGameObject* madeTile = Child(level, 2);
    m_Made.push_back(madeTile->GetInstanceID());
    // The tile carries the prefab component but must be an instance, not the prefab itself.
    EXPECT_NE(madeTile, prefab->get_gameObject());
    EXPECT_NE(madeTile->GetComponent<SaveKit3Prefab>(), nullptr);
    EXPECT_EQ(Id(madeTile), tileId);
    ExpectNear(madeTile->get_transform()->get_localPosition(), Vector3{4, 0, -3}, "tile position");
    ASSERT_EQ(madeTile->get_transform()->get_childCount(), 1);
    EXPECT_EQ(Id(Child(madeTile, 0)), gemId);
    EXPECT_EQ(Child(madeTile, 0)->get_layer(), 9);

    // The curve and the clip come back as new values equal to the saved ones.
    AnimationCurve* curve = nullptr;
    ASSERT_TRUE(SaveKit3::Load("speed", curve)) << SaveKit3LastError().message;
    ASSERT_NE(curve, nullptr);
    EXPECT_NE(curve, m_Curve);
    EXPECT_EQ(curve->get_length(), m_Curve->get_length());
    // Times between the two ends are sampled as well, so the shape of the curve has to survive and
    // not just its end values.
    for (float time : {0.0f, 0.3f, 1.0f, 1.7f, 2.0f})
        EXPECT_EQ(curve->Evaluate(time), m_Curve->Evaluate(time)) << time;
    // TearDown knows just the saved curve, so this one is finalized here.
    curve->Finalize();
    AudioClip* clipBack = nullptr;
    ASSERT_TRUE(SaveKit3::Load("jingle", clipBack)) << SaveKit3LastError().message;
    ASSERT_NE(clipBack, nullptr);
    m_Made.push_back(clipBack->GetInstanceID());
    EXPECT_EQ(Utf8(clipBack->get_name()), "jingle");
    EXPECT_EQ(clipBack->get_samples(), 50);
    EXPECT_EQ(clipBack->get_channels(), 2);
    EXPECT_EQ(clipBack->get_frequency(), 11025);
    scripting::Array* read = scripting::ArrayNew(scripting::SingleClass(), 100, nullptr);
    ASSERT_TRUE(clipBack->GetData(read, 0));
    // The samples must be equal to the last bit. A fatal check stops at the first difference
    // instead of reporting up to 100 of them.
    for (std::size_t i = 0; i < 100; ++i)
        ASSERT_EQ(scripting::ArrayData<float>(read)[i], scripting::ArrayData<float>(samples)[i]) << i;
}

// Without encryption the file's readable beginning is checked too.
TEST_F(SaveKit3SceneSaveTest, ASceneSavesToThePersistentFolderAndLoadsBackById)
{
    SaveAndLoadTheScene(SaveKit3EncryptionType::kNone);
}

// With encryption a password is set in the defaults. The loads receive no password themselves, so
// it has to reach them from there as well.
TEST_F(SaveKit3SceneSaveTest, AnEncryptedSceneSavesAndLoadsBackById)
{
    SaveAndLoadTheScene(SaveKit3EncryptionType::kAes);
}
} // namespace
