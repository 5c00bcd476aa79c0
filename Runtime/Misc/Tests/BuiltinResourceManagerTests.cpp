// Built-in resources over a resource file written by the serialized-file writer into a temporary
// application folder, found through the start-up remap of the default-resource path.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/LogCapture.h"
#include "Tests/Scene/SceneStandIns.h"
#include "Tests/TemporaryDirectory.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
// One object of the written resource file.
struct StoredResource
{
    // Must equal the file identifier of the table row it stands for: 10001, for example, is the
    // object behind "Soft.psd".
    int64_t pathID;
    // The class written to the file, which may differ from the one the table gives for the same
    // identifier.
    const RuntimeTypeRecord* type;
    const char* name; // the stored m_Name, so a loaded object shows where it came from
};

// The part of the error line that doesn't depend on the resource, for counting failures whatever
// was asked for.
const char kLoadError[] = "could not be loaded from the resource file!";

// Builds the full line for one resource. The name goes in unchanged, so an empty one leaves two
// spaces in a row.
std::string LoadErrorFor(const char* name)
{
    return std::string("The resource ") + name + " could not be loaded from the resource file!";
}

// Gives each test its own folder, registry, persistent manager and unregistered resource manager.
// Tests write the resource file and register the table themselves, since several check what
// happens when one of these is missing.
class BuiltinResourceManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
        // Base classes come before the classes derived from them, and the types are initialized
        // once the whole set is known. The remap table and the persistent manager then build on
        // that set.
        ASSERT_TRUE(EditorExtension::RegisterClass("Core"));
        ASSERT_TRUE(NamedObject::RegisterClass("Core"));
        // This virtual call reaches a derived fixture's version, because SetUp runs after
        // construction has finished.
        ASSERT_TRUE(RegisterClasses());
        InitializeAllRuntimeTypes();
        BuildClassIDRemapTable();
        InitPersistentManager();
        ASSERT_NE(GetPersistentManagerPtr(), nullptr);
        // Points the default-resource path at the temporary folder. It has to be in place before a
        // test loads a resource, or the path wouldn't lead to the written file.
        RegisterBuiltinResourceRemaps(GetPersistentManager(), core::string(folder.Path().c_str()));
    }
    void TearDown() override
    {
        // A test may have used the local manager or the global one, so both give up their objects
        // before the count. Anything still alive fails the test here, even if its own checks
        // passed.
        manager.UnloadAllBuiltinResources();
        GetBuiltinResourceManager().UnloadAllBuiltinResources();
        EXPECT_EQ(GetLiveObjectCount(), 0u);
        // The persistent manager goes while the types still exist; the registry is taken down
        // last.
        CleanupPersistentManager();
        ClearClassIDRemapTable();
        DestroyObjectTablesAndTypeRegistry();
    }

    // The full stand-in set; a fixture below registers fewer classes.
    virtual bool RegisterClasses()
    {
        // The chain stops at the first class that fails, and SetUp then reports it. Component
        // comes before Transform, which builds on it.
        return Component::RegisterClass("Core") && GameObject::RegisterGameObjectClass("Core") &&
               Transform::RegisterTransformClass("Core") && RegisterGameManagerClasses() &&
               RegisterSceneStandInClasses();
    }

    // Writes "<folder>/Data/durez default resources" with the objects (ascending path IDs).
    void WriteResourceFile(const std::vector<StoredResource>& objects)
    {
        SerializedFileWriter writer;
        for (const StoredResource& stored : objects)
        {
            // A live object serves only as a model for the type description and the bytes. It is
            // deleted once added, so writing a file leaves the live-object count unchanged.
            Object* model =
                ProduceObjectFromType(nullptr, stored.type, 0, kMemBaseObject, kCreateObjectDefault);
            ASSERT_NE(model, nullptr) << stored.type->className;
            model->SetName(stored.name);
            const size_t typeIndex = writer.AddTypeForObject(*model);
            writer.AddObject(stored.pathID, typeIndex, *model);
            DeleteObjectInternal(model);
        }
        // The writer needs an existing folder. The file name must match the one the start-up remap
        // leads to.
        std::filesystem::create_directories(folder.Path() + "/Data");
        ASSERT_TRUE(writer.WriteFile(folder.Path() + "/Data/durez default resources"));
    }

    // The file most tests use: a few rows of the table, one of them stored under another class.
    void WriteDefaultFile()
    {
        // The stored names differ from the names requests use, so a test can tell that an object
        // really came from the file. 10100, 10102 and 10103 share the name "Arial.ttf" in the
        // table under three classes. Most rows have no object here, which gives the tests entries
        // that can't be loaded.
        WriteResourceFile({
            {17, Shader::GetClassRuntimeType(), "stored error shader"},
            {10001, Texture2D::GetClassRuntimeType(), "stored soft"},
            {10100, Material::GetClassRuntimeType(), "stored font material"},
            {10102, Font::GetClassRuntimeType(), "stored font"},
            {10103, Texture2D::GetClassRuntimeType(), "stored font texture"},
            {10202, Mesh::GetClassRuntimeType(), "stored cube"},
            // The table says Texture2D; the file holds a material.
            {10401, Material::GetClassRuntimeType(), "stored wrong class"},
        });
    }

    // Turns null into readable text, so a missing object fails a comparison instead of crashing
    // the test.
    static std::string NameOf(const Object* object)
    {
        return object != nullptr ? object->GetName() : "<null>";
    }

    // Declared before the manager and so destroyed after it; the folder outlives the manager that
    // reads from it.
    TemporaryDirectory folder{"builtin-resources"};
    BuiltinResourceManager manager;
};

