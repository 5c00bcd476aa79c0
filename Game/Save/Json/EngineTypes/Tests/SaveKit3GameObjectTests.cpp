// Game objects in JSON saves: the reference header, members, children and components; scene objects
// found again by id, unknown ids made anew, and the stored text of a small scene byte for byte.

#include "Game/Save/Json/EngineTypes/Tests/SaveKit3EngineTestSupport.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleQuaternion.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "ScriptingRuntime/ManagedString.h"

#include "ScriptingRuntime/ManagedArray.h"

#include <regex>

namespace
{
using ManagedGameObject = RazezAraruz::GameObject;
using ManagedTransform = RazezAraruz::Transform;
using RazezAraruz::Vector2;
using RazezAraruz::Vector3;

using SaveKit3GameObjectTest = SaveKit3SceneTest;

TEST_F(SaveKit3GameObjectTest, ASmallSceneIsStoredExactly)
{
    ManagedGameObject* root = NewObject("root");
    ManagedGameObject* leaf = NewObject("leaf", root);
    ManagedGameObject* panel = NewRectObject("panel", root);
    leaf->set_layer(5);
    leaf->set_tag(scripting::StringNew("Player"));
    leaf->get_transform()->set_localPosition(Vector3{1, 2, 3});
    auto* rect = static_cast<RazezAraruz::RectTransform*>(panel->get_transform());
    rect->set_sizeDelta(Vector2{40, 20});
    m_Manager.Start();
    ASSERT_TRUE(SaveKit3::Save("scene", root, File()));

    // The ids are random: they are named in the expected text and must match, each standing for one
    // object throughout.
    const std::string expected =
        "{\"scene\":{\"__type\":\"RazezAraruz.GameObject,RazezAraruz.CoreModule\",\"value\":{"
        "\"_ref\":ROOT,\"transformRef\":ROOTT,\"layer\":0,\"tag\":\"Untagged\",\"name\":\"root\","
        "\"hideFlags\":0,"
        "\"children\":["
        "{\"_ref\":LEAF,\"transformRef\":LEAFT,\"layer\":5,\"tag\":\"Player\",\"name\":\"leaf\","
        "\"hideFlags\":0,"
        "\"children\":[],\"components\":[{\"__type\":\"RazezAraruz.Transform,RazezAraruz.CoreModule\",\"_"
        "ref\":LEAFT,"
        "\"localPosition\":{\"x\":1,\"y\":2,\"z\":3},\"localRotation\":{\"x\":0,\"y\":0,\"z\":0,\"w\":1},"
        "\"localScale\":{\"x\":1,\"y\":1,\"z\":1},\"parent\":{\"_ref\":ROOTT}}]},"
        "{\"_ref\":PANEL,\"transformRef\":PANELT,\"layer\":0,\"tag\":\"Untagged\",\"name\":\"panel\","
        "\"hideFlags\":0,"
        "\"children\":[],\"components\":[{\"__type\":\"RazezAraruz.RectTransform,RazezAraruz.CoreModule\","
        "\"_ref\":PANELT,\"anchorMin\":{\"x\":0.5,\"y\":0.5},\"anchorMax\":{\"x\":0.5,\"y\":0.5},"
        "\"anchoredPosition\":{\"x\":0,\"y\":0},\"sizeDelta\":{\"x\":40,\"y\":20},\"pivot\":{\"x\":0.5,\"y\":"
        "0.5},"
        "\"offsetMin\":{\"x\":-20,\"y\":-10},\"offsetMax\":{\"x\":20,\"y\":10},"
        "\"localPosition\":{\"x\":0,\"y\":0,\"z\":0},\"localRotation\":{\"x\":0,\"y\":0,\"z\":0,\"w\":1},"
        "\"localScale\":{\"x\":1,\"y\":1,\"z\":1},\"parent\":{\"_ref\":ROOTT},\"hideFlags\":0}]}],"
        "\"components\":[{\"__type\":\"RazezAraruz.Transform,RazezAraruz.CoreModule\",\"_ref\":ROOTT,"
        "\"localPosition\":{\"x\":0,\"y\":0,\"z\":0},\"localRotation\":{\"x\":0,\"y\":0,\"z\":0,\"w\":1},"
        "\"localScale\":{\"x\":1,\"y\":1,\"z\":1},\"parent\":null}]}}}";
    std::string withIds = expected;
    const std::pair<const char*, RazezAraruz::Object*> names[] = {{"ROOTT", root->get_transform()},
                                                                  {"ROOT", root},
                                                                  {"LEAFT", leaf->get_transform()},
                                                                  {"LEAF", leaf},
                                                                  {"PANELT", rect},
                                                                  {"PANEL", panel}};
    for (const auto& [name, object] : names)
        withIds = std::regex_replace(withIds, std::regex(std::string(name) + "(?=[,}])"), Id(object));
    EXPECT_EQ(Stored(), withIds);

    // Damaged copies, read in the same scene: every cut and every changed byte loads or fails with
    // the format error (an id past 64 bits with the overflow error, an id changed into one of another
    // kind of object with the engine-reference error), and never names another kind of object.
    const std::string whole = Stored();
    auto check = [&](const std::string& damaged, const std::string& what)
    {
        Store(damaged);
        ManagedGameObject* target = nullptr;
        SaveKit3ErrorKind kind = Load("scene", target);
        const bool unresolved =
            kind == SaveKit3ErrorKind::kNullReference &&
            std::string(SaveKit3LastError().message).find("names an object that is not a") !=
                std::string::npos;
        EXPECT_TRUE(kind == SaveKit3ErrorKind::kNone || kind == SaveKit3ErrorKind::kFormat ||
                    kind == SaveKit3ErrorKind::kKeyNotFound || kind == SaveKit3ErrorKind::kOverflow ||
                    unresolved)
            << what << ": " << SaveKit3ErrorKindName(kind) << " " << SaveKit3LastError().message;
    };
    for (std::size_t length = 0; length < whole.size(); ++length)
        check(whole.substr(0, length), "cut at " + std::to_string(length));
    for (std::size_t i = 0; i < whole.size(); ++i)
        for (char replacement : {'9', 'x', '{', '"'})
        {
            std::string damaged = whole;
            if (damaged[i] == replacement)
                continue;
            damaged[i] = replacement;
            check(damaged, "byte " + std::to_string(i) + " set to " + replacement);
        }
    // The original objects are still the ones the ids name.
    ManagedGameObject* back = nullptr;
    Store(whole);
    ASSERT_EQ(Load("scene", back), SaveKit3ErrorKind::kNone);
    EXPECT_EQ(back, root);
}

TEST_F(SaveKit3GameObjectTest, SceneObjectsAreFoundByIdAndUnknownIdsMadeAnew)
{
    ManagedGameObject* root = NewObject("root");
    ManagedGameObject* leaf = NewObject("leaf", root);
    leaf->set_layer(3);
    leaf->set_tag(scripting::StringNew("Player"));
    leaf->set_hideFlags(RazezAraruz::HideFlags::DontSaveInEditor);
    m_Manager.Start();
    ASSERT_TRUE(SaveKit3::Save("leaf", leaf, File()));

    // In the same scene the stored id finds the object, which gets its members back.
    leaf->set_layer(0);
    leaf->set_tag(scripting::StringNew("Untagged"));
    leaf->set_name(scripting::StringNew("renamed"));
    leaf->set_hideFlags(RazezAraruz::HideFlags::None);
    ManagedGameObject* found = nullptr;
    ASSERT_EQ(Load("leaf", found), SaveKit3ErrorKind::kNone);
    EXPECT_EQ(found, leaf);
    EXPECT_EQ(leaf->get_layer(), 3);
    EXPECT_EQ(Utf8(leaf->get_tag()), "Player");
    EXPECT_EQ(Utf8(leaf->get_name()), "leaf");
    EXPECT_EQ(leaf->get_hideFlags(), RazezAraruz::HideFlags::DontSaveInEditor);
    EXPECT_EQ(leaf->get_transform()->get_parent(), root->get_transform());

    // In a scene that does not know the id, a new object is made and registered with its transform.
    const std::string leafId = Id(leaf);
    const std::string transformId = Id(leaf->get_transform());
    m_Manager.Stop();
    m_Manager.Start();
    ManagedGameObject* made = nullptr;
    ASSERT_EQ(Load("leaf", made), SaveKit3ErrorKind::kNone);
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made, leaf);
    EXPECT_EQ(Utf8(made->get_name()), "leaf");
    EXPECT_EQ(made->get_layer(), 3);
    EXPECT_EQ(Id(made), leafId);
    EXPECT_EQ(Id(made->get_transform()), transformId);
}

