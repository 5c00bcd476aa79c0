// The save kit's components in JSON saves: prefab instances stored by their prefab and made again,
// objects that save themselves left out of their parents, the auto-save manager, the defaults
// object from the resources, and audio clips with their samples.

#include "Game/Save/Json/EngineTypes/Tests/SaveKit3EngineTestSupport.h"

#include "Game/Save/Json/EngineTypes/SaveKit3Components.h"
#include "Managed/RazezAraruz.AudioModule/AudioModule.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Guid.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "Tests/LogCapture.h"

#include <cmath>

namespace
{
using ManagedGameObject = RazezAraruz::GameObject;
using RazezAraruz::AudioClip;

// A plain substring search, so a test can pin one fragment of the stored JSON without fixing the
// ids and members around it.
bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// Adds prefabs and audio clips to the scene fixture. Both need care that its sweep over game
// objects does not give: clips are noted by id and destroyed one by one, and the script assets are
// looked up by managed class.
class SaveKit3ComponentTest : public SaveKit3SceneTest
{
protected:
    // A prefab "tile" with a child "gem", its marker listing the root, its transform and the child.
    SaveKit3Prefab* NewPrefab(std::int64_t prefabId)
    {
        ManagedGameObject* tile = NewObject("tile");
        ManagedGameObject* gem = NewObject("gem", tile);
        auto* marker = Add<SaveKit3Prefab>(tile);
        EXPECT_NE(marker, nullptr);
        marker->prefabId = prefabId;
        // The local ids 1 to 4 are distinct and cover both objects and both transforms.
        marker->AddLocalReference(tile, 1);
        marker->AddLocalReference(tile->get_transform(), 2);
        marker->AddLocalReference(gem, 3);
        marker->AddLocalReference(gem->get_transform(), 4);
        return marker;
    }
    void TearDown() override
    {
        // Clips are not game objects, so the base sweep would not reach them. An id whose clip is
        // already gone finds nothing and is skipped.
        for (std::int32_t id : m_Clips)
            if (RazezAraruz::Object* clip = RazezAraruz::Object::FindObjectFromInstanceID(id))
                RazezAraruz::Object::DestroyImmediate(clip);
        // The script assets managed AddComponent made for the kit's components.
        for (scripting::ClassRecord* klass :
             {SaveKit3Prefab::ManagedClass(), SaveKit3AutoSave::ManagedClass(), SaveKit3AutoSaveMgr::ManagedClass(),
              SaveKit3DefaultSettings::ManagedClass(), SaveKit3MarkerA::ManagedClass(), SaveKit3MarkerB::ManagedClass()})
            if (MonoScript* script = FindMonoScriptByClass(klass))
                DestroyObjectImmediately(script, true);
        // Runs last because it destroys the remaining game objects and then takes the services and
        // the engine down, which the lookups above still use.
        SaveKit3SceneTest::TearDown();
    }
    // Destroyed after the test.
    AudioClip* Clip(AudioClip* clip)
    {
        // Null passes through unrecorded, so the call can wrap a result that may hold no clip and
        // still be compared.
        if (clip != nullptr)
            m_Clips.push_back(clip->GetInstanceID());
        return clip;
    }
    // The hierarchy hangs on the transforms, so the step to a child goes object, transform, child
    // transform, object. The index starts at 0.
    static ManagedGameObject* Child(ManagedGameObject* object, std::int32_t index)
    {
        return object->get_transform()->GetChild(index)->get_gameObject();
    }