TEST_F(BuiltinResourceManagerTest, RegistrationMapsEveryRowAndLoadsNothing)
{
    WriteDefaultFile();
    // Taken after the file is written. The model objects are gone by then, so any rise would come
    // from registration.
    const size_t liveBefore = GetLiveObjectCount();
    manager.RegisterBuiltinResources();
    EXPECT_TRUE(manager.IsRegistered());
    EXPECT_STREQ(manager.GetResourcePath().c_str(), "Library/durez default resources");

    // Every row's class is registered here: the whole table, 61 rows.
    const dynamic_array<BuiltinResourceEntry>& entries = manager.GetEntries();
    ASSERT_EQ(entries.size(), 61u);
    // A strict "less" between neighbours proves two things at once: the table is sorted, and no
    // name and class pair occurs twice.
    for (size_t i = 1; i < entries.size(); ++i)
        EXPECT_TRUE(BuiltinResourceEntryLess(entries[i - 1], entries[i])) << entries[i].name;

    // The identifiers are those the start-up remap's spelling of the path gives.
    PersistentManager& persistent = GetPersistentManager();
    for (const BuiltinResourceEntry& entry : entries)
    {
        EXPECT_NE(entry.instanceID, 0) << entry.name;
        // The manager spells the path with a capital L and this call with a small one. Equal
        // identifiers show that both spellings name the same file.
        EXPECT_EQ(entry.instanceID, persistent.GetInstanceIDFromPathAndPathID(
                                        "library/durez default resources", entry.fileIdentifier))
            << entry.name;
        // InstanceIDMapFind only looks among loaded objects and doesn't load one, so null means
        // that the identifier is reserved but the object isn't there yet.
        EXPECT_EQ(InstanceIDMapFind(entry.instanceID), nullptr) << entry.name;
    }
    EXPECT_EQ(GetLiveObjectCount(), liveBefore);

    // One name under three classes sits in class-ID order: Material 21, Texture2D 28, Font 128.
    size_t arial = 0;
    // If the name were absent the loop would end at the table's size, and the check below would
    // stop the test before it indexes three entries past that point.
    while (arial < entries.size() && std::strcmp(entries[arial].name, "Arial.ttf") != 0)
        ++arial;
    ASSERT_LE(arial + 3, entries.size());
    EXPECT_EQ(entries[arial].type, Material::GetClassRuntimeType());
    EXPECT_EQ(entries[arial + 1].type, Texture2D::GetClassRuntimeType());
    EXPECT_EQ(entries[arial + 2].type, Font::GetClassRuntimeType());
    // The file identifiers run 10100, 10103, 10102, so they can't be what orders the three
    // entries.
    EXPECT_EQ(entries[arial].fileIdentifier, 10100);
    EXPECT_EQ(entries[arial + 1].fileIdentifier, 10103);
    EXPECT_EQ(entries[arial + 2].fileIdentifier, 10102);

    // The instance-ID query loads nothing either.
    const int32_t soft = manager.GetBuiltinResourceInstanceID(Texture2D::GetClassRuntimeType(), "Soft.psd");
    EXPECT_NE(soft, 0);
    EXPECT_EQ(InstanceIDMapFind(soft), nullptr);
    // Zero means no entry. The class must match exactly, so the base class Texture doesn't find a
    // Texture2D, and the name must match in case.
    EXPECT_EQ(manager.GetBuiltinResourceInstanceID(Texture::GetClassRuntimeType(), "Soft.psd"), 0);
    EXPECT_EQ(manager.GetBuiltinResourceInstanceID(Texture2D::GetClassRuntimeType(), "soft.psd"), 0);
    // Dereferencing the identifier loads the object from the file.
    Object* loaded = ObjectFromInstanceID(soft);
    EXPECT_EQ(NameOf(loaded), "stored soft");
    // Asking by name gives the object that the identifier already loaded, not a second copy.
    EXPECT_EQ(manager.GetBuiltinResource<Texture2D>("Soft.psd"), loaded);
}

