#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/ResourceImage.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferOptions.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Tests/ShaderTestSupport.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
// The mapper pointer is borrowed: the object itself is handed to the list of produced objects
// inherited from the base fixture.
class ScriptMapperTest : public ShaderTest
{
protected:
    // The order matters: the classes are registered before the runtime types are initialized, and
    // the mapper is produced from its runtime type after that. A failed assertion here makes gtest
    // skip the test body, so a test does not run with a null mapper.
    void SetUp() override
    {
        ShaderTest::SetUp();
        ASSERT_TRUE(RegisterGameManagerClasses());
        ASSERT_TRUE(ScriptMapper::RegisterScriptMapperClass("Core"));
        InitializeAllRuntimeTypes();
        Object* object = ProduceObjectFromType(nullptr, ScriptMapper::GetClassRuntimeType(), 0,
                                               kMemBaseObject, kCreateObjectDefault);
        produced.push_back(object);
        mapper = static_cast<ScriptMapper*>(object);
        SetManagerInContext(kManagerScriptMapper, mapper);
    }
    void TearDown() override
    {
        // The context is cleared first, so it no longer points at the mapper while the base
        // fixture cleans up.
        ClearManagerContext();
        ShaderTest::TearDown();
    }
    // Rebuilding right after the insert makes the name visible to Find at once; after an insert
    // alone the name side is stale.
    void Register(Shader* shader, const char* name)
    {
        NameToObjectMapInsert(mapper->GetShaders(), PPtr<Shader>(shader), core::string(name));
        NameToObjectMapRebuild(mapper->GetShaders());
    }
    // Two shaders ordered by instance ID (the registry's order).
    std::pair<Shader*, Shader*> TwoInOrder()
    {
        // Creation order is not taken for ID order: the two IDs are compared, and the pair is
        // swapped if the second shader got the lower one.
        Shader* a = MakeShader("a");
        Shader* b = MakeShader("b");
        return a->GetInstanceID() < b->GetInstanceID() ? std::make_pair(a, b) : std::make_pair(b, a);
    }
    // Goes through the manager context instead of the fixture's pointer, so a lookup also depends
    // on the mapper having been installed there.
    Shader* Find(const char* name) { return ScriptMapperFindShader(GetScriptMapper(), core::string(name)); }

    ScriptMapper* mapper = nullptr;
};

TEST_F(ScriptMapperTest, LaterVisibleShaderOfANameWins)
{
    const auto [first, second] = TwoInOrder();
    Register(first, "Shared/Name");
    Register(second, "Shared/Name");
    // Both shaders are visible, so the one later in the range, with the higher instance ID, is the
    // answer.
    EXPECT_EQ(Find("Shared/Name"), second);
    // Both are in the name's range, in instance-ID order.
    const auto range = NameToObjectMapEqualRange(mapper->GetShaders(), core::string("Shared/Name"));
    std::vector<Shader*> found;
    for (auto it = range.first; it != range.second; ++it)
        found.push_back(it->second.Get());
    EXPECT_EQ(found, (std::vector<Shader*>{first, second}));
    // An empty name finds nothing, and the next check shows that a null mapper gives null instead
    // of being dereferenced.
    EXPECT_EQ(Find(""), nullptr);
    EXPECT_EQ(ScriptMapperFindShader(nullptr, core::string("Shared/Name")), nullptr);
}

TEST_F(ScriptMapperTest, HiddenShadersDoNotReplaceAVisibleOne)
{
    // With the hidden shader first, the visible one would win by order alone. With it second, the
    // lookup must pass over the later entry and still return the visible shader, which is the case
    // that tests the flag.
    for (bool hiddenFirst : {true, false})
    {
        // Empties the registry so that the shaders of the previous round are not in the range for
        // "Name" too.
        NameToObjectMapDestroy(mapper->GetShaders());
        const auto [first, second] = TwoInOrder();
        Shader* hidden = hiddenFirst ? first : second;
        Shader* visible = hiddenFirst ? second : first;
        hidden->SetHideFlags(kScriptMapperHiddenFlags);
        Register(first, "Name");
        Register(second, "Name");
        EXPECT_EQ(Find("Name"), visible) << hiddenFirst;
    }
    // Alone, a hidden shader is found.
    NameToObjectMapDestroy(mapper->GetShaders());
    // Hidden shaders lose to visible ones but are not excluded: with no visible shader of the
    // name, the hidden one is the answer.
    Shader* only = MakeShader("only");
    only->SetHideFlags(kScriptMapperHiddenFlags);
    Register(only, "Only");
    EXPECT_EQ(Find("Only"), only);
}

