#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/LogCapture.h"

namespace
{
class TestAsset : public NamedObject
{
    DECLARE_OBJECT_CLASS(TestAsset, NamedObject)
    DECLARE_OBJECT_TRANSFER(TestAsset)
public:
    TestAsset(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    int32_t m_Value = 0;
};

template <class TransferFunction>
void TestAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Value, "m_Value");
}

IMPLEMENT_OBJECT_CLASS(TestAsset, 9301, "", kObjectClassNone)
IMPLEMENT_OBJECT_TRANSFER(TestAsset)

// Stored data of an older layout that has no name field.
struct UnnamedLayout
{
    int32_t m_Value = 0;
    static const char* GetTypeString() { return "TestAsset"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Value, "m_Value");
    }
};

class NamedObjectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
        ASSERT_TRUE(EditorExtension::RegisterClass("Core"));
        ASSERT_TRUE(NamedObject::RegisterClass("Core"));
        ASSERT_TRUE(TestAsset::RegisterClass("Core"));
        InitializeAllRuntimeTypes();
    }
    void TearDown() override
    {
        for (Object* o : created)
            DeleteObjectInternal(o);
        DestroyObjectTablesAndTypeRegistry();
    }
    TestAsset* Make()
    {
        Object* o = ProduceObjectFromType(Object::GetClassRuntimeType(), TestAsset::GetClassRuntimeType(), 0,
                                          kMemBaseObject, kCreateObjectDefault);
        created.push_back(o);
        return static_cast<TestAsset*>(o);
    }
    std::vector<Object*> created;
};

TEST_F(NamedObjectTest, NameStartsEmptyAndAnEqualNameKeepsItsStorage)
{
    TestAsset* asset = Make();
    EXPECT_STREQ(asset->GetName(), "");
    asset->SetName("A name longer than any inline buffer");
    const char* stored = asset->GetName();
    EXPECT_STREQ(stored, "A name longer than any inline buffer");
    std::string copy(stored);
    asset->SetName(copy.c_str());
    EXPECT_EQ(asset->GetName(), stored);
    asset->SetName(nullptr);
    EXPECT_STREQ(asset->GetName(), "");
    EXPECT_EQ(NamedObject::GetClassRuntimeType()->factory, nullptr); // abstract
}

TEST_F(NamedObjectTest, NameIsStoredFirstAsAPaddedString)
{
    TestAsset* source = Make();
    source->SetName("Box");
    source->m_Value = 0x01020304;
    dynamic_array<uint8_t> data;
    ASSERT_TRUE(WriteObjectToMemory(*source, data, 0));
    const std::vector<uint8_t> expected = {3, 0, 0, 0, 'B', 'o', 'x', 0, 4, 3, 2, 1};
    EXPECT_EQ(std::vector<uint8_t>(data.begin(), data.end()), expected);

    TestAsset* target = Make();
    target->SetName("Old");
    ASSERT_TRUE(ReadObjectFromMemory(*target, data, 0));
    EXPECT_STREQ(target->GetName(), "Box");
    EXPECT_EQ(target->m_Value, 0x01020304);
}

TEST_F(NamedObjectTest, TypeTreeOpensWithTheNameField)
{
    TypeTree tree;
    BuildObjectTypeTree(*Make(), tree, 0);
    TypeTreeIterator root = TypeTreeRoot(tree);
    ASSERT_FALSE(root.IsNull());
    EXPECT_STREQ(root.Name(), "Base");
    EXPECT_STREQ(root.Type(), "TestAsset");
    TypeTreeIterator name = root.FirstChild();
    ASSERT_FALSE(name.IsNull());
    EXPECT_STREQ(name.Name(), "m_Name");
    EXPECT_STREQ(name.Type(), "string");
    EXPECT_STREQ(name.Next().Name(), "m_Value");
}

TEST_F(NamedObjectTest, CheckedReadWithoutNameFieldKeepsTheName)
{
    UnnamedLayout stored;
    stored.m_Value = 77;
    TypeTree tree;
    BuildTypeTreeOf(stored, "Base", tree, 0);
    dynamic_array<uint8_t> data;
    ASSERT_TRUE(WriteValueToMemory(stored, data));
    TestAsset* asset = Make();
    asset->SetName("Kept");
    MemoryCacheReader backend(data);
    TypeTreeReader reader;
    TypeTreeReaderInit(reader, TypeTreeRoot(tree), &backend, 0, int64_t(data.size()), 0, kMemBaseObject);
    TypeTreeReaderTransferObject(reader, *asset);
    EXPECT_FALSE(reader.IsFailed());
    EXPECT_EQ(asset->m_Value, 77);
    EXPECT_STREQ(asset->GetName(), "Kept");
}
} // namespace