TEST_F(BuiltinResourceManagerTest, LoadsOnFirstRequestAndHandsOutTheSameObject)
{
    WriteDefaultFile();
    manager.RegisterBuiltinResources();
    // Opened before the first request, so the count at the end covers the loads of all four
    // resources.
    LogCapture capture;
    Shader* shader = manager.GetBuiltinResource<Shader>("Internal-ErrorShader.shader");
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(NameOf(shader), "stored error shader");
    EXPECT_TRUE(shader->IsPersistent());
    // The object carries the identifier that registration reserved, so identifiers obtained before
    // loading remain good afterwards.
    EXPECT_EQ(shader->GetInstanceID(), manager.GetBuiltinResourceInstanceID(Shader::GetClassRuntimeType(),
                                                                            "Internal-ErrorShader.shader"));
    EXPECT_EQ(manager.GetBuiltinResource<Shader>("Internal-ErrorShader.shader"), shader);

    // One name, three classes, three objects.
    Object* material = manager.GetBuiltinResource(Material::GetClassRuntimeType(), "Arial.ttf");
    Object* font = manager.GetBuiltinResource(Font::GetClassRuntimeType(), "Arial.ttf");
    Object* texture = manager.GetBuiltinResource(Texture2D::GetClassRuntimeType(), "Arial.ttf");
    EXPECT_EQ(NameOf(material), "stored font material");
    EXPECT_EQ(NameOf(font), "stored font");
    EXPECT_EQ(NameOf(texture), "stored font texture");
    // Three comparisons are needed to show that three objects are distinct; two would leave one
    // pair open.
    EXPECT_TRUE(material != font && font != texture && material != texture);
    EXPECT_TRUE(material->Is<Material>() && font->Is<Font>() && texture->Is<Texture2D>());
    EXPECT_EQ(capture.Count(kLoadError), 0u);
}

// The class is kept by name and looked up inside the test, because type records exist only once
// the fixture has registered them.
struct FailedRequest
{
    const char* what;
    const char* className;
    const char* name;
};