TEST_F(ScriptMapperTest, LegacyNamesFallBackToTheirCurrentNames)
{
    // The rows show how exact the match is. A leading space is accepted, but a trailing space or a
    // different case gives no mapping. The spelling " Diffuse (fast)" leads to the same current
    // name as "Diffuse Fast", and the mapped name need not be the old one with a prefix, as the
    // skybox row shows.
    const struct
    {
        const char* name;
        const char* current; // null: none
    } cases[] = {
        {"Diffuse", "Legacy Shaders/Diffuse"},
        {"Transparent/Cutout/Soft Edge Unlit", "Legacy Shaders/Transparent/Cutout/Soft Edge Unlit"},
        {"Diffuse Fast", "Legacy Shaders/Diffuse Fast"},
        {" Diffuse", "Legacy Shaders/Diffuse"},
        {" Diffuse (fast)", "Legacy Shaders/Diffuse Fast"},
        {"RenderFX/Skybox", "Skybox/6 Sided"},
        {"Hidden/TerrainEngine/Splatmap/Lightmap-AddPass", "Hidden/TerrainEngine/Splatmap/Diffuse-AddPass"},
        {"Diffuse ", nullptr},
        {"diffuse", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases)
    {
        const char* current = ShaderLegacyNameLookup(c.name);
        if (c.current == nullptr)
            EXPECT_EQ(current, nullptr) << '"' << c.name << '"';
        else
            EXPECT_STREQ(current, c.current) << '"' << c.name << '"';
    }
    Shader* legacy = MakeShader("legacy");
    Register(legacy, "Legacy Shaders/Diffuse");
    // Nothing is registered as "Diffuse" yet, so this result comes through the legacy mapping.
    // "Diffuse " has neither a mapping nor an entry and stays null.
    EXPECT_EQ(Find("Diffuse"), legacy);
    EXPECT_EQ(Find(" Diffuse"), legacy);
    EXPECT_EQ(Find("Diffuse "), nullptr);
    // A registered old name wins over its legacy mapping.
    Shader* direct = MakeShader("direct");
    Register(direct, "Diffuse");
    // Both shaders now fit the request, one by its own name and one through the mapping. The
    // direct entry has to be tried first for this to hold.
    EXPECT_EQ(Find("Diffuse"), direct);
}

TEST_F(ScriptMapperTest, TransferLeavesTheRegistryOutUnlessPreloaded)
{
    const auto [first, second] = TwoInOrder();
    Register(first, "One");
    Register(second, "Two");
    const struct
    {
        bool preload;
        uint32_t options;
        // With the registry stored, the size is a 4-byte count, two entries and the flag byte. An
        // entry takes 4 bytes of file ID, 8 of path ID and 8 of name: a length word plus three
        // letters padded to four. That makes 4 + 2 * 20 + 1 = 45 bytes; without the registry the
        // flag byte is all that remains.
        size_t size;
    } cases[] = {
        {false, kTransferSkipUnpreloadedShaders, 1},
        {true, kTransferSkipUnpreloadedShaders, 4 + 2 * (4 + 8 + 8) + 1},
        {false, 0, 4 + 2 * (4 + 8 + 8) + 1},
    };
    for (const auto& c : cases)
    {
        mapper->SetPreloadShaders(c.preload);
        const std::vector<uint8_t> bytes = WriteObjectBytes(*mapper, c.options);
        EXPECT_EQ(bytes.size(), c.size) << c.preload << ' ' << c.options;
        // The preload flag is stored after the registry, so it is the last byte in both forms.
        EXPECT_EQ(bytes.back(), c.preload ? 1 : 0);

        // Reading with the same options into a mapper that holds a third shader.
        Object* object = ProduceObjectFromType(nullptr, ScriptMapper::GetClassRuntimeType(), 0,
                                               kMemBaseObject, kCreateObjectDefault);
        produced.push_back(object);
        ScriptMapper* read = static_cast<ScriptMapper*>(object);
        // The reader must hold the same flag before the read. The flag and the options decide
        // whether a registry is expected, and the stored flag comes too late in the data to settle
        // that.
        read->SetPreloadShaders(c.preload);
        Shader* third = MakeShader("third");
        NameToObjectMapInsert(read->GetShaders(), PPtr<Shader>(third), core::string("Three"));
        NameToObjectMapRebuild(read->GetShaders());
        dynamic_array<uint8_t> stored(kMemTempAlloc);
        stored.assign(bytes.data(), bytes.data() + bytes.size());
        ReadObjectFromMemory(*read, stored, c.options);
        // One stored byte means no registry was stored, so the third shader stays as the one
        // entry. Otherwise the two stored entries replace it; a merge would give three.
        const size_t expected = c.size == 1 ? 1u : 2u;
        EXPECT_EQ(read->GetShaders().GetObjectToName().size(), expected);
        // The name side must match without a rebuild by the test, so the read has to do it.
        EXPECT_EQ(read->GetShaders().GetNameToObject().size(), expected);
    }
}

TEST_F(ScriptMapperTest, StoredRepeatedShaderKeepsItsFirstName)
{
    Shader* shader = MakeShader("repeated");
    StoredBytes stored;
    // Without file references a stored reference's file ID is the instance ID.
    stored.Int(2).Int(shader->GetInstanceID()).Int(0).Int(0).String("First");
    // The same shader again under another name. The map is keyed by shader, so the second entry
    // has no place of its own and must not overwrite the first.
    stored.Int(shader->GetInstanceID()).Int(0).Int(0).String("Second");
    // The preload flag, off. The registry is still read, because the options passed below are 0
    // and do not ask for it to be skipped.
    stored.Bytes({0});
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign(stored.bytes.data(), stored.bytes.data() + stored.bytes.size());
    ReadObjectFromMemory(*mapper, bytes, 0);
    ASSERT_EQ(mapper->GetShaders().GetObjectToName().size(), 1u);
    EXPECT_STREQ(mapper->GetShaders().GetObjectToName().begin()->second.c_str(), "First");
    EXPECT_EQ(Find("First"), shader);
    // The dropped name must be missing from the name side as well, not just from the shader side.
    EXPECT_EQ(Find("Second"), nullptr);
}

// Stored registry layouts for the checked read: with "m_ObjectToName" (entries as given) or without.
struct StoredRegistry
{
    bool withEntries = true;
    // An array of pairs instead of a map, so that a repeated shader can be stored and the order of
    // the entries is kept.
    dynamic_array<std::pair<PPtr<Shader>, core::string>> entries{kMemTempAlloc};
    static const char* GetTypeString() { return "NameToObjectMap"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The array is labelled as a map, so the type tree describes it in the form the registry
        // stores. The other branch writes a field of another name, which leaves the tree without
        // "m_ObjectToName".
        if (withEntries)
            transfer.TransferWithTypeString(entries, "m_ObjectToName", CommonString::kMap);
        else
            transfer.Transfer(withEntries, "m_Other");
    }
};

// Writes the layout, builds the type tree that describes those bytes, then reads a real registry
// guided by that tree. The fatal assertion leaves this helper, not the calling test.
void ReadRegistryChecked(StoredRegistry& layout, NameToObjectMap& target)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteValueToMemory(layout, bytes));
    TypeTree tree;
    BuildTypeTreeOf(layout, "Base", tree, 0);
    MemoryCacheReader backend(bytes);
    TypeTreeReader reader;
    reader.Init(TypeTreeRoot(tree), &backend, 0, int64_t(bytes.size()), 0, kMemTempAlloc);
    reader.Transfer(target, "Base");
}

