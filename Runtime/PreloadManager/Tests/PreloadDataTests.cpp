/*
 * Checks the preload data object from several sides: its type tree, the exact bytes it writes, the
 * references it holds once read back, and its part in loading the global managers. Objects are
 * produced in memory or written to serialized files in the fixture's temporary directory, then
 * reached by an instance ID derived from file path and path ID. ObjectFromInstanceID loads such an
 * object; InstanceIDMapFind shows only what is loaded already.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameManagerServices.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/PreloadManager/PreloadData.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Scene/PreloadTestSupport.h"

namespace
{
class PreloadDataTest : public PreloadFixture
{
protected:
    PreloadData* MakePreloadData()
    {
        return static_cast<PreloadData*>(ProduceObjectFromType(nullptr, PreloadData::GetClassRuntimeType(), 0,
                                                               kMemBaseObject, kCreateObjectDefault));
    }
    int32_t IDOf(const std::string& path, int64_t pathID)
    {
        return GetPersistentManager().GetInstanceIDFromPathAndPathID(path.c_str(), pathID);
    }
    TemporaryDirectory dir{"preloaddata"};
};

TEST_F(PreloadDataTest, TypeTreeListsTheFieldsInTransferOrder)
{
    PreloadData* data = MakePreloadData();
    TypeTree tree(kMemTypeTree);
    BuildObjectTypeTree(*data, tree, 0);
    TypeTreeIterator root(&tree, 0);
    EXPECT_STREQ(root.Name(), "Base");
    EXPECT_STREQ(root.Type(), "PreloadData");
    // Name and type are joined, so the one comparison below checks names, types and order
    // together; a swapped or added field fails it.
    std::vector<std::string> fields;
    for (TypeTreeIterator it = root.FirstChild(); !it.IsNull(); it = it.Next())
        fields.push_back(std::string(it.Name()) + ":" + it.Type());
    EXPECT_EQ(fields, (std::vector<std::string>{"m_Name:string", "m_Assets:vector", "m_Dependencies:vector",
                                                "m_ExplicitDataLayout:bool"}));
    // The field list shows only "vector" for these two, so the element types are checked by
    // following the dotted path down to the data node.
    EXPECT_STREQ(root.FindChild("m_Assets.Array.data").Type(), "PPtr<Object>");
    EXPECT_STREQ(root.FindChild("m_Dependencies.Array.data").Type(), "string");
}

TEST_F(PreloadDataTest, StreamedBytesAndRoundTripThroughAFile)
{
    PreloadData* data = MakePreloadData();
    data->SetName("pd");
    data->m_Dependencies.push_back(core::string("a"));
    data->m_Dependencies.push_back(core::string("bc"));
    data->m_ExplicitDataLayout = true;
    // A string is a 32-bit little-endian length, the characters, then zeros up to a multiple of
    // four: "a" takes 4 + 1 + 3 = 8 bytes. With 8 for the name, 4 for each of the two counts, 8
    // for each dependency and 4 for the padded flag, the whole is 36 bytes.
    const std::vector<uint8_t> expected = {
        2, 0, 0, 0, 'p', 'd', 0, 0, // m_Name, aligned
        0, 0, 0, 0,                 // m_Assets: none
        2, 0, 0, 0,                 // m_Dependencies
        1, 0, 0, 0, 'a', 0,   0, 0, //   "a"
        2, 0, 0, 0, 'b', 'c', 0, 0, //   "bc"
        1, 0, 0, 0,                 // m_ExplicitDataLayout, then the alignment
    };
    EXPECT_EQ(WriteObjectBytes(*data), expected);

    const std::string path = FileBuilder().Live(1, *data).Write(dir, "globalgamemanagers.assets");
    PreloadData* read = dynamic_cast<PreloadData*>(ObjectFromInstanceID(IDOf(path, 1)));
    ASSERT_NE(read, nullptr);
    EXPECT_STREQ(read->GetName(), "pd");
    ASSERT_EQ(read->m_Dependencies.size(), 2u);
    EXPECT_STREQ(read->m_Dependencies[1].c_str(), "bc");
    EXPECT_TRUE(read->m_ExplicitDataLayout);
    EXPECT_TRUE(read->m_Assets.empty());
}

TEST_F(PreloadDataTest, ReferencesResolveAndTheCollectorListsThem)
{
    // The pairs given to Preload below are a file index and a path ID. Index 1 is the first
    // external file, so {1, 4} is this texture, {1, 5} is this mesh, and {0, 0} is null.
    const std::string assets = FileBuilder().Texture(4, "t").MeshAsset(5, "m").Write(dir, "assets");
    const std::string path =
        FileBuilder().Preload(1, {{1, 4}, {0, 0}, {1, 5}}).External(assets).Write(dir, "shared");
    PreloadData* read = dynamic_cast<PreloadData*>(ObjectFromInstanceID(IDOf(path, 1)));
    ASSERT_NE(read, nullptr);
    // The null entry keeps its place in the array when read; it is the collector that drops it,
    // giving two IDs from three entries.
    ASSERT_EQ(read->m_Assets.size(), 3u);
    dynamic_array<int32_t> ids(kMemTempAlloc);
    EXPECT_TRUE(CollectPreloadDataAssetsThroughCollector(*read, ids));
    // The null reference is left out.
    EXPECT_EQ(std::vector<int32_t>(ids.begin(), ids.end()),
              (std::vector<int32_t>{IDOf(assets, 4), IDOf(assets, 5)}));

    Object* other = ProduceObjectFromType(nullptr, Texture2D::GetClassRuntimeType(), 0, kMemBaseObject,
                                          kCreateObjectDefault);
    ids.clear();
    EXPECT_FALSE(CollectPreloadDataAssetsThroughCollector(*other, ids));
    EXPECT_TRUE(ids.empty());
}

TEST_F(PreloadDataTest, ClassCarriesTheNoReferencesAttributeAndSkipsDependencyTracking)
{
    const RegisteredRuntimeTypeAttribute& attribute = GetNoReferencesAttribute();
    EXPECT_TRUE(attribute.HasType(PreloadData::GetClassRuntimeType()->runtimeTypeIndex));
    EXPECT_FALSE(attribute.HasType(NamedObject::GetClassRuntimeType()->runtimeTypeIndex));
    EXPECT_FALSE(attribute.HasType(Texture2D::GetClassRuntimeType()->runtimeTypeIndex));
    PreloadData* data = MakePreloadData();
    EXPECT_TRUE(data->SkipsDependencyTracking());
    Object* texture = ProduceObjectFromType(nullptr, Texture2D::GetClassRuntimeType(), 0, kMemBaseObject,
                                            kCreateObjectDefault);
    EXPECT_FALSE(texture->SkipsDependencyTracking());
}

TEST_F(PreloadDataTest, SecondManagerStepLoadsTheAssetsThePreloadDataLists)
{
    InitializeManagerExpectedTypes();
    const std::string assets = FileBuilder().Texture(4, "listed").Texture(5, "unlisted").Write(dir, "assets");
    const std::string path =
        FileBuilder().Preload(1, {{1, 4}}).External(assets).Write(dir, "globalgamemanagers.assets");
    // The managers file is written without objects, so the texture found below can only have come
    // in through the preload data in the other file.
    const std::string managers = FileBuilder().Write(dir, "globalgamemanagers");
    core::string error;
    EXPECT_TRUE(LoadRemainingGlobalManagers(error, managers.c_str(), path.c_str(), 0));
    EXPECT_TRUE(error.empty()) << error.c_str();
    // This lookup must not load: ObjectFromInstanceID would read the texture from the file and
    // hide whether the manager step had done so.
    Object* listed = InstanceIDMapFind(IDOf(assets, 4));
    ASSERT_NE(listed, nullptr);
    EXPECT_STREQ(listed->GetName(), "listed");
    EXPECT_EQ(InstanceIDMapFind(IDOf(assets, 5)), nullptr);
}
} // namespace