TEST_F(BuiltinResourceManagerTest, MissingOrWrongObjectsLogTheErrorLineAndGiveNull)
{
    WriteDefaultFile();
    manager.RegisterBuiltinResources();
    // The requests fail at two stages. Most find no row for the exact name and class. The last
    // three do find one, but the file has no such object or, for "EscToExit_back.png", holds a
    // Material where a Texture2D is expected. The caller sees the same result in both cases.
    const FailedRequest cases[] = {
        {"a base class of the entry's class", "Texture", "Soft.psd"},
        {"a name in another case", "Font", "arial.ttf"},
        {"a name in another case", "Shader", "internal-errorshader.shader"},
        {"a name with a trailing space", "Shader", "Internal-ErrorShader.shader "},
        {"a name the table lacks", "Shader", "Missing.shader"},
        {"an empty name", "Shader", ""},
        {"a class the table has no row of for the name", "Mesh", "Soft.psd"},
        {"the skin, which the file lacks", "MonoBehaviour", "GameSkin/GameSkin.guiskin"},
        {"an entry whose object the file lacks", "Texture2D", "EscToExit_text.png"},
        {"an entry whose stored object has another class", "Texture2D", "EscToExit_back.png"},
    };
    for (const FailedRequest& request : cases)
    {
        // A new capture for each row allows an exact count: one error line and nothing else from
        // the layers below.
        LogCapture capture;
        const RuntimeTypeRecord* type = FindRuntimeTypeByName(request.className);
        ASSERT_NE(type, nullptr) << request.className;
        EXPECT_EQ(manager.GetBuiltinResource(type, request.name), nullptr) << request.what;
        const std::vector<CapturedLogEntry> entries = capture.entries();
        ASSERT_EQ(entries.size(), 1u) << request.what;
        EXPECT_EQ(entries[0].message, LoadErrorFor(request.name)) << request.what;
        EXPECT_EQ(entries[0].type, kLogTypeError) << request.what;
    }
    // A name with a NUL inside does not stand for the name before the NUL.
    {
        LogCapture capture;
        // The length of 11 covers the nine letters, the NUL and the "x", so the name isn't equal
        // to the row's. The logged text ends at the NUL, which is why the line below looks like a
        // failure for plain "Arial.ttf".
        EXPECT_EQ(manager.GetBuiltinResource(Font::GetClassRuntimeType(), core::string("Arial.ttf\0x", 11)),
                  nullptr);
        EXPECT_EQ(capture.Count(LoadErrorFor("Arial.ttf").c_str()), 1u);
    }
    // A failed request changes nothing: the table and a good request are as before.
    EXPECT_EQ(manager.GetEntries().size(), 61u);
    // The failures above, including one for this same name under another class, don't stop the
    // right pair from loading.
    EXPECT_NE(manager.GetBuiltinResource<Texture2D>("Soft.psd"), nullptr);
}

TEST_F(BuiltinResourceManagerTest, BeforeRegistrationOnlySoftIsLookedUp)
{
    WriteDefaultFile();
    ASSERT_FALSE(manager.IsRegistered());
    LogCapture capture;
    // Before registration a request gives null without a log line, even for names the table will
    // later contain. The one exception is the exact spelling "Soft.psd"; the lower-case form stays
    // silent too.
    EXPECT_EQ(manager.GetBuiltinResource<Shader>("Internal-ErrorShader.shader"), nullptr);
    EXPECT_EQ(manager.GetBuiltinResource<Font>("Arial.ttf"), nullptr);
    EXPECT_EQ(manager.GetBuiltinResource<Texture2D>("soft.psd"), nullptr);
    EXPECT_EQ(capture.entries().size(), 0u);

    // "Soft.psd" is looked up in the still empty table, so it fails with the error line.
    EXPECT_EQ(manager.GetBuiltinResource<Texture2D>("Soft.psd"), nullptr);
    EXPECT_EQ(capture.Count(LoadErrorFor("Soft.psd").c_str()), 1u);
    // Counts everything logged so far, so the three earlier requests are confirmed silent once
    // more.
    EXPECT_EQ(capture.entries().size(), 1u);

    // The earlier failures aren't remembered: the same manager serves both names once its table is
    // filled.
    manager.RegisterBuiltinResources();
    EXPECT_EQ(NameOf(manager.GetBuiltinResource<Texture2D>("Soft.psd")), "stored soft");
    EXPECT_EQ(NameOf(manager.GetBuiltinResource<Shader>("Internal-ErrorShader.shader")),
              "stored error shader");
}

