/*
 * Round-trips the sub-emitter list and the shape module's object references through stored bytes,
 * then converts older stored layouts and remaps the IDs inside. Values are written to a byte
 * buffer and read back directly, or go through CheckedRead. That helper also accepts the local
 * Stored structs, which carry the modules' type names but write older layouts. The fixture
 * registers the classes and owns the produced objects, because a reference keeps its ID in the
 * checked reads only when a live object of the right class answers to it. Objects therefore have
 * to be produced before their IDs are put into entries, and they are deleted before the type
 * registry goes away.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/Tests/ParticleCheckedRead.h"
#include "Runtime/ParticleSystem/modules/ShapeModule.h"
#include "Runtime/ParticleSystem/modules/SubModule.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/TransferFunctions.h"

namespace
{
// Live objects for references to resolve to: particle systems, and a mesh, a sprite and a texture
// for the shape module.
class ModuleReferenceTest : public ::testing::Test
{
protected:
    // The tables must exist before a class can register, and the runtime types are initialised
    // once after the last registration. A failed ASSERT leaves SetUp at once and gtest then skips
    // the test body, so no test runs on a half-filled registry. A test that produces a new kind of
    // object needs its class added here.
    void SetUp() override
    {
        ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
        ASSERT_TRUE(EditorExtension::RegisterClass("Core"));
        ASSERT_TRUE(Component::RegisterClass("Core"));
        ASSERT_TRUE(NamedObject::RegisterClass("Core"));
        ASSERT_TRUE(RegisterMeshClass("Core"));
        ASSERT_TRUE(RegisterTextureClasses("Core"));
        ASSERT_TRUE(Sprite::RegisterClass("Core"));
        ASSERT_TRUE(RegisterParticleSystemClass());
        InitializeAllRuntimeTypes();
        CallRuntimeTypeInitializers();
    }
    void TearDown() override
    {
        // Objects go in reverse order of production and while their types are still registered, so
        // this loop has to stay ahead of the cleanups below. Testing before decrementing suits the
        // unsigned index: three objects give 2, 1, 0, and an empty list ends at once.
        for (size_t i = objects.size(); i-- > 0;)
            DeleteObjectInternal(objects[i]);
        CallRuntimeTypeCleanups();
        DestroyObjectTablesAndTypeRegistry();
    }

    // Creates an object by T's own runtime type, which is what makes the downcast at the end
    // valid. The fixture keeps ownership, so a test must not delete the result. A failed
    // production comes back as null for the caller to assert on.
    template <class T>
    T* Produce()
    {
        Object* object =
            ProduceObjectFromType(nullptr, T::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault);
        // Null is kept out of the list, so TearDown deletes only real objects.
        if (object != nullptr)
            objects.push_back(object);
        return static_cast<T*>(object);
    }

    std::vector<Object*> objects;
};

// Builds an entry from a raw instance ID without looking it up, so a test can also name nothing
// (0) or an object that does not exist (987654).
SubEmitterData Entry(int32_t emitter, int32_t type, int32_t properties)
{
    SubEmitterData d;
    d.emitter.SetInstanceID(emitter);
    d.type = type;
    d.properties = properties;
    return d;
}

// Compares stored IDs rather than resolved objects, so a missing target is still told apart from
// none.
void ExpectList(const SubModule& m, std::initializer_list<SubEmitterData> expected)
{
    // The size check stops this helper before the loop could index past a shorter list. It returns
    // from the helper alone, and the calling test goes on.
    ASSERT_EQ(m.subEmitters.size(), expected.size());
    size_t i = 0;
    for (const SubEmitterData& e : expected)
    {
        EXPECT_EQ(m.subEmitters[i].emitter.GetInstanceID(), e.emitter.GetInstanceID()) << "entry " << i;
        EXPECT_EQ(m.subEmitters[i].type, e.type) << "entry " << i;
        EXPECT_EQ(m.subEmitters[i].properties, e.properties) << "entry " << i;
        ++i;
    }
}

// Answers b for a and a for b, and gives any other ID back unchanged. A swap shows whether answers
// were really stored: two entries (a, b) must turn into (b, a), while 0 stays 0.
class SwappingRemapper : public GenerateIDFunctor
{
public:
    SwappingRemapper(int32_t a, int32_t b) : m_A(a), m_B(b) {}
    int32_t GenerateInstanceID(int32_t oldInstanceID, uint32_t) override
    {
        // Recorded before the mapping, so IDs that stay unchanged, null included, are logged too.
        seen.push_back(oldInstanceID);
        return oldInstanceID == m_A ? m_B : (oldInstanceID == m_B ? m_A : oldInstanceID);
    }
    // Nothing clears this between passes. After two passes over three entries it holds six IDs, so
    // a check on one pass has to come before the next.
    std::vector<int32_t> seen;

private:
    int32_t m_A, m_B;
};

// A first-form element: no lifetime bit yet.
struct StoredEntryVersion1
{
    PPtr<ParticleSystem> emitter;
    int32_t type = 0;
    int32_t properties = 0;
    // The name matches the current element type; the version set below is what tells the reader
    // that these elements are the first form.
    static const char* GetTypeString() { return "SubEmitterData"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(emitter, "emitter");
        transfer.Transfer(type, "type");
        transfer.Transfer(properties, "properties");
    }
};

// Writes data under the module's type name with a chosen version, with or without the list and
// with any of the single references. The fields written depend on the values held. Its defaults
// describe a version 2 module whose elements are still first-form, so the two versions can be
// tested apart.
struct StoredSubModule
{
    int16_t version = 2;
    bool enabled = true;
    bool hasList = true;
    std::vector<StoredEntryVersion1> list;
    // The oldest form: the six single references, each written when its ID is not -1.
    int32_t legacy[6] = {-1, -1, -1, -1, -1, -1};

    static const char* GetTypeString() { return "SubModule"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The order ties each name to its index in legacy: 0 and 1 are birth, 2 and 3 collision, 4
        // and 5 death. The rows of the conversion test rely on it.
        static const char* const kNames[6] = {"subEmitterBirth",     "subEmitterBirth1",
                                              "subEmitterCollision", "subEmitterCollision1",
                                              "subEmitterDeath",     "subEmitterDeath1"};
        transfer.SetVersion(version);
        transfer.Transfer(enabled, "enabled");
        // The bool takes one byte, so the alignment puts the next field on a four-byte boundary,
        // as in the module's own layout.
        transfer.Align();
        if (hasList)
        {
            transfer.Transfer(list, "subEmitters");
            transfer.Align();
        }
        // An ID of -1 leaves the field out altogether, while 0 writes a null reference under its
        // name. The two are different inputs for the reader, and the cases below use both.
        for (int i = 0; i < 6; ++i)
            if (legacy[i] != -1)
            {
                PPtr<ParticleSystem> reference = PPtr<ParticleSystem>::FromInstanceID(legacy[i]);
                transfer.Transfer(reference, kNames[i]);
            }
    }
};
} // namespace

TEST(SubModule, DefaultsAndTypeTree)
{
    SubModule m;
    EXPECT_FALSE(m.enabled);
    EXPECT_TRUE(m.subEmitters.empty());
    // The entry also gives the Reset check at the end something to clear.
    m.subEmitters.push_back(Entry(0, kSubEmitterDeath, 3));
    TypeTree tree;
    BuildTypeTreeOf(m, "Base", tree, 0);
    const TypeTreeIterator root(&tree, 0);
    EXPECT_STREQ(root.Type(), "SubModule");
    EXPECT_EQ(root.GetNode().m_Version, 2);
    const TypeTreeIterator enabled = root.FirstChild();
    EXPECT_STREQ(enabled.Name(), "enabled");
    EXPECT_NE(enabled.GetNode().m_MetaFlag & kMetaAlignAfter, 0u);
    const TypeTreeIterator list = enabled.Next();
    EXPECT_STREQ(list.Name(), "subEmitters");
    EXPECT_STREQ(list.Type(), "vector");
    EXPECT_NE(list.GetNode().m_MetaFlag & kMetaAlignAfter, 0u);
    // Nothing follows the list, so the six single references of the oldest form are not part of
    // the current layout.
    EXPECT_TRUE(list.Next().IsNull());
    const TypeTreeIterator element = root.FindChild("subEmitters.Array.data");
    ASSERT_FALSE(element.IsNull());
    EXPECT_STREQ(element.Type(), "SubEmitterData");
    EXPECT_EQ(element.GetNode().m_Version, 2);
    // The order counts as well as the names, since the streamed bytes follow it.
    const char* fields[][2] = {{"emitter", "PPtr<ParticleSystem>"}, {"type", "int"}, {"properties", "int"}};
    TypeTreeIterator child = element.FirstChild();
    for (const auto& f : fields)
    {
        ASSERT_FALSE(child.IsNull());
        EXPECT_STREQ(child.Name(), f[0]);
        EXPECT_STREQ(child.Type(), f[1]);
        child = child.Next();
    }
    // Fails if a fourth field is added to the element, which would also change its stored size.
    EXPECT_TRUE(child.IsNull());
    // The 64-bit path ID is what brings an element to 4 + 8 + 4 + 4 = 20 bytes.
    EXPECT_STREQ(element.FindChild("emitter.m_PathID").Type(), "SInt64");

    m.enabled = true;
    m.Reset();
    EXPECT_FALSE(m.enabled);
    EXPECT_TRUE(m.subEmitters.empty());
}

TEST(SubModule, StreamedLayout)
{
    SubModule m;
    m.enabled = true;
    m.subEmitters.push_back(Entry(21, kSubEmitterCollision, 5));
    m.subEmitters.push_back(Entry(-8, kSubEmitterTrigger, 8));
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteValueToMemory(m, bytes));
    // Four bytes for the flag and its padding, four for the count and 20 for each of two entries
    // make 48.
    ASSERT_EQ(bytes.size(), 4u + 4u + 2u * 20u);
    const int32_t words[] = {1, 2};
    int32_t v = 0;
    // Reading all four bytes as one integer also checks the padding: the value is 1 only when the
    // three bytes after the flag are zero.
    std::memcpy(&v, bytes.data(), 4);
    EXPECT_EQ(v, words[0]) << "the enabled byte and its padding";
    std::memcpy(&v, bytes.data() + 4, 4);
    EXPECT_EQ(v, words[1]) << "the count";
    // The negative ID shows that the sign survives being stored as a file ID.
    const int32_t expected[2][3] = {{21, kSubEmitterCollision, 5}, {-8, kSubEmitterTrigger, 8}};
    for (size_t i = 0; i < 2; ++i)
    {
        // Elements start at 8 and 28, right after the flag and the count.
        const size_t at = 8 + 20 * i;
        // Starts at -1 so that the expected 0 has to come from the bytes.
        int64_t path = -1;
        int32_t file = 0, type = 0, properties = 0;
        std::memcpy(&file, bytes.data() + at, 4);
        // In the first element the path begins at byte 12, which is not a multiple of 8, so it is
        // copied out instead of read through a pointer.
        std::memcpy(&path, bytes.data() + at + 4, 8);
        std::memcpy(&type, bytes.data() + at + 12, 4);
        std::memcpy(&properties, bytes.data() + at + 16, 4);
        EXPECT_EQ(file, expected[i][0]) << "the instance ID as the file ID";
        EXPECT_EQ(path, 0);
        EXPECT_EQ(type, expected[i][1]);
        EXPECT_EQ(properties, expected[i][2]);
    }

    // A stored count far beyond the bytes is refused before anything is allocated.
    dynamic_array<uint8_t> bad(kMemTempAlloc);
    // Keeps just the flag and the count. With the count overwritten, the data promises
    // 2,147,483,647 entries and holds none.
    bad.assign(bytes.begin(), bytes.begin() + 8);
    const int32_t huge = 0x7FFFFFFF;
    std::memcpy(bad.data() + 4, &huge, 4);
    SubModule target;
    ReadValueFromMemory(target, bad);
    EXPECT_LE(target.subEmitters.size(), 1u);
}

TEST_F(ModuleReferenceTest, SubEmitterListSurvivesBothReads)
{
    ParticleSystem* a = Produce<ParticleSystem>();
    ParticleSystem* b = Produce<ParticleSystem>();
    ASSERT_TRUE(a != nullptr && b != nullptr);
    const int32_t idA = a->GetInstanceID(), idB = b->GetInstanceID();
    SubModule written;
    written.enabled = true;
    written.subEmitters.push_back(Entry(idA, kSubEmitterBirth, kSubEmitterInheritColor));
    written.subEmitters.push_back(Entry(idB, kSubEmitterDeath, 15));
    // An entry without a system is still an entry: it must keep its place, type and properties
    // through both reads.
    written.subEmitters.push_back(Entry(0, kSubEmitterManual, kSubEmitterInheritLifetime));
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteValueToMemory(written, bytes));

    SubModule streamed;
    // Five leftover entries make sure that the read shrinks the list to the stored three instead
    // of filling in the front.
    streamed.subEmitters.resize(5);
    ASSERT_TRUE(ReadValueFromMemory(streamed, bytes));
    EXPECT_TRUE(SubModuleStoredEqual(streamed, written));
    SubModule checked;
    CheckedRead(written, checked);
    EXPECT_TRUE(SubModuleStoredEqual(checked, written)) << "current elements keep the lifetime bit";

    // A reference to an object of another class, or to nothing, reads as none.
    SubModule wrong;
    Mesh* mesh = Produce<Mesh>();
    ASSERT_NE(mesh, nullptr);
    // The mesh is alive but of the wrong class, and nothing has the ID 987654. Both entries stay
    // in the list with their type, and just the reference becomes 0.
    wrong.subEmitters.push_back(Entry(mesh->GetInstanceID(), kSubEmitterBirth, 0));
    wrong.subEmitters.push_back(Entry(987654, kSubEmitterBirth, 0));
    SubModule wrongRead;
    CheckedRead(wrong, wrongRead);
    ExpectList(wrongRead, {Entry(0, kSubEmitterBirth, 0), Entry(0, kSubEmitterBirth, 0)});

    // The remap pass hands every emitter over in order and stores the answers when it reads them.
    SwappingRemapper remapper(idA, idB);
    // With false the remapper is asked for each reference and its answers are dropped, so written
    // still holds idA first. With true, further down, the same walk stores them and the two IDs
    // trade places.
    ReferenceRemapTransfer collect(0, false, &remapper);
    collect.Transfer(written, "Base");
    EXPECT_EQ(remapper.seen, (std::vector<int32_t>{idA, idB, 0}));
    EXPECT_EQ(written.subEmitters[0].emitter.GetInstanceID(), idA);
    ReferenceRemapTransfer apply(0, true, &remapper);
    apply.Transfer(written, "Base");
    EXPECT_EQ(written.subEmitters[0].emitter.GetInstanceID(), idB);
    EXPECT_EQ(written.subEmitters[1].emitter.GetInstanceID(), idA);
}

// The count leaves out only the empty slot: a lone entry naming no live system. Adding replaces the
// slot and otherwise appends, storing the properties unchecked.
TEST_F(ModuleReferenceTest, TheCountAndTheAddTreatTheEmptySlotAsNoEntry)
{
    ParticleSystem* a = Produce<ParticleSystem>();
    ParticleSystem* b = Produce<ParticleSystem>();
    ASSERT_TRUE(a != nullptr && b != nullptr);
    // count doubles as the index where an added entry must land. An empty slot counts 0, so the
    // new entry takes index 0; with two entries, even two missing ones, it lands at index 2.
    struct Row
    {
        const char* name;
        std::vector<SubEmitterData> list;
        size_t count;
    };
    const Row rows[] = {
        {"empty", {}, 0},
        {"one named by nothing", {Entry(0, kSubEmitterBirth, 0)}, 0},
        {"one naming a missing object", {Entry(987654, kSubEmitterDeath, 0)}, 0},
        {"one live", {Entry(a->GetInstanceID(), kSubEmitterBirth, 0)}, 1},
        {"two, one missing",
         {Entry(0, kSubEmitterBirth, 0), Entry(a->GetInstanceID(), kSubEmitterBirth, 0)},
         2},
        {"two missing", {Entry(0, kSubEmitterBirth, 0), Entry(0, kSubEmitterDeath, 0)}, 2},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        SubModule module;
        for (const SubEmitterData& entry : row.list)
            module.subEmitters.push_back(entry);
        EXPECT_EQ(SubEmittersModuleGetCount(module), row.count);

        EXPECT_TRUE(SubEmittersModuleAddSubEmitter(module, b, kSubEmitterManual, -7));
        EXPECT_EQ(SubEmittersModuleGetCount(module), row.count + 1);
        // Has to be an ASSERT, because the next line indexes the list at row.count.
        ASSERT_EQ(module.subEmitters.size(), row.count + 1) << "the slot gives way to the new entry";
        const SubEmitterData& added = module.subEmitters[row.count];
        EXPECT_EQ(added.emitter.GetInstanceID(), b->GetInstanceID());
        EXPECT_EQ(added.type, kSubEmitterManual);
        EXPECT_EQ(added.properties, -7);
    }

    // Adding no system appends an entry naming none, which a later add then replaces.
    SubModule module;
    // From an empty list this leaves one entry with ID 0, which counts as no entry. The next add
    // takes its place, so the size stays 1.
    SubEmittersModuleAddSubEmitter(module, nullptr, kSubEmitterBirth, 0);
    ASSERT_EQ(module.subEmitters.size(), 1u);
    EXPECT_EQ(module.subEmitters[0].emitter.GetInstanceID(), 0);
    EXPECT_EQ(SubEmittersModuleGetCount(module), 0u);
    SubEmittersModuleAddSubEmitter(module, a, kSubEmitterCollision, 0);
    ExpectList(module, {Entry(a->GetInstanceID(), kSubEmitterCollision, 0)});
}

TEST_F(ModuleReferenceTest, OlderSubEmitterFormsAreConverted)
{
    ParticleSystem* a = Produce<ParticleSystem>();
    ParticleSystem* b = Produce<ParticleSystem>();
    ASSERT_TRUE(a != nullptr && b != nullptr);
    const int32_t idA = a->GetInstanceID(), idB = b->GetInstanceID();
    {
        SCOPED_TRACE("first-form elements lose the lifetime bit");
        // The module itself is at version 2 here, so the change must come from the version of the
        // elements alone.
        StoredSubModule stored;
        stored.list.resize(2);
        stored.list[0].emitter.SetInstanceID(idA);
        // Bit 8 is cleared and the rest kept: 15 becomes 7, and the 8 in the second entry becomes
        // 0. The type is left at its default 0, which is expected back as kSubEmitterBirth.
        stored.list[0].properties = 15;
        stored.list[1].emitter.SetInstanceID(idB);
        stored.list[1].type = kSubEmitterDeath;
        stored.list[1].properties = 8;
        SubModule read;
        CheckedRead(stored, read);
        ExpectList(read, {Entry(idA, kSubEmitterBirth, 7), Entry(idB, kSubEmitterDeath, 0)});
    }
    // legacy follows the order of kNames. In "every kind" the missing second collision and the
    // null first death are skipped, so six slots give four entries. When no reference resolves,
    // the result is a single empty birth entry, not an empty list.
    const struct
    {
        const char* name;
        bool hasList;
        int32_t legacy[6];
        std::vector<SubEmitterData> expected;
    } cases[] = {
        {"birth and second death",
         false,
         {idA, 0, 0, 0, 0, idB},
         {Entry(idA, kSubEmitterBirth, 0), Entry(idB, kSubEmitterDeath, 0)}},
        {"every kind",
         false,
         {idB, idA, idA, -1, 0, idB},
         {Entry(idB, kSubEmitterBirth, 0), Entry(idA, kSubEmitterBirth, 0),
          Entry(idA, kSubEmitterCollision, 0), Entry(idB, kSubEmitterDeath, 0)}},
        {"six null references", false, {0, 0, 0, 0, 0, 0}, {Entry(0, kSubEmitterBirth, 0)}},
        {"no references stored", false, {-1, -1, -1, -1, -1, -1}, {Entry(0, kSubEmitterBirth, 0)}},
        {"references to nothing", false, {987654, -1, -1, 987655, -1, -1}, {Entry(0, kSubEmitterBirth, 0)}},
        {"a stored list is replaced", true, {-1, -1, idB, -1, -1, -1}, {Entry(idB, kSubEmitterCollision, 0)}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        StoredSubModule stored;
        // Version 1 of the module makes the reader build the list from the single references, even
        // when a list is stored as well.
        stored.version = 1;
        stored.hasList = c.hasList;
        if (c.hasList)
        {
            stored.list.resize(1);
            stored.list[0].emitter.SetInstanceID(idA);
            stored.list[0].type = kSubEmitterTrigger;
        }
        std::memcpy(stored.legacy, c.legacy, sizeof(stored.legacy));
        SubModule read;
        // A leftover entry in the target must not survive the conversion, nor may its properties
        // value of 2 reach a converted entry.
        read.subEmitters.push_back(Entry(idA, kSubEmitterTrigger, 2));
        CheckedRead(stored, read);
        // A fresh SubModule is disabled, so true can only come from the stored data.
        EXPECT_TRUE(read.enabled);
        ASSERT_EQ(read.subEmitters.size(), c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i)
        {
            EXPECT_EQ(read.subEmitters[i].emitter.GetInstanceID(), c.expected[i].emitter.GetInstanceID())
                << i;
            EXPECT_EQ(read.subEmitters[i].type, c.expected[i].type) << i;
            EXPECT_EQ(read.subEmitters[i].properties, 0) << i;
        }
    }
    {
        SCOPED_TRACE("current data never reads the single references");
        // At the default version 2 both the list and a birth reference are written. Just the
        // list's idB may appear in the result.
        StoredSubModule stored;
        stored.list.resize(1);
        stored.list[0].emitter.SetInstanceID(idB);
        stored.legacy[0] = idA;
        SubModule read;
        CheckedRead(stored, read);
        ExpectList(read, {Entry(idB, kSubEmitterBirth, 0)});
    }
}

TEST_F(ModuleReferenceTest, ShapeReferencesSurviveBothReads)
{
    Mesh* mesh = Produce<Mesh>();
    Sprite* sprite = Produce<Sprite>();
    Texture2D* texture = Produce<Texture2D>();
    ParticleSystem* system = Produce<ParticleSystem>();
    ASSERT_TRUE(mesh != nullptr && sprite != nullptr && texture != nullptr && system != nullptr);
    ShapeModule written;
    written.type = kShapeMesh;
    written.m_Mesh = PPtr<Mesh>(mesh);
    written.m_Sprite = PPtr<Sprite>(sprite);
    written.m_Texture = PPtr<Texture2D>(texture);
    // No renderer class is registered here: those references pass through unresolved.
    written.m_MeshRenderer.SetInstanceID(501);
    written.m_SkinnedMeshRenderer.SetInstanceID(502);
    written.m_SpriteRenderer.SetInstanceID(503);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteValueToMemory(written, bytes));
    ShapeModule streamed;
    ASSERT_TRUE(ReadValueFromMemory(streamed, bytes));
    EXPECT_TRUE(ShapeModuleStoredEqual(streamed, written));
    EXPECT_EQ(streamed.m_Mesh.Get(), mesh);
    EXPECT_EQ(streamed.m_Sprite.Get(), sprite);
    EXPECT_EQ(streamed.m_Texture.Get(), texture);
    ShapeModule checked;
    CheckedRead(written, checked);
    EXPECT_TRUE(ShapeModuleStoredEqual(checked, written));

    // Each reference keeps only an object of its own class.
    ShapeModule crossed;
    // Each ID belongs to a live object, so a reference that is dropped here is dropped for its
    // class and not because its target is missing.
    crossed.m_Mesh.SetInstanceID(texture->GetInstanceID());
    crossed.m_Sprite.SetInstanceID(system->GetInstanceID());
    crossed.m_Texture.SetInstanceID(mesh->GetInstanceID());
    ShapeModule crossedRead;
    // The target starts with a valid mesh, so a null afterwards shows that the read overwrote it.
    crossedRead.m_Mesh = PPtr<Mesh>(mesh);
    CheckedRead(crossed, crossedRead);
    EXPECT_TRUE(crossedRead.m_Mesh.IsNull() && crossedRead.m_Sprite.IsNull() &&
                crossedRead.m_Texture.IsNull());

    // The remap pass stores its answers back, class-checked, only when it reads them.
    SwappingRemapper remapper(mesh->GetInstanceID(), texture->GetInstanceID());
    ReferenceRemapTransfer apply(0, true, &remapper);
    apply.Transfer(written, "Base");
    // Mesh, sprite, texture and the three renderers are each asked for once, unresolved ones
    // included.
    EXPECT_EQ(remapper.seen.size(), 6u);
    EXPECT_TRUE(written.m_Mesh.IsNull()) << "a texture is no mesh";
    EXPECT_TRUE(written.m_Texture.IsNull()) << "a mesh is no texture";
    EXPECT_EQ(written.m_Sprite.Get(), sprite);
}