TEST_F(ScriptMapperTest, CheckedReadReplacesTheRegistryOnlyWhenTheMapIsStored)
{
    // The registry starts with both shaders, so the expected counts tell the outcomes apart: 2 is
    // the old content, 1 or 0 is what was stored. In the last row the same shader is stored as
    // "Read/A" and "Read/B", and one entry remains.
    const auto [first, second] = TwoInOrder();
    const struct
    {
        bool withEntries;
        std::vector<Shader*> stored;
        size_t expected;
    } cases[] = {
        {true, {second}, 1},       // replaced
        {true, {}, 0},             // an empty stored map empties it
        {false, {}, 2},            // nothing stored: kept
        {true, {first, first}, 1}, // a repeated shader keeps its first name
    };
    for (const auto& c : cases)
    {
        NameToObjectMap registry;
        NameToObjectMapInsert(registry, PPtr<Shader>(first), core::string("Kept/One"));
        NameToObjectMapInsert(registry, PPtr<Shader>(second), core::string("Kept/Two"));
        // Left stale on purpose: every read rebuilds the names.
        StoredRegistry layout;
        layout.withEntries = c.withEntries;
        // The first entry is named "Read/A" and a later one "Read/B", which lets the check below
        // tell which name a repeated shader kept.
        for (size_t i = 0; i < c.stored.size(); ++i)
            layout.entries.push_back({PPtr<Shader>(c.stored[i]), core::string(i == 0 ? "Read/A" : "Read/B")});
        ReadRegistryChecked(layout, registry);
        EXPECT_EQ(registry.GetObjectToName().size(), c.expected) << c.withEntries << ' ' << c.stored.size();
        // The names were not rebuilt after the inserts, so equal counts show that the read rebuilt
        // them, even in the row where no map is stored.
        EXPECT_EQ(registry.GetNameToObject().size(), c.expected);
        if (c.withEntries && !c.stored.empty())
        {
            EXPECT_EQ(NameToObjectMapEqualRange(registry, core::string("Read/A")).first->second,
                      PPtr<Shader>(c.stored[0]));
        }
        NameToObjectMapDestroy(registry);
        EXPECT_TRUE(registry.GetObjectToName().empty());
        EXPECT_TRUE(registry.GetNameToObject().empty());
    }
}