TEST_F(BuiltinResourceManagerTest, UnloadThenReloadReadsAFreshObject)
{
    WriteDefaultFile();
    manager.RegisterBuiltinResources();
    const RuntimeTypeRecord* font = Font::GetClassRuntimeType();
    const int32_t id = manager.GetBuiltinResourceInstanceID(font, "Arial.ttf");
    Object* first = manager.GetBuiltinResource(font, "Arial.ttf");
    ASSERT_NE(first, nullptr);
    // Marks the object in memory. If the unload kept it, the next request would return this name
    // instead of the stored one.
    first->SetName("changed in memory");
    Object* other = manager.GetBuiltinResource(Material::GetClassRuntimeType(), "Arial.ttf");
    ASSERT_NE(other, nullptr);

    LogCapture capture;
    // Deletes the object but keeps its entry, so the identifier stays the same and a later request
    // can load it again.
    manager.UnloadBuiltinResource(font, "Arial.ttf");
    EXPECT_EQ(InstanceIDMapFind(id), nullptr);
    // Only that entry's object went; the entry stays.
    EXPECT_EQ(InstanceIDMapFind(other->GetInstanceID()), other);
    EXPECT_EQ(manager.GetBuiltinResourceInstanceID(font, "Arial.ttf"), id);

    Object* again = manager.GetBuiltinResource(font, "Arial.ttf");
    ASSERT_NE(again, nullptr);
    // The stored name, not a different address, is the proof of a new read, as a freed address may
    // be used again.
    EXPECT_EQ(again->GetInstanceID(), id);
    EXPECT_EQ(NameOf(again), "stored font"); // read from the file again, not the old object

    // An entry never loaded, an unknown pair and a base class: nothing happens, nothing is logged.
    const size_t live = GetLiveObjectCount();
    // The cube has both a row and a stored object but was never requested. Unloading it must not
    // load it first, which the unchanged live count confirms.
    manager.UnloadBuiltinResource(Mesh::GetClassRuntimeType(), "Cube.fbx");
    manager.UnloadBuiltinResource(Mesh::GetClassRuntimeType(), "NoSuch.fbx");
    manager.UnloadBuiltinResource(Texture::GetClassRuntimeType(), "Arial.ttf");
    // A null name is accepted and does nothing.
    manager.UnloadBuiltinResource(font, nullptr);
    EXPECT_EQ(GetLiveObjectCount(), live);
    EXPECT_EQ(NameOf(manager.GetBuiltinResource<Mesh>("Cube.fbx")), "stored cube");
    EXPECT_EQ(capture.entries().size(), 0u);
}

TEST_F(BuiltinResourceManagerTest, UnloadAllDeletesTheObjectsAndASecondRegistrationServesAgain)
{
    WriteDefaultFile();
    const size_t liveBefore = GetLiveObjectCount();
    manager.RegisterBuiltinResources();
    ASSERT_NE(manager.GetBuiltinResource<Shader>("Internal-ErrorShader.shader"), nullptr);
    ASSERT_NE(manager.GetBuiltinResource<Mesh>("Cube.fbx"), nullptr);
    ASSERT_NE(manager.GetBuiltinResource<Texture2D>("Soft.psd"), nullptr);
    // Three requests add exactly three objects, so loading one resource doesn't bring in others
    // from the file.
    EXPECT_EQ(GetLiveObjectCount(), liveBefore + 3);

    manager.UnloadAllBuiltinResources();
    // Unlike unloading a single resource, this also empties the table, so identifier lookups give
    // 0 until the next registration.
    EXPECT_EQ(manager.GetEntries().size(), 0u);
    EXPECT_EQ(GetLiveObjectCount(), liveBefore);
    EXPECT_EQ(
        manager.GetBuiltinResourceInstanceID(Shader::GetClassRuntimeType(), "Internal-ErrorShader.shader"),
        0);

    // Registration works again on the emptied manager, and the shader is read from the file once
    // more.
    manager.RegisterBuiltinResources();
    EXPECT_EQ(manager.GetEntries().size(), 61u);
    EXPECT_EQ(NameOf(manager.GetBuiltinResource<Shader>("Internal-ErrorShader.shader")),
              "stored error shader");
}