    // Instance ids instead of pointers, so a clip destroyed during the test is found missing and
    // not touched again.
    std::vector<std::int32_t> m_Clips;
};

// Runs three scenes over one file: the first saves an instance, the second knows only the prefab
// and must build a new instance, and the third knows neither and must refuse. Stopping and
// starting the manager between them makes it forget what was registered.
TEST_F(SaveKit3ComponentTest, APrefabInstanceIsMadeAgainFromItsPrefab)
{
    SaveKit3Prefab* prefab = NewPrefab(77);
    m_Manager.Start();
    // The prefab is registered under the number its marker carries, because the stored record
    // names it by that number alone. This has to be done again after each restart that should know
    // the prefab.
    m_Manager->AddPrefab(prefab->GetInstanceID(), 77);
    auto* instance = RazezAraruz::Object::Instantiate<ManagedGameObject>(prefab->get_gameObject());
    ASSERT_NE(instance, nullptr);
    instance->get_transform()->set_localPosition(RazezAraruz::Vector3{4, 5, 6});
    // One change on the root and one on the child, both on the instance. The prefab keeps its own
    // values, so finding 4, 5, 6 and layer 9 later shows that they came from the file.
    Child(instance, 0)->set_layer(9);
    ASSERT_TRUE(SaveKit3::Save("tile", instance, File()));
    const std::string stored = Stored();
    // The instance is named by its prefab record, not by a reference of its own.
    EXPECT_TRUE(Contains(stored, "\"value\":{\"prefabRecord\":{\"sourceId\":77,\"referenceMap\":{"));
    EXPECT_FALSE(Contains(stored, "\"value\":{\"_ref\""));
    // The ids are copied out as text while this manager still runs, since the restart below drops
    // its record of the instance.
    const std::string instanceId = Id(instance);
    const std::string gemId = Id(Child(instance, 0));

    // A scene that knows the prefab but not the instance makes a new instance under the stored ids.
    m_Manager.Stop();
    m_Manager.Start();
    m_Manager->AddPrefab(prefab->GetInstanceID(), 77);
    ManagedGameObject* made = nullptr;
    ASSERT_EQ(Load("tile", made), SaveKit3ErrorKind::kNone) << SaveKit3LastError().message;
    ASSERT_NE(made, nullptr);
    // The first instance is still in the scene, so the load could wrongly hand back either that
    // one or the prefab itself.
    EXPECT_NE(made, instance);
    EXPECT_NE(made, prefab->get_gameObject());
    EXPECT_EQ(Id(made), instanceId);
    // The new instance already brings its gem from the prefab. The stored child has to be matched
    // to it, not added as a second one.
    ASSERT_EQ(made->get_transform()->get_childCount(), 1);
    EXPECT_EQ(Id(Child(made, 0)), gemId);
    EXPECT_EQ(Child(made, 0)->get_layer(), 9);
    RazezAraruz::Vector3 position = made->get_transform()->get_localPosition();
    EXPECT_EQ(position.x, 4.0f);
    EXPECT_EQ(position.z, 6.0f);
    // Load noted only the root's id, so the child is added by hand. The teardown looks up each id
    // first, so a child already destroyed with its parent does no harm.
    m_Loaded.push_back(Child(made, 0)->GetInstanceID());

    // A scene that does not know the prefab refuses the record.
    m_Manager.Stop();
    m_Manager.Start();
    ManagedGameObject* none = nullptr;
    // The prefab was not registered after this restart, so its number leads to nothing. The
    // message has to name 77, so that the prefab which was not found can be told from the error.
    EXPECT_EQ(Load("tile", none), SaveKit3ErrorKind::kNullReference);
    EXPECT_TRUE(Contains(SaveKit3LastError().message, "77"));
}

// Tests both ways an auto-save component trims a save: on a child it takes that child out of the
// parent's entry, and with its flag off it drops the children of its own object.
TEST_F(SaveKit3ComponentTest, ObjectsThatSaveThemselvesAreLeftOutOfTheirParents)
{
    ManagedGameObject* root = NewObject("root");
    // This child has no auto-save and acts as the control: it must stay in the first save while
    // its sibling is left out.
    NewObject("kept", root);
    ManagedGameObject* own = NewObject("own", root);
    ASSERT_NE(Add<SaveKit3AutoSave>(own), nullptr);
    m_Manager.Start();
    ASSERT_TRUE(SaveKit3::Save("root", root, File()));
    EXPECT_TRUE(Contains(Stored(), "\"name\":\"kept\""));
    EXPECT_FALSE(Contains(Stored(), "\"name\":\"own\""));

    // An object whose auto-save keeps its children out stores no children at all.
    auto* rootSave = Add<SaveKit3AutoSave>(root);
    ASSERT_NE(rootSave, nullptr);
    EXPECT_TRUE(rootSave->saveChildren);
    rootSave->saveChildren = false;
    // The same key is written to the same file again, so this entry has to replace the first one.
    // If the old text stayed, the name "kept" would still be found.
    ASSERT_TRUE(SaveKit3::Save("root", root, File()));
    EXPECT_FALSE(Contains(Stored(), "\"children\""));
    EXPECT_FALSE(Contains(Stored(), "\"name\":\"kept\""));
}

TEST_F(SaveKit3ComponentTest, TheKitsSmallComponentsHaveTheirStoredShape)
{
    // The auto-save marker: the save-children flag first, a second flag, an engine-object reference.
    scripting::ClassRecord* autoSave = SaveKit3AutoSave::ManagedClass();
    // An assert, not an expectation, because the loop below reads the fields at index 0 to 2.
    ASSERT_EQ(scripting::ClassGetFieldCount(autoSave), 3u);
    // The rows are in field order, since each is compared with the field at the same index. Moving
    // a field in the component therefore fails here even if its name and type are unchanged.
    const std::pair<const char*, scripting::ClassRecord*> fields[] = {
        {"saveChildren", scripting::BooleanClass()},
        {"extraFlag", scripting::BooleanClass()},
        {"extraReference", RazezAraruz::Object::ManagedClass()},
    };
    for (std::size_t i = 0; i < 3; ++i)
    {
        scripting::FieldRecord* field = scripting::ClassGetField(autoSave, i);
        EXPECT_STREQ(scripting::FieldGetName(field), fields[i].first);
        EXPECT_EQ(scripting::TypeGetClass(scripting::FieldGetType(field)), fields[i].second) << fields[i].first;
    }
    ManagedGameObject* holder = NewObject("holder");
    auto* marker = Add<SaveKit3AutoSave>(holder);
    ASSERT_NE(marker, nullptr);
    EXPECT_TRUE(marker->saveChildren);
    EXPECT_TRUE(marker->extraFlag);
    EXPECT_EQ(marker->extraReference, nullptr);

    // The two components without fields: registered in the game's assembly, added and kept like
    // any component, left out of their object's save.
    NewObject("child", holder);
    for (scripting::ClassRecord* klass : {SaveKit3MarkerA::ManagedClass(), SaveKit3MarkerB::ManagedClass()})
    {
        ASSERT_NE(klass, nullptr);
        EXPECT_EQ(scripting::ClassGetFieldCount(klass), 0u) << scripting::ClassGetName(klass);
        EXPECT_EQ(scripting::ClassGetImage(klass), scripting::ClassGetImage(SaveKit3AutoSave::ManagedClass()));
    }
    ASSERT_NE(Add<SaveKit3MarkerA>(holder), nullptr);
    ASSERT_NE(Add<SaveKit3MarkerB>(holder), nullptr);
    m_Manager.Start();
    ASSERT_TRUE(SaveKit3::Save("holder", holder, File()));
    EXPECT_FALSE(Contains(Stored(), "SaveKit3Marker"));
    // The layer was 0 when the object was saved. Changing it to 2 first means that the 0 read
    // after the load can only have come from the file.
    holder->set_layer(2);
    ManagedGameObject* back = nullptr;
    ASSERT_EQ(Load("holder", back), SaveKit3ErrorKind::kNone) << SaveKit3LastError().message;
    // The manager has kept running since the save, so it still knows the holder under its stored
    // id. The load fills that object in place and makes no new one.
    EXPECT_EQ(back, holder);
    EXPECT_EQ(holder->get_layer(), 0);
    EXPECT_NE(holder->GetComponent<SaveKit3MarkerA>(), nullptr);
    EXPECT_NE(holder->GetComponent<SaveKit3MarkerB>(), nullptr);
    // The same component as before, not an equal one: loading must not remove and add again what
    // the file leaves out.
    EXPECT_EQ(holder->GetComponent<SaveKit3AutoSave>(), marker);
}

// Calls the manager's event methods by hand and follows one cycle: collect, save on quit, change
// the objects, load. The end checks the two cases in which nothing may be written.
TEST_F(SaveKit3ComponentTest, TheAutoSaveManagerSavesAndLoadsItsObjects)
{
    ManagedGameObject* a = NewObject("a");
    ManagedGameObject* b = NewObject("b");
    Add<SaveKit3AutoSave>(a);
    Add<SaveKit3AutoSave>(b);
    ManagedGameObject* holder = NewObject("holder");
    auto* manager = Add<SaveKit3AutoSaveMgr>(holder);
    ASSERT_NE(manager, nullptr);
    // Awake collects both objects and finds nothing stored.
    manager->Awake();
    // Two and not three: the holder carries the manager but no auto-save of its own.
    EXPECT_EQ(scripting::ArrayLength(manager->autoSaves), 2u);
    const std::string key = Utf8(manager->key);
    scripting::Guid parsed{};
    // The key names the manager's entry in the file, so its form is checked by parsing it as a
    // GUID, not by comparing it with a fixed text.
    EXPECT_TRUE(scripting::GuidParse(key, parsed)) << key;
    EXPECT_EQ(manager->saveEvent, 1);
    EXPECT_EQ(manager->loadEvent, 1);
    // Points the manager at the test's scene file, so that Stored and Store work on the same text
    // that it writes and reads.
    manager->settings = SaveKit3SerializableSettings::New(File());

    m_Manager.Start();
    a->set_layer(4);
    manager->OnApplicationQuit();
    ASSERT_TRUE(Contains(Stored(), "{\"" + key + "\":{\"__type\":"));
    // Both objects are changed after the save, in different members, so the load has to restore
    // each of them: layer 4 on the first and the name "b" on the second.
    a->set_layer(0);
    b->set_name(scripting::StringNew("renamed"));
    EXPECT_TRUE(manager->Load());
    EXPECT_EQ(a->get_layer(), 4);
    EXPECT_EQ(Utf8(b->get_name()), "b");

    // With no object to track nothing is written; a save event of 0 never saves.
    manager->autoSaves = nullptr;
    Store("{}");
    // Having nothing to save counts as success, and the file keeps the text just stored.
    EXPECT_TRUE(manager->Save());
    EXPECT_EQ(Stored(), "{}");
    // Fills the list again, so that the unchanged file below is due to the save event of 0 and not
    // to an empty list.
    manager->Collect();
    manager->saveEvent = 0;
    manager->OnApplicationQuit();
    EXPECT_EQ(Stored(), "{}");
}

// Takes the lookup one step further each time: no resource at the path, an object without the
// component, a component with usable settings, then one with an unknown code.
TEST_F(SaveKit3ComponentTest, TheDefaultsComeFromTheResources)
{
    auto* resources = NewManagerObject<ResourceManager>();
    ASSERT_NE(resources, nullptr);
    SetManagerInContext(kManagerResourceManager, resources);
    SaveKit3EngineServices engine;
    SaveKit3Settings loaded(false);
    {
        LogCapture log;
        // Each refusal has a log capture of its own, so a message from one step cannot satisfy the
        // check of another.
        EXPECT_FALSE(engine.LoadDefaults(loaded));
        EXPECT_TRUE(log.Contains("missing from the resources"));
    }

    GameObject* native = NewGameObject("defaults");
    auto* holder = static_cast<ManagedGameObject*>(ManagedObjectForNative(native));
    // The object is put straight into the resource manager's container under the path that the
    // lookup uses, so no built resource file is needed.
    resources->m_Container.emplace(core::string(kSaveKit3DefaultsResourcePath), PPtr<Object>(native));
    {
        LogCapture log;
        EXPECT_FALSE(engine.LoadDefaults(loaded));
        EXPECT_TRUE(log.Contains("carries no save settings"));
    }
    auto* component = Add<SaveKit3DefaultSettings>(holder);
    ASSERT_NE(component, nullptr);
    SaveKit3Settings wanted = SaveKit3Settings::BuiltInDefaults();
    wanted.path = "progress.json";
    wanted.encryptionType = SaveKit3EncryptionType::kAes;
    wanted.encryptionPassword = "from the build";
    wanted.bufferSize = 512;
    // The settings are converted twice, here into the component's serializable form and in
    // LoadDefaults back again. A member lost on either way shows in the checks below.
    component->settings = SaveKit3SerializableSettings::New(wanted);
    ASSERT_TRUE(engine.LoadDefaults(loaded));
    EXPECT_EQ(loaded.path, "progress.json");
    EXPECT_EQ(loaded.encryptionType, SaveKit3EncryptionType::kAes);
    EXPECT_EQ(loaded.encryptionPassword, "from the build");
    EXPECT_EQ(loaded.bufferSize, 512);

    // Codes that name nothing are refused, not used.
    component->settings->location = 7;
    {
        LogCapture log;
        // The other members still hold the values accepted above, so a single unknown code is
        // enough to refuse the whole set.
        EXPECT_FALSE(engine.LoadDefaults(loaded));
        EXPECT_TRUE(log.Contains("unknown location 7"));
    }
    // The context outlives this test's use of the manager, so the entry is cleared before the
    // teardown.
    SetManagerInContext(kManagerResourceManager, nullptr);
}

TEST_F(SaveKit3ComponentTest, AudioClipsKeepTheirSamples)
{
    AudioClip* clip = Clip(AudioClip::Create(scripting::StringNew("beep"), 100, 2, 22050, false));
    ASSERT_NE(clip, nullptr);
    // 100 sample frames of 2 channels make 100 * 2 = 200 values.
    scripting::Array* samples = scripting::ArrayNew(scripting::SingleClass(), 200, nullptr);
    // Most of these values have no short decimal form. The exact comparison after the load
    // therefore shows that the JSON text keeps the full precision of a float.
    for (std::size_t i = 0; i < 200; ++i)
        scripting::ArrayData<float>(samples)[i] = std::sin(static_cast<float>(i) * 0.37f) / 3.0f;
    ASSERT_TRUE(clip->SetData(samples, 0));
    ASSERT_TRUE(SaveKit3::Save("clip", clip, File()));
    // The format members stand before the data. The order matters, because the reader refuses data
    // that comes before its format, as a case below shows.
    EXPECT_TRUE(Contains(Stored(),
                         "\"value\":{\"name\":\"beep\",\"samples\":100,\"channels\":2,\"frequency\":22050,"
                         "\"sampleData\":["));

    // Starts as null, so the load has to make the clip itself.
    AudioClip* back = nullptr;
    SaveKit3Settings file = File();
    ASSERT_TRUE(SaveKit3::LoadInto("clip", back, &file)) << SaveKit3LastError().message;
    ASSERT_NE(Clip(back), nullptr);
    EXPECT_NE(back, clip);
    EXPECT_EQ(Utf8(back->get_name()), "beep");
    EXPECT_EQ(back->get_samples(), 100);
    EXPECT_EQ(back->get_channels(), 2);
    EXPECT_EQ(back->get_frequency(), 22050);
    scripting::Array* read = scripting::ArrayNew(scripting::SingleClass(), 200, nullptr);
    ASSERT_TRUE(back->GetData(read, 0));
    for (std::size_t i = 0; i < 200; ++i)
        ASSERT_EQ(scripting::ArrayData<float>(read)[i], scripting::ArrayData<float>(samples)[i]) << i;

    // Stored clips that cannot be made: no clip, the format error; a clip without samples is null.
    struct Case
    {
        const char* name;
        const char* value;
        // The expected outcome; kNone stands for a load that succeeds and yields null.
        SaveKit3ErrorKind kind;
    };
    // The count needed is samples times channels. For "fewer values" that is 2 * 2 = 4 with 3
    // given. For the overflow row it is 2147483647 * 4 = 8589934588, which cut to 32 signed bits
    // would be -4 and slip under an upper limit.
    const Case cases[] = {
        {"no sample data", "{\"name\":\"x\",\"samples\":1,\"channels\":1,\"frequency\":8000}",
         SaveKit3ErrorKind::kNone},
        {"data before the format", "{\"sampleData\":[0],\"samples\":1,\"channels\":1,\"frequency\":8000}",
         SaveKit3ErrorKind::kFormat},
        {"negative channels", "{\"samples\":2,\"channels\":-1,\"frequency\":8000,\"sampleData\":[0,0]}",
         SaveKit3ErrorKind::kFormat},
        {"past the limit", "{\"samples\":67108864,\"channels\":2,\"frequency\":8000,\"sampleData\":[]}",
         SaveKit3ErrorKind::kFormat},
        {"product overflowing 32 bits",
         "{\"samples\":2147483647,\"channels\":4,\"frequency\":1,\"sampleData\":[]}",
         SaveKit3ErrorKind::kFormat},
        {"fewer values", "{\"samples\":2,\"channels\":2,\"frequency\":8000,\"sampleData\":[0,0,0]}",
         SaveKit3ErrorKind::kFormat},
        {"zero frequency", "{\"samples\":1,\"channels\":1,\"frequency\":0,\"sampleData\":[0]}",
         SaveKit3ErrorKind::kFormat},
    };
    for (const Case& row : cases)
    {
        Store("{\"clip\":{\"__type\":\"RazezAraruz.AudioClip,RazezAraruz.AudioModule\",\"value\":" +
              std::string(row.value) + "}}");
        // Starts at a real clip, so a load that leaves the target alone is told apart from one
        // that sets it to null.
        AudioClip* target = clip;
        bool loaded = SaveKit3::LoadInto("clip", target, &file);
        // The last error is asked for only after a failed load; on success the row expects kNone.
        EXPECT_EQ(loaded ? SaveKit3ErrorKind::kNone : SaveKit3LastError().kind, row.kind) << row.name;
        // Read as a new clip or none: never the target given, and no clip for a refused one.
        EXPECT_EQ(Clip(target), nullptr) << row.name;
    }
}

TEST_F(SaveKit3ComponentTest, AudioClipCreateAndDataRefuseBadArguments)
{
    // Managed exceptions arrive in C++ as this wrapper type. Another type is not caught here and
    // fails the test instead of counting as a refusal.
    auto raises = [](auto&& call)
    {
        try
        {
            call();
        }
        catch (const scripting::Ra2DizExceptionWrapper&)
        {
            return true;
        }
        return false;
    };
    EXPECT_TRUE(raises([] { AudioClip::Create(nullptr, 1, 1, 1, false); }));
    EXPECT_TRUE(raises([] { AudioClip::Create(scripting::StringNew("a"), 0, 1, 1, false); }));
    EXPECT_TRUE(raises([] { AudioClip::Create(scripting::StringNew("a"), 1, 0, 1, false); }));
    EXPECT_TRUE(raises([] { AudioClip::Create(scripting::StringNew("a"), 1, 1, -5, false); }));
    // 1 << 25 is 33554432, and times 4 channels that makes 134217728 values, the same product as
    // the stored case "past the limit".
    EXPECT_TRUE(raises([] { AudioClip::Create(scripting::StringNew("a"), 1 << 25, 4, 1, false); }));
    AudioClip* clip = Clip(AudioClip::Create(scripting::StringNew("a"), 4, 1, 8000, true));
    scripting::Array* two = scripting::ArrayNew(scripting::SingleClass(), 2, nullptr);
    scripting::ArrayData<float>(two)[0] = 0.5f;
    scripting::ArrayData<float>(two)[1] = -0.5f;
    EXPECT_TRUE(raises([&] { clip->SetData(nullptr, 0); }));
    // The clip has 4 frames, numbered 0 to 3, so an offset of 4 is already outside.
    EXPECT_TRUE(raises([&] { clip->SetData(two, 4); }));
    EXPECT_TRUE(raises([&] { clip->GetData(two, -1); }));
    // From frame 3 on only one value fits: the copy stops at the clip's end.
    ASSERT_TRUE(clip->SetData(two, 3));
    scripting::Array* all = scripting::ArrayNew(scripting::SingleClass(), 4, nullptr);
    ASSERT_TRUE(clip->GetData(all, 0));
    // Frame 2 is still silent, so the write began exactly at frame 3. That frame took 0.5, and the
    // second value, -0.5, was dropped.
    EXPECT_EQ(scripting::ArrayData<float>(all)[2], 0.0f);
    EXPECT_EQ(scripting::ArrayData<float>(all)[3], 0.5f);
}
} // namespace