// Remapping passes every shader key through the functor and stores what it answers; the names stay.
TEST_F(ScriptMapperTest, RemappingReplacesTheShaderKeys)
{
    const auto [first, second] = TwoInOrder();
    Register(first, "Remapped");
    // Records the IDs it is asked about and answers with one fixed target, so both the calls and
    // the replaced key can be checked.
    struct ToSecond : GenerateIDFunctor
    {
        int32_t target = 0;
        std::vector<int32_t> seen;
        int32_t GenerateInstanceID(int32_t oldInstanceID, uint32_t) override
        {
            seen.push_back(oldInstanceID);
            return target;
        }
    } functor;
    functor.target = second->GetInstanceID();
    ReferenceRemapTransfer remap(0, true, &functor);
    mapper->GetShaders().Transfer(remap);
    // Exactly one call, with the old key: the functor is asked once for the one entry.
    EXPECT_EQ(functor.seen, (std::vector<int32_t>{first->GetInstanceID()}));
    ASSERT_EQ(mapper->GetShaders().GetObjectToName().size(), 1u);
    EXPECT_EQ(mapper->GetShaders().GetObjectToName().begin()->first, PPtr<Shader>(second));
    EXPECT_STREQ(mapper->GetShaders().GetObjectToName().begin()->second.c_str(), "Remapped");
}

// The type tree names the stored form: the registry as "NameToObjectMap" with its "m_ObjectToName"
// map of ("first" PPtr<Shader>, "second" string) pairs, then "m_PreloadShaders"; with the option bit
// and no preloading only "m_PreloadShaders".
TEST_F(ScriptMapperTest, TheTypeTreeNamesTheStoredForm)
{
    // The registry field disappears when the option bit is set and preloading is off; either
    // condition alone leaves it in the tree.
    const struct
    {
        bool preload;
        uint32_t options;
        std::vector<std::string> fields;
    } cases[] = {
        {false, 0, {"m_Shaders:NameToObjectMap", "m_PreloadShaders:bool"}},
        {true, kTransferSkipUnpreloadedShaders, {"m_Shaders:NameToObjectMap", "m_PreloadShaders:bool"}},
        {false, kTransferSkipUnpreloadedShaders, {"m_PreloadShaders:bool"}},
    };
    for (const auto& c : cases)
    {
        mapper->SetPreloadShaders(c.preload);
        TypeTree tree;
        BuildObjectTypeTree(*mapper, tree, c.options);
        const TypeTreeIterator root = TypeTreeRoot(tree);
        std::vector<std::string> fields;
        // Walks just the direct children of the root, so the fields nested in the registry do not
        // show up in the list.
        for (TypeTreeIterator child = root.FirstChild(); !child.IsNull(); child = child.Next())
            fields.push_back(std::string(child.Name()) + ":" + child.Type());
        EXPECT_EQ(fields, c.fields) << c.preload << ' ' << c.options;
    }
    mapper->SetPreloadShaders(false);
    TypeTree tree;
    BuildObjectTypeTree(*mapper, tree, 0);
    const TypeTreeIterator map = TypeTreeRoot(tree).FindChild("m_Shaders.m_ObjectToName");
    ASSERT_FALSE(map.IsNull());
    EXPECT_STREQ(map.Type(), "map");
    // Below the map node comes an array node whose "data" child describes one element, the pair.
    const TypeTreeIterator pair = map.FindChild("Array.data");
    ASSERT_FALSE(pair.IsNull());
    EXPECT_STREQ(pair.Type(), "pair");
    EXPECT_STREQ(pair.FindChild("first").Type(), "PPtr<Shader>");
    EXPECT_STREQ(pair.FindChild("second").Type(), "string");
}
} // namespace