TEST_F(BuiltinResourceManagerTest, RegisteringTwiceKeepsOneEntryPerPair)
{
    WriteDefaultFile();
    manager.RegisterBuiltinResources();
    Object* soft = manager.GetBuiltinResource<Texture2D>("Soft.psd");
    ASSERT_NE(soft, nullptr);
    // Registers again while an object is loaded. The table must stay at 61 entries rather than
    // grow to 122.
    manager.RegisterBuiltinResources();
    EXPECT_EQ(manager.GetEntries().size(), 61u);
    // The identifiers are stable, so the loaded object is still the one handed out.
    EXPECT_EQ(manager.GetBuiltinResource<Texture2D>("Soft.psd"), soft);
}

TEST_F(BuiltinResourceManagerTest, SingleRegistrationRefusesDuplicatesAndIncompleteEntries)
{
    WriteDefaultFile();
    manager.RegisterBuiltinResources();
    LogCapture capture;
    // The name and class form the key. A different file identifier doesn't make the pair new, so
    // 99 is refused and the existing entry stays.
    EXPECT_EQ(manager.RegisterBuiltinResource(99, "Soft.psd", Texture2D::GetClassRuntimeType()), 0);
    EXPECT_EQ(manager.RegisterBuiltinResource(99, nullptr, Texture2D::GetClassRuntimeType()), 0);
    EXPECT_EQ(manager.RegisterBuiltinResource(99, "Extra.psd", nullptr), 0);
    // The three refusals each leave one log entry and no row in the table.
    EXPECT_EQ(capture.entries().size(), 3u);
    EXPECT_EQ(manager.GetEntries().size(), 61u);

    // A new pair is appended; once sorted it is found, and a name in another case is a new pair.
    const int32_t extra =
        manager.RegisterBuiltinResource(10001, "soft.psd", Texture2D::GetClassRuntimeType());
    EXPECT_NE(extra, 0);
    // Registration only appends, while lookups rely on sorted order, so the table must be sorted
    // before the new pair is asked for.
    manager.SortEntries();
    EXPECT_EQ(manager.GetBuiltinResourceInstanceID(Texture2D::GetClassRuntimeType(), "soft.psd"), extra);
    // Same file identifier, same object as the "Soft.psd" entry.
    EXPECT_EQ(manager.GetBuiltinResource<Texture2D>("soft.psd"),
              manager.GetBuiltinResource<Texture2D>("Soft.psd"));

    // A fresh manager has no path yet: nothing to map the identifier in.
    BuiltinResourceManager fresh;
    // The refusal returns 0 and adds nothing, so no entry without a usable identifier gets into
    // the table.
    EXPECT_EQ(fresh.RegisterBuiltinResource(17, "X", Shader::GetClassRuntimeType()), 0);
    EXPECT_EQ(fresh.GetEntries().size(), 0u);
}

// One comparison of two entries. Only "a before b" is recorded, so an equal pair and a reversed
// pair both expect false.
struct OrderCase
{
    const char* nameA;
    const char* classA; // null: an entry without a class
    const char* nameB;
    const char* classB;
    bool aBeforeB;
};

TEST_F(BuiltinResourceManagerTest, EntryOrderComparesNamesBytewiseThenClassIDs)
{
    // Names decide first, by byte value: "B" is 66 and "a" is 97, so the capital leads, and a name
    // that is a prefix of another comes before it. On equal names a missing class precedes any
    // class, then the lower class ID wins. Equal entries give false, as sorting needs a strict
    // order.
    const OrderCase cases[] = {
        {"a", "Shader", "b", "Shader", true},
        {"B", "Shader", "a", "Shader", true}, // bytes: capitals first
        {"a", "Shader", "ab", "Shader", true},
        {"a", nullptr, "a", "Material", true},
        {"a", "Material", "a", nullptr, false},
        {"a", nullptr, "a", nullptr, false},
        {"a", "Material", "a", "Texture2D", true}, // 21 before 28
        {"a", "Font", "a", "Texture2D", false},    // 128 after 28
        {"a", "Shader", "a", "Shader", false},
    };
    for (const OrderCase& c : cases)
    {
        // The last two fields are zero in both entries, so only the name and the class can decide
        // the result.
        const BuiltinResourceEntry a{c.nameA, c.classA != nullptr ? FindRuntimeTypeByName(c.classA) : nullptr,
                                     0, 0};
        const BuiltinResourceEntry b{c.nameB, c.classB != nullptr ? FindRuntimeTypeByName(c.classB) : nullptr,
                                     0, 0};
        EXPECT_EQ(BuiltinResourceEntryLess(a, b), c.aBeforeB)
            << c.nameA << "/" << (c.classA ? c.classA : "-") << " vs " << c.nameB << "/"
            << (c.classB ? c.classB : "-");
    }
}

