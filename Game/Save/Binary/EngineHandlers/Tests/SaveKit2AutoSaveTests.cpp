// The scene auto-save of binary saves: new ids, a scene saved and loaded back with its objects'
// state and component records, an empty scene's lone end marker, prefab instances made again from
// the prefab list or as empty objects, an empty name and a -1 layer leaving the object as it is,
// destroyed prefab instances before a load, and crafted records refused or skipped cleanly.

#include "Game/Save/Binary/EngineHandlers/Tests/SaveKit2EngineObjectTest.h"

#include "Game/Save/Binary/EngineHandlers/SaveKit2UserTypes.h"
#include "Game/Save/Binary/SaveKit2.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "ScriptingRuntime/Dictionary.h"
#include "ScriptingRuntime/HashSet.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/StackQueue.h"
#include "Tests/LogCapture.h"

#include <fstream>
#include <iterator>
#include <set>

namespace
{
using RazezAraruz::Object;

// Gives the tests a manager bound to one scene file. Saved adds registered objects to it and
// Stored shows the raw bytes of the last save, so a test can save, disturb the live objects, load,
// and compare.
class SaveKit2AutoSaveTest : public SaveKit2EngineObjectTest
{
protected:
    void SetUp() override
    {
        // The base fixture comes first, since NewObject and AddBehaviour below work in the
        // environment it sets up.
        SaveKit2EngineObjectTest::SetUp();
        manager = AddBehaviour<SaveKit2AutoSaveManager>(NewObject("manager"));
        ASSERT_NE(manager, nullptr);
        // Stored opens this same file name under the persistent folder, so the two must be changed
        // together.
        manager->identifier = scripting::StringNew("scene.dat");
    }
    // An object with an auto-save holding a new id, registered and saved whole.
    SaveKit2AutoSave* Saved(const char* name, ManagedGameObject* parent = nullptr)
    {
        ManagedGameObject* object = NewObject(name);
        // With false the child keeps its local position, rotation and scale under the new parent.
        if (parent != nullptr)
            object->get_transform()->SetParent(parent->get_transform(), false);
        SaveKit2AutoSave* autoSave = SaveKit2AutoSave::Create(object, RazezAraruz::Color{}, false, true, "");
        autoSave->SetSaveObject(true);
        // Registered by hand under its own id, which is the key Find and a later Load use to match
        // a stored record to this live object.
        manager->Register(autoSave, autoSave->Id());
        return autoSave;
    }
    // The file's bytes as they are on disk, still encrypted when the manager encrypts. A file that
    // can't be opened gives an empty string, so callers that search it assert that their pattern
    // was found.
    std::string Stored() const
    {
        std::ifstream in(m_Directory.Path() + "/persistent/scene.dat", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    SaveKit2AutoSaveManager* manager = nullptr;
};

TEST_F(SaveKit2AutoSaveTest, NewIdsAre22UrlSafeCharacters)
{
    // 22 characters is the length of 16 bytes in base64 once the two padding signs are dropped:
    // 128 bits at 6 bits a character need 22. The set drops duplicates, so its final size equals
    // the number of rounds only when no id came twice.
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i)
    {
        const std::string id = SaveKit2NewId();
        ASSERT_EQ(id.size(), 22u) << id;
        EXPECT_EQ(id.find_first_of("/+="), std::string::npos) << id;
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 200u);
}

TEST_F(SaveKit2AutoSaveTest, AnEmptySceneStoresOnlyTheEndMarker)
{
    // No auto-save is registered here, so the manager's record has nothing before its end marker:
    // the length byte 5 and the five characters of ~end~. It is written through the handler into
    // memory, with no file involved.
    Bytes bytes = WrittenBytes([&](SaveKit2Writer& writer) { writer.WriteValue(manager); });
    EXPECT_EQ(bytes, (Bytes{5, '~', 'e', 'n', 'd', '~'}));
}

TEST_F(SaveKit2AutoSaveTest, ASceneIsSavedAndLoadedBack)
{
    // Both passes run the same steps on new objects; the encrypted one shows that the load undoes
    // what the save did to the bytes.
    for (bool encrypt : {false, true})
    {
        SCOPED_TRACE(encrypt);
        manager->encrypt = encrypt;
        SaveKit2AutoSave* level = Saved("level");
        ManagedGameObject* levelObject = level->get_gameObject();
        levelObject->set_layer(5);
        levelObject->set_tag(scripting::StringNew("Player"));
        SaveKit2AutoSave* panel = Saved("panel", levelObject);
        ManagedGameObject* panelObject = panel->get_gameObject();
        RazezAraruz::RectTransform* rect = AddRect(panelObject);
        ASSERT_NE(rect, nullptr);
        // The auto-save still points at the transform it was created with, so the pointer is
        // replaced and the manager told again. Otherwise parent and component data would be looked
        // up through the old transform.
        panel->transform = rect; // the rect transform replaced the transform
        manager->RegisterTransform(panel);
        // The rect transform's component record stores its hide flags, so getting this value back
        // shows that the component record was written and read as well as the object's state.
        rect->set_hideFlags(RazezAraruz::HideFlags::HideInHierarchy);
        ASSERT_TRUE(manager->Save());
        // One comparison covers both passes: the plain file must contain the object's name and the
        // encrypted one must not.
        EXPECT_EQ(Stored().find("panel") == std::string::npos, encrypt);

        // Everything the save recorded is now changed, the parent included, so that none of the
        // expectations below can hold unless the load wrote the values back into these same live
        // objects.
        levelObject->set_name(scripting::StringNew("renamed"));
        levelObject->set_layer(0);
        levelObject->set_tag(scripting::StringNew("Untagged"));
        panelObject->SetActive(false);
        rect->set_hideFlags(RazezAraruz::HideFlags::None);
        rect->SetParent(nullptr, false);
        ASSERT_TRUE(manager->Load());
        EXPECT_EQ(Utf8Of(levelObject->get_name()), "level");
        EXPECT_EQ(levelObject->get_layer(), 5);
        EXPECT_EQ(Utf8Of(levelObject->get_tag()), "Player");
        EXPECT_TRUE(panelObject->get_activeSelf());
        EXPECT_EQ(rect->get_parent(), levelObject->get_transform());
        EXPECT_EQ(rect->get_hideFlags(), RazezAraruz::HideFlags::HideInHierarchy);
        // The child goes first: after the load it hangs under the level object again and would be
        // destroyed along with it, which would leave panelObject pointing at a destroyed object.
        // Removing both lets the next pass start without them.
        Object::DestroyImmediate(panelObject);
        Object::DestroyImmediate(levelObject);
    }
}

// A saved prefab instance whose object is gone is made again from the prefab list; without its
// prefab there, as an empty object carrying the saved ids.
TEST_F(SaveKit2AutoSaveTest, PrefabInstancesAreMadeAgain)
{
    ManagedGameObject* prefabObject = NewObject("coin prefab");
    // Created directly and not through Saved, so the prefab is not registered with the manager and
    // the scene gets no record of it; it is reachable through the prefab list alone.
    SaveKit2AutoSave* prefab = SaveKit2AutoSave::Create(prefabObject, RazezAraruz::Color{}, false, false, "");
    prefab->prefabId = scripting::StringNew("coin");
    auto* list = AddBehaviour<SaveKit2PrefabList>(NewObject("prefabs"));
    list->prefabs = scripting::ArrayNew(SaveKit2AutoSave::ManagedClass(), 1, nullptr);
    scripting::ArraySetReference(list->prefabs, 0, prefab);

    for (bool listed : {true, false})
    {
        SCOPED_TRACE(listed);
        manager->prefabList = listed ? list : nullptr;
        // The instance is named differently from the prefab, so finding "coin 1" after the load
        // shows that the saved state was applied on top of whatever object was made.
        SaveKit2AutoSave* coin = Saved("coin 1");
        coin->prefabId = scripting::StringNew("coin");
        // Copied as a string now, because the object that holds the id is destroyed before the
        // lookup.
        const std::string id = coin->Id();
        ASSERT_TRUE(manager->Save());
        Object::DestroyImmediate(coin->get_gameObject());
        // Destroying the object must also take it out of the manager. If it were still found, the
        // load would have a live match and would not need to make the instance again.
        ASSERT_EQ(manager->Find(id), nullptr);
        ASSERT_TRUE(manager->Load());
        SaveKit2AutoSave* back = manager->Find(id);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->PrefabId(), "coin");
        EXPECT_EQ(Utf8Of(back->get_gameObject()->get_name()), "coin 1");
        // Made from the prefab it carries the prefab's auto-save; made empty, a hidden new one.
        EXPECT_EQ(back->get_hideFlags() == static_cast<RazezAraruz::HideFlags>(2), !listed);
        // The remade instance is removed so that the second pass, without a prefab list, begins
        // with no coin left from the first.
        Object::DestroyImmediate(back->get_gameObject());
    }
}

TEST_F(SaveKit2AutoSaveTest, PrefabInstancesGoBeforeALoadWhenAsked)
{
    SaveKit2AutoSave* coin = Saved("coin");
    coin->prefabId = scripting::StringNew("coin");
    SaveKit2AutoSave* wall = Saved("wall");
    // The instance id is a plain number, so it can be looked up after the object is gone, when a
    // pointer could not be used.
    const std::int32_t coinObject = coin->get_gameObject()->GetInstanceID();
    manager->destroyPrefabInstancesOnLoad = true;
    ASSERT_TRUE(manager->Load()); // nothing stored: only the destruction happens
    // A frame is run before looking, so that a destruction put off to the end of the frame has
    // taken place.
    RunFrames(1);
    EXPECT_EQ(Object::FindObjectFromInstanceID(coinObject), nullptr);
    EXPECT_EQ(manager->Find(coin->Id()), nullptr);
    // The wall has no prefab id, so it is no prefab instance and must stay registered.
    EXPECT_EQ(manager->Find(wall->Id()), wall);
}

// Saved members other than the name and layer: an empty name and a -1 layer are stored, and leave
// the loaded object's name and layer as they are.
TEST_F(SaveKit2AutoSaveTest, AnEmptyNameAndANegativeLayerKeepTheObjects)
{
    SaveKit2AutoSave* door = Saved("door");
    ManagedGameObject* object = door->get_gameObject();
    object->set_layer(3);
    // Marking a single member narrows what is stored. With no member marked, as in
    // ASceneIsSavedAndLoadedBack, name, layer, tag and active state all come back; here the active
    // state does, while the unmarked name and layer are written as their "leave alone" values.
    door->activeMember->SetSave(true);
    ASSERT_TRUE(manager->Save());
    object->set_name(scripting::StringNew("kept"));
    object->set_layer(7);
    object->SetActive(false);
    ASSERT_TRUE(manager->Load());
    // The object was called "door" and on layer 3 when it was saved. Finding "kept" and 7 shows
    // that neither the old values nor the stored placeholders were applied, while the active state
    // did change back from false to true.
    EXPECT_EQ(Utf8Of(object->get_name()), "kept");
    EXPECT_EQ(object->get_layer(), 7);
    EXPECT_TRUE(object->get_activeSelf());
}

// A component member's saved children are stored by name: a property whose own child field alone
// is saved, a property saved whole; an unsaved one, a missing one, a missing dictionary and a cycle
// of members are left out, and the rest still round-trips.
TEST_F(SaveKit2AutoSaveTest, ChildMembersAreStoredByNameAndReadBack)
{
    using RazezAraruz::Vector2;
    SaveKit2AutoSave* panel = Saved("panel");
    RazezAraruz::RectTransform* rect = AddRect(panel->get_gameObject());
    ASSERT_NE(rect, nullptr);
    // As the rect transform took the place of the plain transform, the auto-save's pointer and the
    // manager's registration both have to follow before the component member is made.
    panel->transform = rect;
    manager->RegisterTransform(panel);
    SaveKit2AutoSaveComponentMember* component = SaveKit2AutoSaveComponentMember::New(rect, panel);
    component->SetSave(true);
    panel->AddComponentMember(component);
    // Makes a member and links it in two places: the panel owns the member itself, and the parent
    // keeps just its id. The links are ids, so a member can be listed under more than one parent,
    // which is what the cycle below uses.
    auto child =
        [&](const char* name, const char* type, bool property, SaveKit2AutoSaveMember* parent, bool save)
    {
        SaveKit2AutoSaveMember* member = SaveKit2AutoSaveMember::New(name, type, property, panel, parent);
        member->SetSave(save);
        panel->AddMember(member);
        parent->childIds->Add(member->id);
        return member;
    };
    // Saved, but with a saved child of its own, so the child's value is stored in place of the
    // whole vector.
    SaveKit2AutoSaveMember* anchored =
        child("anchoredPosition", "RazezAraruz.Vector2", true, component, true);
    // Passed as a field, not a property, since x is a plain field of Vector2.
    child("x", "System.Single", false, anchored, true);
    child("pivot", "RazezAraruz.Vector2", true, component, true);
    // Linked like the others but not marked, so its value must stay out of the file.
    child("sizeDelta", "RazezAraruz.Vector2", true, component, false);
    child("nosuch", "System.Single", true, component, true);
    child("corners", "System.Collections.Generic.Dictionary`2", true, component, true);
    SaveKit2AutoSaveMember* root = child("root", "RazezAraruz.Transform", true, component, true);
    SaveKit2AutoSaveMember* rootAgain = child("root", "RazezAraruz.Transform", true, root, true);
    // Closes the loop: root lists rootAgain and rootAgain lists root. A transform's root is itself
    // a transform with a root, so the values never run out and only the depth limit ends the walk.
    rootAgain->childIds->Add(root->id);

    rect->set_anchoredPosition(Vector2{3.0f, 4.0f});
    rect->set_pivot(Vector2{0.25f, 0.75f});
    rect->set_sizeDelta(Vector2{10.0f, 20.0f});
    rect->set_hideFlags(RazezAraruz::HideFlags::HideInHierarchy);
    {
        // The save still has to succeed when the cycle reaches the limit; the branch is cut off
        // with a log line and its siblings are stored as usual.
        LogCapture log;
        ASSERT_TRUE(manager->Save());
        EXPECT_GE(log.Count("nested past 64 levels"), 1u);
    }
    // New values for all four properties, so each expectation below tells a loaded value from one
    // that was left alone.
    rect->set_anchoredPosition(Vector2{-1.0f, -2.0f});
    rect->set_pivot(Vector2{0.0f, 0.0f});
    rect->set_sizeDelta(Vector2{30.0f, 40.0f});
    rect->set_hideFlags(RazezAraruz::HideFlags::None);
    ASSERT_TRUE(manager->Load());
    // Saved as (3, 4) and then changed to (-1, -2), the position ends as (3, -2). The property
    // yields a struct by value, so the child's field is put into the current vector and the result
    // set back through the property.
    EXPECT_EQ(rect->get_anchoredPosition().x, 3.0f) << "the saved field of the property's value";
    EXPECT_EQ(rect->get_anchoredPosition().y, -2.0f) << "its unsaved field";
    EXPECT_EQ(rect->get_pivot().x, 0.25f);
    EXPECT_EQ(rect->get_pivot().y, 0.75f);
    EXPECT_EQ(rect->get_sizeDelta().x, 30.0f) << "an unsaved member";

    // The hide flags were set when the scene was saved but do not return: with saved children
    // present, the component's own record is not written.
    EXPECT_EQ(rect->get_hideFlags(), RazezAraruz::HideFlags::None) << "the children stand for the record";

    // Without a saved child, the component's whole record (its hide flags) is stored as before.
    for (std::int32_t i = 0; i < panel->members->GetCount(); ++i)
        panel->members->GetItem(i)->SetSave(false);
    rect->set_hideFlags(RazezAraruz::HideFlags::HideInHierarchy);
    ASSERT_TRUE(manager->Save());
    rect->set_hideFlags(RazezAraruz::HideFlags::None);
    // The component's record holds the hide flags and no pivot, so this zero must outlast the load
    // while the flags return.
    rect->set_pivot(Vector2{0.0f, 0.0f});
    ASSERT_TRUE(manager->Load());
    EXPECT_EQ(rect->get_hideFlags(), RazezAraruz::HideFlags::HideInHierarchy);
    EXPECT_EQ(rect->get_pivot().x, 0.0f);
}

// Crafted scenes: a length past the scene is the format error; unknown hashes and markers are
// skipped and the next record still read.
TEST_F(SaveKit2AutoSaveTest, CraftedRecordsAreRefusedOrSkipped)
{
    SaveKit2AutoSave* known = Saved("known");
    // Builds one object record by hand: id, length, body. The length counts its own four bytes, so
    // the 16 bytes of plainState would be stored with a length of 20.
    auto record = [](const std::string& id, const Bytes& body)
    {
        SaveKit2Settings memory = MemorySettings();
        return WrittenBytes(
            [&](SaveKit2Writer& writer)
            {
                writer.Binary().WriteString(id);
                writer.Binary().WriteInt32(static_cast<std::int32_t>(4 + body.size()));
                writer.WriteRaw(body);
            },
            memory);
    };
    // A string as the scene stores it, with its length in one byte in front. That is enough for
    // the short ids, names and markers used here.
    auto text = [](const std::string& value)
    {
        Bytes bytes(1 + value.size());
        bytes[0] = static_cast<std::uint8_t>(value.size());
        for (std::size_t i = 0; i < value.size(); ++i)
            bytes[1 + i] = static_cast<std::uint8_t>(value[i]);
        return bytes;
    };
    // hasPrefab false, then parent, active, name, tag (empty) and layer -1.
    const Bytes plainState =
        Concat({Bytes{0}, text(""), text(""), text("renamed"), text(""), Bytes{0xFF, 0xFF, 0xFF, 0xFF}});
    // The member's length is 15: 4 for the length field itself, 1 for the marker '|', 4 for a hash
    // that belongs to no type, and 6 for "~odd~" with its length byte. It is correct on purpose,
    // because the reader needs it to step over what it can't interpret.
    const Bytes unknownMember =
        Concat({text("m1"), Bytes{4 + 1 + 4 + 6, 0, 0, 0}, Bytes{'|', 1, 2, 3, 4}, text("~odd~")});
    const Bytes end = text(kSaveKit2AutoSaveEndMarker);
    // The refused scenes each break one length. The bytes 00 10 00 00 read as 4096, far beyond the
    // scene; 2 is less than the four bytes of the length field itself; and 0x40 claims 64 bytes
    // for a member whose record ends right after that field.
    struct Case
    {
        const char* name;
        Bytes scene;
        bool loads;
    } cases[] = {
        {"a member of an unknown type",
         Concat({record(known->Id(), Concat({plainState, unknownMember})), end}), true},
        {"a length past the scene", Concat({text(known->Id()), Bytes{0x00, 0x10, 0, 0}, plainState, end}),
         false},
        {"a length below its field", Concat({text(known->Id()), Bytes{2, 0, 0, 0}, plainState, end}), false},
        {"a member past its record",
         Concat({record(known->Id(), Concat({plainState, text("m1"), Bytes{0x40, 0, 0, 0}})), end}), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The case that loads renames the object, so the name is put back before each pass.
        known->get_gameObject()->set_name(scripting::StringNew("known"));
        SaveKit2Reader reader(c.scene, MemorySettings());
        // The manager already exists, so the record is filled into it and matched to the live
        // object by id; nothing goes through a file.
        std::any target(manager);
        // RaisedKind turns the outcome into a value, with kNone for a fill that did not throw, so
        // one comparison serves both kinds of case.
        const SaveKit2ErrorKind kind =
            RaisedKind([&] { SaveKit2Type::TypeFor<SaveKit2AutoSaveManager*>()->Fill(reader, target); });
        EXPECT_EQ(kind, c.loads ? SaveKit2ErrorKind::kNone : SaveKit2ErrorKind::kFormat);
        if (c.loads)
        {
            EXPECT_EQ(Utf8Of(known->get_gameObject()->get_name()), "renamed");
            // Nothing may be left over: the end marker was reached and consumed after the unknown
            // member was skipped.
            EXPECT_EQ(reader.Binary().Remaining(), 0);
        }
    }
}
} // namespace

namespace
{
// An engine refusal while the scene is written (no tag manager to name the tag) leaves that value
// out, logged; the save goes on.
TEST_F(SaveKit2AutoSaveTest, AnEngineRefusalLeavesOneValueOut)
{
    SaveKit2AutoSave* lamp = Saved("lamp");
    ::Object* tags = GetManagerFromContext(kManagerTagManager);
    // Taken out for the length of one save. The pointer kept in tags is what puts it back.
    SetManagerInContext(kManagerTagManager, nullptr);
    LogCapture log;
    // The result is held in a variable and checked after the tag manager is back. An ASSERT at
    // this point would leave the test early on failure and later tests would run without a tag
    // manager.
    const bool saved = manager->Save();
    SetManagerInContext(kManagerTagManager, tags);
    EXPECT_TRUE(saved);
    EXPECT_EQ(log.Count("the engine refused an object's tag"), 1u);
    lamp->get_gameObject()->set_name(scripting::StringNew("dark"));
    ASSERT_TRUE(manager->Load());
    // The name comes back from the same object record that lacks the tag, so the refusal cost one
    // value and not the record.
    EXPECT_EQ(Utf8Of(lamp->get_gameObject()->get_name()), "lamp");
}
} // namespace

// ---- collection members ----

namespace savekit2collections
{
// A serialisable class of two fields (no handler stores it).
struct Pair : scripting::Object
{
    // The member list lives in one include file that is read three times: here it declares the
    // fields, further down it defines them, and in the class registration it registers them. A
    // field added there reaches all three.
    SCRIPTING_OBJECT(Pair, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Save/Binary/EngineHandlers/Tests/Pair.members.inc"
};

// A behaviour holding collections, with a component record of its own (a marker int) so that its
// component member is written.
// The stored type of Holder.grid: float[,].
inline const scripting::TypeRecord* FloatGridType()
{
    // Built from the element class and the rank, because a two-dimensional array has a class of
    // its own, distinct from float[] and from an array of arrays.
    return scripting::ClassGetType(scripting::ArrayClassOf(scripting::SingleClass(), 2));
}
using ScoreMap = scripting::Dictionary<scripting::String*, std::int32_t>;
using PairMap = scripting::Dictionary<std::int32_t, Pair*>;

struct Holder : RazezAraruz::MonoBehaviour
{
    // Follows the same pattern as Pair: one include file supplies the declaration here, the
    // definitions and the registration.
    SCRIPTING_OBJECT(Holder, RazezAraruz::MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Save/Binary/EngineHandlers/Tests/Holder.members.inc"
};

// The smallest component handler that satisfies the base class. It stores nothing of the Holder's
// fields, so any collection that comes back in the tests below was carried by a child member and
// not by this record.
class HolderType final : public SaveKit2ComponentType
{
public:
    HolderType()
        : SaveKit2ComponentType(typeid(Holder*), "SaveKit2Collections.Holder", Holder::ManagedClass())
    {
    }
    void WriteComponent(RazezAraruz::Component&, SaveKit2Writer& writer) const override
    {
        writer.Binary().WriteInt32(7);
    }
    void ReadComponent(SaveKit2Reader& reader, RazezAraruz::Component&) const override
    {
        // The value is dropped, but the four bytes that WriteComponent wrote must be consumed or
        // whatever follows would be read from the wrong position.
        reader.Binary().ReadInt32();
    }

protected:
    bool Held(const std::any& value, RazezAraruz::Component*& component) const override
    {
        // The pointer form of any_cast gives null for another type instead of throwing. A value
        // that holds a null Holder* still counts as held: the result is true and component becomes
        // null, which leaves the caller to tell "none" from "wrong type".
        Holder* const* typed = std::any_cast<Holder*>(&value);
        if (typed != nullptr)
            component = *typed;
        return typed != nullptr;
    }
    std::any Boxed(RazezAraruz::Component& component) const override
    {
        // Boxed as Holder* and not as Component*, since any_cast matches the exact type and Held
        // would not recognise a base pointer. The cast relies on being given a component of the
        // served class.
        return std::any(static_cast<Holder*>(&component));
    }
};
} // namespace savekit2collections

namespace savekit2collections
{
// The macro's value picks the class whose members are defined, so it has to match the struct that
// declared them.
#define SCRIPTING_MEMBERS_DEFINE Pair
#include "Game/Save/Binary/EngineHandlers/Tests/Pair.members.inc"
} // namespace savekit2collections

SCRIPTING_CLASS(savekit2collections::Pair, "SaveKit2Collections", "Pair", kSaveKit2ImageName)
{
    // Pair is public and serialisable, so when the tests see it left out of a save the reason is
    // the lack of a handler and not the class's flags.
    builder.Flags(scripting::kTypePublic | scripting::kTypeSerializable);
    using namespace savekit2collections;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Save/Binary/EngineHandlers/Tests/Pair.members.inc"
}

namespace savekit2collections
{
#define SCRIPTING_MEMBERS_DEFINE Holder
#include "Game/Save/Binary/EngineHandlers/Tests/Holder.members.inc"
} // namespace savekit2collections

// Registers Holder with the scripting runtime under the namespace and name that HolderType gives
// as its type text; the member include then adds the fields, which the child members look up by
// name.
SCRIPTING_CLASS(savekit2collections::Holder, "SaveKit2Collections", "Holder", kSaveKit2ImageName)
{
    using namespace savekit2collections;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Save/Binary/EngineHandlers/Tests/Holder.members.inc"
}

namespace
{
using savekit2collections::Holder;
using savekit2collections::Pair;

// Extends the scene fixture with one saved object that carries a Holder and a saved component
// member for it. Tests call Child to choose which fields are stored, fill them, save, replace them
// and load.
class SaveKit2AutoSaveCollectionTest : public SaveKit2AutoSaveTest
{
protected:
    void SetUp() override
    {
        SaveKit2AutoSaveTest::SetUp();
        // The handler has to be in the table before the first save, as the component is looked up
        // there by its class.
        SaveKit2Type::Register(std::make_unique<savekit2collections::HolderType>());
        SaveKit2AutoSave* object = Saved("holder");
        holder = AddBehaviour<Holder>(object->get_gameObject());
        ASSERT_NE(holder, nullptr);
        // Made after the behaviour, because the member is bound to that component instance.
        component = SaveKit2AutoSaveComponentMember::New(holder, object);
        component->SetSave(true);
        object->AddComponentMember(component);
        autoSave = object;
    }
    void TearDown() override
    {
        // Adding the behaviour can leave a script object for the Holder class behind. It is
        // destroyed before the base fixture takes its environment down; the lookup gives null when
        // there is none.
        if (MonoScript* script = FindMonoScriptByClass(Holder::ManagedClass()))
            DestroyObjectImmediately(script, true);
        SaveKit2AutoSaveTest::TearDown();
    }
    // Adds a saved field of the Holder under its component member. The order of the calls matters
    // to the damage tests: members are stored and read in that order, so a fault in a later one
    // leaves the earlier ones loaded.
    SaveKit2AutoSaveMember* Child(const char* name, const char* type)
    {
        SaveKit2AutoSaveMember* member = SaveKit2AutoSaveMember::New(name, type, false, autoSave, component);
        member->SetSave(true);
        autoSave->AddMember(member);
        component->childIds->Add(member->id);
        return member;
    }
    // A managed int array with the given elements, copied straight into its storage; an empty list
    // gives an array of length zero, not null.
    static scripting::Array* Ints(std::initializer_list<std::int32_t> values)
    {
        scripting::Array* array =
            scripting::ArrayNew(scripting::Int32Class(), static_cast<std::intptr_t>(values.size()), nullptr);
        std::copy(values.begin(), values.end(), scripting::ArrayData<std::int32_t>(array));
        return array;
    }
    static std::vector<std::int32_t> IntsOf(scripting::Array* array)
    {
        const std::int32_t* data = array != nullptr ? scripting::ArrayData<std::int32_t>(array) : nullptr;
        return std::vector<std::int32_t>(data, data + scripting::ArrayLength(array));
    }
    // A null list and an empty one both come out as an empty vector. Tests that have to tell them
    // apart compare the pointer as well.
    static std::vector<float> FloatsOf(scripting::List<float>* list)
    {
        return list == nullptr ? std::vector<float>{}
                               : std::vector<float>(list->Data(), list->Data() + list->GetCount());
    }
    // A dictionary's entries and a hash set's elements in their enumeration order.
    static std::vector<std::pair<std::string, std::int32_t>>
    ScoresOf(scripting::Dictionary<scripting::String*, std::int32_t>* scores)
    {
        std::vector<std::pair<std::string, std::int32_t>> out;
        if (scores == nullptr)
            return out;
        // The entries are listed as the enumerator gives them and not sorted, so comparing two
        // results also compares their order.
        for (auto entries = scores->GetEnumerator(); entries.MoveNext();)
            out.emplace_back(Utf8Of(entries.Key()), entries.Value());
        return out;
    }
    static std::vector<std::int32_t> MarksOf(scripting::HashSet<std::int32_t>* marks)
    {
        std::vector<std::int32_t> out;
        if (marks == nullptr)
            return out;
        for (auto elements = marks->GetEnumerator(); elements.MoveNext();)
            out.push_back(elements.Current());
        return out;
    }
    // Replaces the whole scene file. Binary mode keeps altered bytes as they are, and truncation
    // makes sure that nothing of a longer earlier file remains.
    void Store(const std::string& bytes)
    {
        std::ofstream out(m_Directory.Path() + "/persistent/scene.dat", std::ios::binary | std::ios::trunc);
        out << bytes;
    }