#ifdef SERIALIZED_FILE_SEEDS
namespace
{
// The serialized-file fuzz target's ScriptMapper seeds are this writer's files of the stored form (a
// registry of two shaders of the same file, preloaded): format 17 with and without type trees and
// format 15 (per-object script index and stripped flag), so they always match the format. Each one
// reads back into a mapper through the serialized-file reader. On a difference the fresh seed is
// left in the test's temporary folder to be copied over the old one.
TEST_F(ScriptMapperTest, TheSerializedFileFuzzSeedsAreTheWritersScriptMapperFiles)
{
    StoredBytes stored;
    // With file references a stored reference is (file ID, 64-bit path ID); file 0 is this file.
    stored.Int(2).Int(0).Int(2).Int(0).String("Vantorel/Sample Flat");
    stored.Int(0).Int(3).Int(0).String("Vantorel/Sample Textured");
    // The preload flag, on. It differs from the flag's zero value, so the check after the read can
    // tell that the data was consumed up to its end.
    stored.Bytes({1});
    const struct
    {
        const char* file;
        uint32_t version;
        bool typeTrees;
    } seeds[] = {{"scriptmapper-v17t", 17, true}, {"scriptmapper-v17n", 17, false}, {"scriptmapper-v15t", 15, true}};
    for (const auto& seed : seeds)
    {
        SCOPED_TRACE(seed.file);
        SerializedFileWriterSettings settings;
        settings.formatVersion = seed.version;
        settings.typeTrees = seed.typeTrees;
        // Must agree with the bytes above, whose references are written as file ID and path ID.
        settings.transferOptions = kTransferFileReferences;
        SerializedFileWriter writer(settings);
        SerializedFileWriterObject object;
        object.pathID = 1;
        // The fixture's mapper serves to describe the type; its own content is not written, since
        // the object's data is the byte sequence above.
        object.typeIndex = writer.AddTypeForObject(*mapper);
        object.data = stored.bytes;
        writer.AddObject(object);
        const std::vector<uint8_t> fresh = writer.Build();

        const std::string path = std::string(SERIALIZED_FILE_SEEDS) + "/" + seed.file;
        std::ifstream in(path, std::ios::binary);
        // A seed that cannot be opened reads as an empty vector, so it takes the same path as a
        // differing one and the fresh file is written out.
        const std::vector<uint8_t> committed{std::istreambuf_iterator<char>(in), {}};
        if (committed != fresh)
        {
            const std::string written = std::string(testing::TempDir()) + seed.file;
            std::ofstream(written, std::ios::binary).write(reinterpret_cast<const char*>(fresh.data()),
                                                            std::streamsize(fresh.size()));
            ADD_FAILURE() << "the seed differs from the writer's output, which is in " << written;
            // The failure is not fatal, so one run compares the remaining seeds too and leaves a
            // fresh copy of whichever differ.
            continue;
        }

        SerializedFileReader* reader = CreateSerializedFileReader(kMemSerialization);
        ASSERT_EQ(SerializedFileInitializeRead(*reader, path.c_str(), ResourceImageGroup(), kSerializedFileCacheSize,
                                               0),
                  kSerializedFileOK);
        // Object 1 is the path ID given to the mapper when the file was built.
        EXPECT_EQ(SerializedFileGetObjectType(*reader, 1), ScriptMapper::GetClassRuntimeType());
        Object* made = ProduceObjectFromType(nullptr, ScriptMapper::GetClassRuntimeType(), 0, kMemBaseObject,
                                             kCreateObjectDefault);
        produced.push_back(made);
        auto* read = static_cast<ScriptMapper*>(made);
        bool checked = false;
        SerializedFileReadObject(*reader, 1, ReadProduceMode::kProduceUnread, false, nullptr, &checked, *read);
        SerializedFileRelease(reader);
        // The flag after the registry came through, so the whole stored form was read. Read outside
        // the persistent manager the references do not resolve: both entries name the null shader,
        // which keeps its first name.
        EXPECT_TRUE(read->GetPreloadShaders());
        ASSERT_EQ(read->GetShaders().GetObjectToName().size(), 1u);
        EXPECT_STREQ(read->GetShaders().GetObjectToName().begin()->second.c_str(), "Vantorel/Sample Flat");
    }
}
} // namespace
#endif