TEST_F(BuiltinResourceManagerTest, TheGlobalManagerServesTheShorthands)
{
    WriteDefaultFile();
    BuiltinResourceManager& global = GetBuiltinResourceManager();
    EXPECT_EQ(&global, &GetBuiltinResourceManager());
    // The global manager has its own table, separate from the fixture's, and has to be registered
    // itself.
    global.RegisterBuiltinResources();
    // The free functions pass the request to the global manager, so both forms return the same
    // object.
    Shader* shader = GetBuiltinResource<Shader>("Internal-ErrorShader.shader");
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(GetBuiltinResource(Shader::GetClassRuntimeType(), "Internal-ErrorShader.shader"), shader);
    LogCapture capture;
    // A failure through the shorthand gives the same error line as one through the manager.
    EXPECT_EQ(GetBuiltinResource(Texture::GetClassRuntimeType(), "Soft.psd"), nullptr);
    EXPECT_EQ(capture.Count(LoadErrorFor("Soft.psd").c_str()), 1u);
}

TEST_F(BuiltinResourceManagerTest, TheManagedRequestsNativeHalfRefusesAnEmptyPath)
{
    WriteDefaultFile();
    GetBuiltinResourceManager().RegisterBuiltinResources();
    LogCapture capture;
    // Starts at a value the first call must not return, so that call has to write the status
    // itself.
    ScriptingBuiltinResourceStatus status = ScriptingBuiltinResourceStatus::kFound;
    for (const char* className : {"Shader", "Texture2D", "Texture"})
    {
        // An empty path is refused before the class matters: a class with rows, a base class
        // without any and a null class get the same status. No error line is logged, unlike an
        // empty name passed to the manager.
        EXPECT_EQ(GetScriptingBuiltinResource(FindRuntimeTypeByName(className), "", status), nullptr);
        EXPECT_EQ(status, ScriptingBuiltinResourceStatus::kInvalidPath) << className;
    }
    EXPECT_EQ(GetScriptingBuiltinResource(nullptr, "", status), nullptr);
    EXPECT_EQ(status, ScriptingBuiltinResourceStatus::kInvalidPath);
    EXPECT_EQ(capture.entries().size(), 0u);

    Object* font = GetScriptingBuiltinResource(Font::GetClassRuntimeType(), "Arial.ttf", status);
    EXPECT_EQ(status, ScriptingBuiltinResourceStatus::kFound);
    // The scripting entry point and the native shorthand share the global manager and so hand out
    // one object.
    EXPECT_EQ(font, GetBuiltinResource<Font>("Arial.ttf"));
    ASSERT_NE(font, nullptr);

    // A managed class without an engine class of its own maps to none: the error line, not found.
    EXPECT_EQ(GetScriptingBuiltinResource(nullptr, "Arial.ttf", status), nullptr);
    EXPECT_EQ(status, ScriptingBuiltinResourceStatus::kNotFound);
    EXPECT_EQ(capture.Count(LoadErrorFor("Arial.ttf").c_str()), 1u);
}