    Holder* holder = nullptr;
    SaveKit2AutoSave* autoSave = nullptr;
    SaveKit2AutoSaveComponentMember* component = nullptr;
};

// An int array, a two-dimensional float array, a float list, an int queue (wrapped around its
// storage) and a string stack are stored by element and read back as new collections in their
// order; an empty array and an empty list stay empty; a list of a class without
// a handler is left out, logged, and keeps its value.
TEST_F(SaveKit2AutoSaveCollectionTest, ArraysAndListsAreStoredAndReadBack)
{
    Child("numbers", "System.Int32[]");
    Child("grid", "System.Single[,]");
    // The comma is part of the type name: it marks rank 2, which the load has to restore along
    // with both lengths.
    Child("weights", "System.Collections.Generic.List`1");
    // The type name stops at the number of type parameters and does not name the element type, so
    // that must come from the field itself. Pairs and weights share this string, yet one is stored
    // and the other is left out.
    Child("pairs", "System.Collections.Generic.List`1");
    Child("waiting", "System.Collections.Generic.Queue`1");
    Child("piles", "System.Collections.Generic.Stack`1");
    struct Case
    {
        const char* name;
        std::vector<std::int32_t> numbers;
        std::vector<float> weights;
    } cases[] = {
        {"filled", {3, -1, 7}, {0.5f, 2.25f}},
        {"empty", {}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        holder->numbers = scripting::ArrayNew(scripting::Int32Class(),
                                              static_cast<std::intptr_t>(c.numbers.size()), nullptr);
        std::copy(c.numbers.begin(), c.numbers.end(), scripting::ArrayData<std::int32_t>(holder->numbers));
        const std::intptr_t lengths[] = {2, 3};
        // Two rows of three. The data is flat with the last index moving fastest, so element i
        // holds i + 0.5 and [1,2] holds 5.5.
        holder->grid =
            scripting::ArrayNewMulti(scripting::ArrayClassOf(scripting::SingleClass(), 2), lengths, nullptr);
        for (std::size_t i = 0; i < 6; ++i)
            scripting::ArrayData<float>(holder->grid)[i] = static_cast<float>(i) + 0.5f;
        holder->weights = scripting::List<float>::New();
        for (float weight : c.weights)
            holder->weights->Add(weight);
        holder->pairs = scripting::List<Pair*>::New();
        auto* pair = static_cast<Pair*>(scripting::ObjectNew(Pair::ManagedClass()));
        pair->count = 4;
        pair->label = scripting::StringNew("four");
        holder->pairs->Add(pair);
        // A queue whose head has moved on, so its elements wrap around its storage.
        holder->waiting = scripting::Queue<std::int32_t>::New(4);
        // These four fill the storage. Two are then removed, which moves the head to slot 2, and
        // 104 and 105 go into slots 0 and 1. The storage reads 104, 105, 102, 103 while the
        // queue's order is 102 to 105, so copying the storage as it lies would give the wrong
        // order.
        for (std::int32_t number : {100, 101, 102, 103})
            holder->waiting->Enqueue(number);
        holder->waiting->Dequeue();
        holder->waiting->Dequeue();
        holder->waiting->Enqueue(104);
        holder->waiting->Enqueue(105);
        holder->piles = scripting::Stack<scripting::String*>::New();
        for (const char* text : {"bottom", "middle", "top"})
            holder->piles->Push(scripting::StringNew(text));
        {
            LogCapture log;
            ASSERT_TRUE(manager->Save());
            EXPECT_EQ(
                log.Count("'pairs' holds elements of type 'SaveKit2Collections.Pair', which have no handler"),
                1u);
        }
        // The old pointers are kept to tell afterwards whether a collection was replaced by a new
        // one or, as for pairs, left as it was.
        scripting::Array* oldNumbers = holder->numbers;
        scripting::List<float>* oldWeights = holder->weights;
        scripting::List<Pair*>* oldPairs = holder->pairs;
        // Four elements that differ in number and value from both cases, so a leftover could not
        // pass for loaded data.
        holder->numbers = Ints({42, 43, 44, 45});
        // With no array in the field, rank and lengths have to come from the file, as does the
        // queue set to null below.
        holder->grid = nullptr;
        holder->weights = scripting::List<float>::New();
        holder->weights->Add(-9.0f);
        holder->waiting = nullptr;
        holder->piles = scripting::Stack<scripting::String*>::New();
        ASSERT_TRUE(manager->Load());
        EXPECT_EQ(IntsOf(holder->numbers), c.numbers);
        EXPECT_NE(holder->numbers, oldNumbers) << "a new array";
        ASSERT_NE(holder->grid, nullptr);
        EXPECT_EQ(scripting::ArrayRank(holder->grid), 2);
        EXPECT_EQ(scripting::ArrayGetLength(holder->grid, 0), 2u);
        EXPECT_EQ(scripting::ArrayGetLength(holder->grid, 1), 3u);
        for (std::size_t i = 0; i < 6; ++i)
            EXPECT_EQ(scripting::ArrayData<float>(holder->grid)[i], static_cast<float>(i) + 0.5f) << i;
        EXPECT_EQ(FloatsOf(holder->weights), c.weights);
        EXPECT_NE(holder->weights, oldWeights) << "a new list";
        // The load must pick the closed generic class of the field: a list of another element type
        // would not fit the field's C++ type.
        EXPECT_EQ(scripting::ObjectGetClass(holder->weights), scripting::List<float>::ManagedClass());
        ASSERT_NE(holder->waiting, nullptr);
        std::vector<std::int32_t> waited;
        while (holder->waiting->GetCount() > 0)
            waited.push_back(holder->waiting->Dequeue());
        EXPECT_EQ(waited, (std::vector<std::int32_t>{102, 103, 104, 105})) << "head to tail";
        std::vector<std::string> popped;
        // Popping lists the stack from its top. A load that pushed the elements back in popping
        // order would turn the stack over and give "bottom" first.
        while (holder->piles->GetCount() > 0)
            popped.push_back(Utf8Of(holder->piles->Pop()));
        EXPECT_EQ(popped, (std::vector<std::string>{"top", "middle", "bottom"})) << "the top stays on top";
        // The field still has the very list it had before the save, with its one element
        // untouched.
        EXPECT_EQ(holder->pairs, oldPairs);
        ASSERT_EQ(holder->pairs->GetCount(), 1);
        EXPECT_EQ(holder->pairs->GetItem(0)->count, 4);
    }
}

// A damaged count, bound or rank in a stored array or list is the format error before anything of
// that size is made; the damaged collection keeps its value.
TEST_F(SaveKit2AutoSaveCollectionTest, DamagedCountsAreRefused)
{
    Child("numbers", "System.Int32[]");
    Child("weights", "System.Collections.Generic.List`1");
    holder->numbers = Ints({3, -1, 7});
    holder->weights = scripting::List<float>::New();
    holder->weights->Add(0.5f);
    holder->weights->Add(2.25f);
    ASSERT_TRUE(manager->Save());
    const std::string saved = Stored();
    // Rank 1, then 2, then the elements 3 and -1. The array has three elements, so the bound is
    // stored as the highest index and not as the length. The size is passed explicitly because the
    // literal contains zero bytes.
    const std::string arrayBytes("\x01\0\0\0\x02\0\0\0\x03\0\0\0\xff\xff\xff\xff", 16);
    // One byte, the count 2 as an int32, then 0.5f as 00 00 00 3F. Unlike the array's bound this
    // is a real count, and it starts at offset 1.
    const std::string listBytes("\x00\x02\0\0\0\0\0\0\x3f", 9);
    // The offsets below are built on these finds, so a pattern that is missing must stop the test
    // here and not yield a position past the end.
    ASSERT_NE(saved.find(arrayBytes), std::string::npos);
    ASSERT_NE(saved.find(listBytes), std::string::npos);
    // The array's rank is at offset 0 and its bound at offset 4. The negative bound is -2 and not
    // -1, as -1 is the highest index of an empty array and so a valid value. For the list -1 is
    // already out of range.
    struct Case
    {
        const char* name;
        std::size_t at;
        std::string bytes;
        bool inList;
    } cases[] = {
        {"an array bound past the record", saved.find(arrayBytes) + 4, std::string("\xf0\xff\xff\x7f", 4),
         false},
        {"a negative array bound", saved.find(arrayBytes) + 4, std::string("\xfe\xff\xff\xff", 4), false},
        {"an array rank of 9", saved.find(arrayBytes), std::string("\x09\0\0\0", 4), false},
        {"a list count past the record", saved.find(listBytes) + 1, std::string("\xff\xff\xff\x7f", 4), true},
        {"a negative list count", saved.find(listBytes) + 1, std::string("\xff\xff\xff\xff", 4), true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string damaged = saved;
        // Bytes are overwritten one for one, so the lengths around them stay true and the damaged
        // field is the single thing wrong with the file.
        damaged.replace(c.at, c.bytes.size(), c.bytes);
        {
            std::ofstream out(m_Directory.Path() + "/persistent/scene.dat",
                              std::ios::binary | std::ios::trunc);
            out << damaged;
        }
        holder->numbers = Ints({1});
        scripting::List<float>* kept = holder->weights;
        LogCapture log;
        // Loading from the file reports the format error as false and a log line, where the direct
        // Fill in CraftedRecordsAreRefusedOrSkipped throws it.
        EXPECT_FALSE(manager->Load());
        EXPECT_GE(log.Count("a stored "), 1u);
        // Members are read in order: the one before the damage is already back.
        if (c.inList)
            EXPECT_EQ(IntsOf(holder->numbers), (std::vector<std::int32_t>{3, -1, 7}));
        else
            EXPECT_EQ(IntsOf(holder->numbers), std::vector<std::int32_t>{1});
        // Weights comes after numbers, so damage in numbers ends the load before it is reached,
        // and damage in its own count is found before a new list is put in its place.
        EXPECT_EQ(holder->weights, kept);
    }
}
} // namespace

namespace
{
// A stored array whose element type is not the member's (a crafted hash) is skipped, logged: the
// member keeps its array and the load goes on to the next member.
TEST_F(SaveKit2AutoSaveCollectionTest, AnArrayOfAnotherElementTypeIsSkipped)
{
    Child("numbers", "System.Int32[]");
    Child("weights", "System.Collections.Generic.List`1");
    holder->numbers = Ints({3, -1, 7});
    holder->weights = scripting::List<float>::New();
    holder->weights->Add(0.5f);
    ASSERT_TRUE(manager->Save());
    std::string saved = Stored();
    // The hash as its four bytes in memory, which is how it appears in the file.
    auto hashBytes = [](const SaveKit2Type* handler)
    {
        const std::int32_t hash = handler->Hash();
        return std::string(reinterpret_cast<const char*>(&hash), sizeof(hash));
    };
    // An array's record starts with 'Q' followed by the hash of its element type, so this finds
    // the first stored int array.
    const std::string intRecord = "Q" + hashBytes(SaveKit2Type::TypeFor<std::int32_t>());
    const std::size_t at = saved.find(intRecord);
    ASSERT_NE(at, std::string::npos);
    // Skips the 'Q' and swaps the hash for that of float. Both element types take four bytes, so
    // all lengths still add up and the type is the one thing that disagrees with the field.
    saved.replace(at + 1, 4, hashBytes(SaveKit2Type::TypeFor<float>()));
    {
        std::ofstream out(m_Directory.Path() + "/persistent/scene.dat", std::ios::binary | std::ios::trunc);
        out << saved;
    }
    holder->numbers = Ints({1, 2});
    // Emptied, so the 0.5 expected below has to come from the file and proves that the load went
    // on past the skipped member.
    holder->weights = scripting::List<float>::New();
    LogCapture log;
    // A mismatch of type costs one member and the load still succeeds, unlike a damaged count,
    // which makes it fail.
    ASSERT_TRUE(manager->Load());
    EXPECT_EQ(log.Count("'numbers' is no array of 'System.Single' of rank 1"), 1u);
    EXPECT_EQ(IntsOf(holder->numbers), (std::vector<std::int32_t>{1, 2}));
    EXPECT_EQ(FloatsOf(holder->weights), std::vector<float>{0.5f});
}
} // namespace

namespace
{
using Scores = scripting::Dictionary<scripting::String*, std::int32_t>;
using Marks = scripting::HashSet<std::int32_t>;

// A string-to-int dictionary and an int hash set are stored by entry and read back as new
// collections of the member's class in their enumeration order, a freed slot taken again by a later
// add and a free slot left between entries included; empty ones stay empty; a dictionary whose values have no
// handler is left out, logged, and keeps its value.
TEST_F(SaveKit2AutoSaveCollectionTest, DictionariesAndHashSetsAreStoredAndReadBack)
{
    Child("scores", "System.Collections.Generic.Dictionary`2");
    Child("marks", "System.Collections.Generic.HashSet`1");
    Child("pairsById", "System.Collections.Generic.Dictionary`2");
    // The changes are applied in a fixed order: adds, removals, later adds. In the second case the
    // dictionary keeps a hole where "bravo" was, while the set's hole is filled again by 12.
    struct Case
    {
        const char* name;
        std::vector<std::pair<std::string, std::int32_t>> scores;
        std::vector<std::int32_t> marks;
        const char* removedScore; // removed after the adds, or null
        std::int32_t removedMark; // removed after the adds, or 0
        std::vector<std::pair<std::string, std::int32_t>> addedScores;
        std::vector<std::int32_t> addedMarks;
    } cases[] = {
        {"filled", {{"alpha", 1}, {"bravo", -2}, {"charlie", 30}}, {5, 9, 11}, nullptr, 0, {}, {}},
        {"a freed slot and one taken again",
         {{"alpha", 1}, {"bravo", -2}, {"charlie", 30}},
         {5, 9, 11},
         "bravo",
         9,
         {},
         {12}},
        {"empty", {}, {}, nullptr, 0, {}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        holder->scores = Scores::New();
        for (const auto& [key, value] : c.scores)
            holder->scores->Add(scripting::StringNew(key.c_str()), value);
        holder->marks = Marks::New();
        for (std::int32_t mark : c.marks)
            holder->marks->Add(mark);
        // A new string with the same text is enough to remove the entry, since string keys are
        // compared by value.
        if (c.removedScore != nullptr)
            holder->scores->Remove(scripting::StringNew(c.removedScore));
        // Zero stands for "remove nothing", so no case may use 0 as a mark to be removed.
        if (c.removedMark != 0)
            holder->marks->Remove(c.removedMark);
        for (const auto& [key, value] : c.addedScores)
            holder->scores->Add(scripting::StringNew(key.c_str()), value);
        for (std::int32_t mark : c.addedMarks)
            holder->marks->Add(mark);
        holder->pairsById = scripting::Dictionary<std::int32_t, Pair*>::New();
        auto* pair = static_cast<Pair*>(scripting::ObjectNew(Pair::ManagedClass()));
        pair->count = 4;
        holder->pairsById->Add(4, pair);
        // Taken before the save, because the fields are replaced before the load and the expected
        // order could no longer be read from them.
        const auto savedScores = ScoresOf(holder->scores);
        const auto savedMarks = MarksOf(holder->marks);
        if (c.removedMark != 0)
        {
            // Checks the set-up itself: 9 sat in the middle slot, and 12 must have taken it. Were
            // 12 appended instead, the case would not cover a reused slot.
            ASSERT_EQ(savedMarks, (std::vector<std::int32_t>{5, 12, 11})) << "the freed slot taken again";
        }
        {
            LogCapture log;
            ASSERT_TRUE(manager->Save());
            EXPECT_EQ(log.Count("'pairsById' holds elements of type 'SaveKit2Collections.Pair', which have "
                                "no handler"),
                      1u);
        }
        Scores* oldScores = holder->scores;
        auto* oldPairs = holder->pairsById;
        holder->scores = Scores::New();
        // An entry that is not in the file. It must be gone after the load, which shows that the
        // stored entries replace the dictionary and are not merged into it.
        holder->scores->Add(scripting::StringNew("stale"), 99);
        holder->marks = nullptr;
        ASSERT_TRUE(manager->Load());
        // The new collections have no holes, yet list their entries in the old order, because the
        // entries are added in the order in which the old ones were enumerated: 5, 12, 11 for the
        // second case.
        EXPECT_EQ(ScoresOf(holder->scores), savedScores);
        EXPECT_NE(holder->scores, oldScores) << "a new dictionary";
        ASSERT_NE(holder->scores, nullptr);
        EXPECT_EQ(scripting::ObjectGetClass(holder->scores), Scores::ManagedClass());
        EXPECT_EQ(MarksOf(holder->marks), savedMarks);
        ASSERT_NE(holder->marks, nullptr);
        EXPECT_EQ(scripting::ObjectGetClass(holder->marks), Marks::ManagedClass());
        // A read-back set and dictionary work as any other: their lookups find what was stored.
        for (const auto& [key, value] : savedScores)
            EXPECT_EQ(holder->scores->Get(scripting::StringNew(key.c_str())), value) << key;
        // Enumeration alone would not show whether the hash buckets were built, so the elements
        // are looked up too.
        for (std::int32_t mark : savedMarks)
            EXPECT_TRUE(holder->marks->Contains(mark)) << mark;
        EXPECT_EQ(holder->pairsById, oldPairs);
    }
}

// A damaged dictionary or hash-set count is the format error before anything of that size is made;
// a crafted dictionary repeating a key is refused, logged, keeps its value, and the load goes on.
TEST_F(SaveKit2AutoSaveCollectionTest, DamagedDictionariesAndHashSetsAreRefused)
{
    Child("scores", "System.Collections.Generic.Dictionary`2");
    Child("marks", "System.Collections.Generic.HashSet`1");
    holder->scores = Scores::New();
    holder->scores->Add(scripting::StringNew("alpha"), 1);
    holder->scores->Add(scripting::StringNew("bravo"), 2);
    holder->marks = Marks::New();
    for (std::int32_t mark : {5, 9})
        holder->marks->Add(mark);
    ASSERT_TRUE(manager->Save());
    const std::string saved = Stored();
    // Two bytes come before the dictionary's count, so the count 2 starts at offset 2.
    const std::string scoreBytes("\0\0\x02\0\0\0", 6);
    // One byte, the count 2, then the elements 5 and 9: 1 + 4 + 8 = 13 bytes, with the count at
    // offset 1.
    const std::string markBytes("\0\x02\0\0\0\x05\0\0\0\x09\0\0\0", 13);
    const std::size_t scoresAt = saved.find(scoreBytes);
    const std::size_t marksAt = saved.find(markBytes);
    ASSERT_NE(scoresAt, std::string::npos);
    ASSERT_NE(marksAt, std::string::npos);
    // The search takes the first match in the file, so this also guards against a pattern found in
    // some earlier place. The checks below depend on scores being read before marks.
    ASSERT_LT(scoresAt, marksAt) << "members are stored in order";
    // The set's large count is 0x40000000. At four bytes an element that makes 2^32 bytes, which
    // wraps to 0 in 32-bit arithmetic, so a size check done in 32 bits would let it through.
    struct Case
    {
        const char* name;
        std::size_t at;
        std::string bytes;
    } cases[] = {
        {"a dictionary count past the record", scoresAt + 2, std::string("\xff\xff\xff\x7f", 4)},
        {"a negative dictionary count", scoresAt + 2, std::string("\xff\xff\xff\xff", 4)},
        {"a hash-set count past the record", marksAt + 1, std::string("\x00\x00\x00\x40", 4)},
        {"a negative hash-set count", marksAt + 1, std::string("\xfe\xff\xff\xff", 4)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string damaged = saved;
        damaged.replace(c.at, c.bytes.size(), c.bytes);
        Store(damaged);
        // Both fields get new empty collections in each pass, so a comparison of pointers tells
        // whether the load replaced them.
        Scores* keptScores = Scores::New();
        holder->scores = keptScores;
        Marks* keptMarks = Marks::New();
        holder->marks = keptMarks;
        LogCapture log;
        EXPECT_FALSE(manager->Load());
        EXPECT_GE(log.Count("a stored "), 1u);
        // Holds in all four cases: either the load stopped at scores, or the set's own count was
        // refused before a set was made.
        EXPECT_EQ(holder->marks, keptMarks);
        if (c.at == marksAt + 1)
            EXPECT_EQ(ScoresOf(holder->scores).size(), 2u) << "the member before the damage is back";
        else
            EXPECT_EQ(holder->scores, keptScores);
    }

    std::string repeated = saved;
    // Searched from the dictionary's position on, so that the key in its record is the one that is
    // changed.
    const std::size_t bravo = repeated.find("bravo", scoresAt);
    ASSERT_NE(bravo, std::string::npos);
    // "alpha" is as long as "bravo", so the key's length byte and the record's lengths stay right,
    // and the repeated key is the one thing the load can object to.
    repeated.replace(bravo, 5, "alpha");
    Store(repeated);
    Scores* kept = Scores::New();
    holder->scores = kept;
    holder->marks = nullptr;
    LogCapture log;
    // A repeated key is no format error: the record can be read to its end, so the load succeeds
    // and reports the one member.
    ASSERT_TRUE(manager->Load());
    EXPECT_EQ(log.Count("'scores' refused a stored element"), 1u);
    // The first "alpha" was acceptable by itself, but a dictionary filled in part must not reach
    // the field.
    EXPECT_EQ(holder->scores, kept);
    // The set comes after the refused dictionary and started as null, so these elements show that
    // reading continued at the right position.
    EXPECT_EQ(MarksOf(holder->marks), (std::vector<std::int32_t>{5, 9}));
}
} // namespace