TEST_F(SaveKit3GameObjectTest, DamagedOrForeignGameObjectsAreRefused)
{
    const std::string header =
        "{\"g\":{\"__type\":\"RazezAraruz.GameObject,RazezAraruz.CoreModule\",\"value\":";
    ManagedGameObject* target = nullptr;

    // Without a reference manager nothing can name a new game object.
    Store(header + "{\"name\":\"x\"}}}");
    EXPECT_EQ(Load("g", target), SaveKit3ErrorKind::kNullReference);
    EXPECT_NE(std::string(SaveKit3LastError().message).find("SaveKit3ReferenceManager"), std::string::npos);

    m_Manager.Start();
    ManagedGameObject* other = NewObject("other");
    m_Manager->Add(other->get_transform()->GetInstanceID(), 77);
    struct Case
    {
        const char* name;
        std::string value;
    };
    std::string deep;
    for (int i = 0; i < 300; ++i)
        deep += "{\"children\":[";
    const Case cases[] = {
        {"another stored type",
         "{\"__type\":\"RazezAraruz.Transform,RazezAraruz.CoreModule\",\"name\":\"x\"}"},
        {"a component of an unsupported type",
         "{\"_ref\":5,\"components\":[{\"__type\":\"System.Int32,mscorlib\",\"value\":1}]}"},
        {"a component without its type", "{\"_ref\":6,\"components\":[{\"_ref\":1}]}"},
        {"a tag of another kind", "{\"_ref\":10,\"tag\":[]}"},
        {"a transform reference first", "{\"transformRef\":3,\"_ref\":9}"},
        {"children nested past the limit", deep},
    };
    for (const Case& row : cases)
    {
        Store(header + row.value + "}}");
        target = nullptr;
        EXPECT_EQ(Load("g", target), SaveKit3ErrorKind::kFormat) << row.name;
    }

    // References the scene cannot resolve to a game object are engine-reference errors (reported as
    // null references), and nothing is made for them.
    const struct
    {
        const char* name;
        std::string value;
        const char* message;
    } unresolved[] = {
        {"an id naming a transform", "{\"_ref\":77,\"name\":\"x\"}", "not a game object"},
        {"a prefab no reference manager knows",
         "{\"prefabRecord\":{\"sourceId\":99,\"referenceMap\":{}},\"name\":\"x\"}",
         "knows no prefab with the id 99"},
    };
    for (const auto& row : unresolved)
    {
        Store(header + row.value + "}}");
        target = nullptr;
        EXPECT_EQ(Load("g", target), SaveKit3ErrorKind::kNullReference) << row.name;
        EXPECT_NE(std::string(SaveKit3LastError().message).find(row.message), std::string::npos)
            << row.name << ": " << SaveKit3LastError().message;
        EXPECT_EQ(target, nullptr) << row.name;
    }
}
} // namespace