TEST_F(BuiltinResourceManagerTest, ADamagedOrMissingResourceFileGivesNullAndTheErrorLine)
{
    const std::string path = folder.Path() + "/Data/durez default resources";
    // Describes how the resource file is spoiled before the requests are made.
    struct FileCase
    {
        const char* what;
        bool write;
        size_t keepBytes; // 0: the whole file replaced by a few bytes of text
    };
    // In keepBytes, 0 and 1 are markers: 0 asks for text in place of the file and 1 for half of
    // its length. Other values are the number of bytes kept, such as 24.
    const FileCase cases[] = {
        {"no file", false, 0},
        {"text instead of a serialized file", true, 0},
        {"the header only", true, 24},
        {"half of the file", true, 1},
    };
    for (const FileCase& c : cases)
    {
        // Removing a file that doesn't exist is no error, so the first case can run this too.
        std::filesystem::remove(path);
        if (c.write)
        {
            // A good file is written first, even when it is replaced afterwards: this creates the
            // folder and gives the truncated cases real content to cut.
            WriteDefaultFile();
            const size_t size = std::filesystem::file_size(path);
            if (c.keepBytes == 0)
                folder.Write("Data/durez default resources", "not a resource file");
            else
                std::filesystem::resize_file(path, c.keepBytes == 1 ? size / 2 : c.keepBytes);
        }
        // A new manager for each case starts without entries or objects left over from the case
        // before.
        BuiltinResourceManager local;
        // Registration doesn't depend on the file's contents; the damage only shows when an object
        // is requested.
        local.RegisterBuiltinResources();
        LogCapture capture;
        EXPECT_EQ(local.GetBuiltinResource<Shader>("Internal-ErrorShader.shader"), nullptr) << c.what;
        EXPECT_EQ(local.GetBuiltinResource<Mesh>("Cube.fbx"), nullptr) << c.what;
        EXPECT_EQ(capture.Count(LoadErrorFor("Internal-ErrorShader.shader").c_str()), 1u) << c.what;
        EXPECT_EQ(capture.Count(LoadErrorFor("Cube.fbx").c_str()), 1u) << c.what;
        // Lets go of the entries before this manager leaves scope, as the fixture's TearDown
        // doesn't know about it.
        local.UnloadAllBuiltinResources();
        // The next case opens its file afresh.
        GetPersistentManager().UnloadStreamByPath("library/durez default resources",
                                                  StreamUnloadMode::kForgetExcludedPathIDs);
    }
}

TEST_F(BuiltinResourceManagerTest, WithoutAPersistentManagerNothingIsRegistered)
{
    CleanupPersistentManager();
    LogCapture capture;
    // Instance identifiers come from the persistent manager, so without one the registration stops
    // with a single error line and leaves no partial table.
    manager.RegisterBuiltinResources();
    EXPECT_FALSE(manager.IsRegistered());
    EXPECT_EQ(manager.GetEntries().size(), 0u);
    EXPECT_EQ(capture.entries().size(), 1u);
    EXPECT_EQ(capture.entries()[0].type, kLogTypeError);
    InitPersistentManager(); // for the tear-down
}

// Only a few of the table's classes are registered: the other rows are left out, silently.
class BuiltinResourcePartialRegistryTest : public BuiltinResourceManagerTest
{
protected:
    // Replaces the set that the base SetUp registers. Texture comes first because Texture2D
    // derives from it.
    bool RegisterClasses() override
    {
        return Texture::RegisterClass("Core", {}) && Texture2D::RegisterClass("Core", {}) &&
               Shader::RegisterClass("Core", {});
    }
};

TEST_F(BuiltinResourcePartialRegistryTest, RowsOfUnregisteredClassesAreLeftOutSilently)
{
    // No resource file is written for this test, so the empty log also shows that registration
    // doesn't look for the file.
    LogCapture capture;
    manager.RegisterBuiltinResources();
    EXPECT_EQ(capture.entries().size(), 0u);
    // Four shaders and thirty-three textures.
    size_t shaders = 0;
    size_t textures = 0;
    for (const BuiltinResourceEntry& entry : manager.GetEntries())
    {
        shaders += entry.type == Shader::GetClassRuntimeType() ? 1 : 0;
        textures += entry.type == Texture2D::GetClassRuntimeType() ? 1 : 0;
    }
    EXPECT_EQ(shaders, 4u);
    EXPECT_EQ(textures, 33u);
    // The two counts must add up to the whole table, which rules out rows of any other class. Of
    // the 61 rows 37 remain, so 24 were left out.
    EXPECT_EQ(manager.GetEntries().size(), shaders + textures);
    // Confirms that the reduced registry really lacks a class the full table uses.
    EXPECT_EQ(FindRuntimeTypeByName("Mesh"), nullptr);
}
} // namespace
