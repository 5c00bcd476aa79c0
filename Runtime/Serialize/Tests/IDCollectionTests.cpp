/*
 * Builds small graphs of live objects joined by PPtr fields and checks which instance IDs
 * CollectReferencedIDs puts into a set. The walk starts at one object, follows the fields
 * transferred with the strong-reference flag and adds the EditorExtension objects it reaches. The
 * set is both the result and the record of what was visited, which is what ends a cycle. The
 * fixture creates the object tables for each test and deletes the objects before it destroys the
 * tables.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/IDCollection.h"
#include "Runtime/Serialize/TransferFunctions.h"

namespace
{
class TestNode : public EditorExtension
{
    DECLARE_OBJECT_CLASS(TestNode, EditorExtension)
    DECLARE_OBJECT_TRANSFER(TestNode)
public:
    TestNode(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
    PPtr<Object> m_Strong;
    PPtr<Object> m_Weak;
    dynamic_array<PPtr<Object>> m_StrongList;
};

template <class TransferFunction>
void TestNode::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The flag is what the walk goes by. m_Weak is transferred without it, so its target stays out
    // of the set.
    transfer.Transfer(m_Strong, "m_Strong", kMetaStrongReference);
    transfer.Transfer(m_Weak, "m_Weak");
    transfer.Transfer(m_StrongList, "m_StrongList", kMetaStrongReference);
}

// Not an EditorExtension: never collected.
class TestPlain : public Object
{
    DECLARE_OBJECT_CLASS(TestPlain, Object)
public:
    TestPlain(MemLabelId label, ObjectCreationMode mode) : Object(label, mode) {}
};

IMPLEMENT_OBJECT_CLASS(TestNode, 9501, "", kObjectClassNone)
IMPLEMENT_OBJECT_TRANSFER(TestNode)
IMPLEMENT_OBJECT_CLASS(TestPlain, 9502, "", kObjectClassNone)

class IDCollectionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
        ASSERT_TRUE(EditorExtension::RegisterClass("Core"));
        ASSERT_TRUE(TestNode::RegisterClass("Core"));
        ASSERT_TRUE(TestPlain::RegisterClass("Core"));
        InitializeAllRuntimeTypes();
    }
    void TearDown() override
    {
        for (Object* o : created)
            DeleteObjectInternal(o);
        DestroyObjectTablesAndTypeRegistry();
    }
    template <class T = TestNode>
    T* Make()
    {
        // With 0 passed as the ID each object still ends up with an ID of its own, which the set
        // sizes below rely on.
        Object* o = ProduceObjectFromType(Object::GetClassRuntimeType(), T::GetClassRuntimeType(), 0,
                                          kMemBaseObject, kCreateObjectDefault);
        created.push_back(o);
        return static_cast<T*>(o);
    }
    std::vector<Object*> created;
};

TEST_F(IDCollectionTest, StrongCycleYieldsBothAndWeakReferencesAreNotFollowed)
{
    TestNode* a = Make();
    TestNode* b = Make();
    TestNode* weakTarget = Make();
    TestNode* behindWeak = Make();
    a->m_Strong = b;
    b->m_Strong = a;
    a->m_Weak = weakTarget;
    // Were the weak link followed, this object would turn up in the set too.
    weakTarget->m_Strong = behindWeak;
    InstanceIDSet ids;
    CollectReferencedIDs(*a, ids);
    EXPECT_EQ(ids, (InstanceIDSet{a->GetInstanceID(), b->GetInstanceID()}));
}

TEST_F(IDCollectionTest, ArraysAreFollowedAndUnresolvableOrPlainTargetsSkipped)
{
    TestNode* root = Make();
    TestNode* listed = Make();
    TestPlain* plain = Make<TestPlain>();
    root->m_StrongList.push_back(PPtr<Object>(listed));
    root->m_StrongList.push_back(PPtr<Object>(plain));
    PPtr<Object> dangling;
    // No object has this ID, so it must be skipped and not collected as a bare number.
    dangling.SetInstanceID(-99998);
    root->m_StrongList.push_back(dangling);
    listed->m_Strong = root;
    InstanceIDSet ids;
    CollectReferencedIDs(*root, ids);
    EXPECT_EQ(ids, (InstanceIDSet{root->GetInstanceID(), listed->GetInstanceID()}));
}

TEST_F(IDCollectionTest, IDsAlreadyInTheSetAreNotFollowed)
{
    TestNode* a = Make();
    TestNode* b = Make();
    TestNode* c = Make();
    a->m_Strong = b;
    b->m_Strong = c;
    // b counts as visited from the start: it stays in the result, but the walk does not go through
    // it, so c is missing.
    InstanceIDSet ids{b->GetInstanceID()};
    CollectReferencedIDs(*a, ids);
    EXPECT_EQ(ids, (InstanceIDSet{a->GetInstanceID(), b->GetInstanceID()}));
}

TEST_F(IDCollectionTest, LongChainsAreCollectedWithoutDeepRecursion)
{
    // The walk must not nest one call per link, or a chain of this length could exhaust the stack.
    constexpr size_t kChain = 20000;
    std::vector<TestNode*> nodes;
    for (size_t i = 0; i < kChain; ++i)
        nodes.push_back(Make());
    for (size_t i = 0; i + 1 < kChain; ++i)
        nodes[i]->m_Strong = nodes[i + 1];
    InstanceIDSet ids;
    CollectReferencedIDs(*nodes.front(), ids);
    EXPECT_EQ(ids.size(), kChain);
    EXPECT_EQ(ids.count(nodes.back()->GetInstanceID()), 1u);
}
} // namespace
