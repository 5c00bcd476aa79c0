// Compare-and-exchange on managed reference slots: the swap happens only on a match and answers the
// old value, the checked field forms refuse what the collector or the type system would not allow,
// and a lock-free push from several attached threads loses no node, across collections.

#include "TestSupport.h"

#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Interlocked.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/StaticFields.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <thread>
#include <vector>

using namespace scripting;

namespace casfix
{
inline constexpr const char* kImage = "InterlockedTests.dll";

struct Node : Object
{
    SCRIPTING_OBJECT(Node, Object)
    Node* m_Next;
    std::int32_t m_Value;
};
// Shares only Object with Node, which makes it a real managed object that a Node slot must not
// accept.
struct Other : Object
{
    SCRIPTING_OBJECT(Other, Object)
};
struct Holder : Object
{
    SCRIPTING_OBJECT(Holder, Object)
    Node* m_Head;
    std::int32_t m_Count;
};
// A plain structure, not a managed object: it lays out the static storage of Holder, and StaticsOf
// gives the tests direct access to it beside the field record.
struct HolderStatics
{
    Node* s_Head;
};
} // namespace casfix

SCRIPTING_CLASS(casfix::Node, "CasFix", "Node", casfix::kImage)
{
    // The name given here is the one ClassGetFieldFromName finds; the refusal test fetches this
    // field to offer it with a Holder as target.
    builder.Field<&casfix::Node::m_Next>("m_Next");
    builder.Field<&casfix::Node::m_Value>("m_Value");
}
SCRIPTING_CLASS(casfix::Other, "CasFix", "Other", casfix::kImage) {}
SCRIPTING_CLASS(casfix::Holder, "CasFix", "Holder", casfix::kImage)
{
    builder.Field<&casfix::Holder::m_Head>("m_Head");
    builder.Field<&casfix::Holder::m_Count>("m_Count");
    StaticField<&casfix::HolderStatics::s_Head>(builder, "s_Head");
}

namespace
{
using casfix::Holder;
using casfix::Node;

// Allocation zeroes the object, so m_Next is null until a push links the node.
Node* NewNode(std::int32_t value)
{
    auto* node = static_cast<Node*>(ObjectNew(Node::ManagedClass()));
    node->m_Value = value;
    return node;
}

TEST(Interlocked, SwapsOnlyOnAMatchAndAnswersTheOldValue)
{
    Node* a = NewNode(1);
    Node* b = NewNode(2);
    struct Case
    {
        Node* before;
        Node* value;
        Node* comparand;
        Node* after;
    };
    // Each row gives the slot before, the value offered, the value expected in the slot and the
    // slot after. The old value is answered in both outcomes, so a caller knows the swap took
    // place by comparing the answer with the comparand.
    const Case cases[] = {
        {nullptr, a, nullptr, a}, // empty slot, null expected: stored
        {a, b, a, b},             // match: stored
        {a, b, b, a},             // no match: unchanged
        {a, nullptr, a, nullptr}, // a null may be stored
        {nullptr, a, b, nullptr}, // empty slot, other expected
    };
    auto* holder = static_cast<Holder*>(ObjectNew(Holder::ManagedClass()));
    FieldRecord* field = ClassGetFieldFromName(Holder::ManagedClass(), "m_Head");
    ASSERT_NE(field, nullptr);
    for (const Case& c : cases)
    {
        holder->m_Head = c.before;
        EXPECT_EQ(InterlockedCompareExchange(&holder->m_Head, c.value, c.comparand), c.before);
        EXPECT_EQ(holder->m_Head, c.after);
        // The first call may have changed the slot, so it is set back before the field form runs
        // the same row.
        holder->m_Head = c.before;
        EXPECT_EQ(FieldCompareExchange(field, holder, c.value, c.comparand), c.before);
        EXPECT_EQ(holder->m_Head, c.after);
    }
    holder->m_Head = a;
    // An exchange stores without comparing: b replaces a here, then the field form puts a back and
    // answers b, which leaves a for the read.
    EXPECT_EQ(InterlockedExchange(&holder->m_Head, b), a);
    EXPECT_EQ(FieldExchange(field, holder, a), b);
    EXPECT_EQ(InterlockedRead(&holder->m_Head), a);
}

TEST(Interlocked, StaticFieldsSwapInTheirClassBlock)
{
    FieldRecord* field = ClassGetFieldFromName(Holder::ManagedClass(), "s_Head");
    ASSERT_NE(field, nullptr);
    auto* statics = StaticsOf<Holder, casfix::HolderStatics>();
    ASSERT_NE(statics, nullptr);
    // Static storage outlives the test, so the slot is emptied first and a repeated run in the
    // same process starts from the same state.
    statics->s_Head = nullptr;
    Node* a = NewNode(7);
    // A static field has no target object, so null is right here, while the same null with an
    // instance field raises NullReferenceException.
    EXPECT_EQ(FieldCompareExchange(field, nullptr, a, nullptr), nullptr);
    EXPECT_EQ(statics->s_Head, a);
    // The comparand is a new node that cannot be in the slot, so a is answered and the offered
    // null is not stored.
    EXPECT_EQ(FieldCompareExchange(field, nullptr, nullptr, NewNode(8)), a) << "no match";
    EXPECT_EQ(statics->s_Head, a);
    EXPECT_EQ(FieldExchange(field, nullptr, nullptr), a);
    EXPECT_EQ(statics->s_Head, nullptr);
}

TEST(Interlocked, TheFieldFormsRefuseBadSlotsAndValues)
{
    auto* holder = static_cast<Holder*>(ObjectNew(Holder::ManagedClass()));
    auto* node = NewNode(1);
    Object* other = ObjectNew(casfix::Other::ManagedClass());
    FieldRecord* head = ClassGetFieldFromName(Holder::ManagedClass(), "m_Head");
    FieldRecord* count = ClassGetFieldFromName(Holder::ManagedClass(), "m_Count");
    FieldRecord* next = ClassGetFieldFromName(Node::ManagedClass(), "m_Next");
    struct Case
    {
        FieldRecord* field;
        Object* target;
        Object* value;
        ClassRecord* raised;
    };
    // Each row breaks a single rule. The row for m_Count offers null, for instance, so the value's
    // class cannot be what is refused.
    const Case cases[] = {
        {nullptr, holder, node, ArgumentNullException::ManagedClass()},
        {count, holder, nullptr, ArgumentException::ManagedClass()},   // not a reference
        {head, holder, other, InvalidCastException::ManagedClass()},   // not a Node
        {head, nullptr, node, NullReferenceException::ManagedClass()}, // no target
        {next, holder, node, ArgumentException::ManagedClass()},       // a Node's field on a Holder
    };
    for (const Case& c : cases)
    {
        // The slot is null and so is the comparand below, so an exchange that got past the checks
        // would match and store. That gives the unchanged slot its meaning.
        holder->m_Head = nullptr;
        holder->m_Count = 5;
        Exception* raised = Caught([&] { FieldCompareExchange(c.field, c.target, c.value, nullptr); });
        // The class and message are read from this pointer next, so the test has to stop here if
        // nothing was raised.
        ASSERT_NE(raised, nullptr) << ClassGetName(c.raised);
        EXPECT_EQ(ObjectGetClass(raised), c.raised) << Utf8(raised->m_Message);
        EXPECT_EQ(holder->m_Head, nullptr) << "nothing stored";
        EXPECT_EQ(holder->m_Count, 5);
    }
}

// Pushes `count` nodes onto the holder's list with a compare-and-exchange retry loop.
__attribute__((noinline)) void PushNodes(Holder* holder, std::int32_t first, std::int32_t count)
{
    for (std::int32_t i = 0; i < count; ++i)
    {
        Node* node = NewNode(first + i);
        // The head is read once per node; after a failed exchange the answer itself is the newer
        // head, so the loop needs no second read.
        Node* head = InterlockedRead(&holder->m_Head);
        for (;;)
        {
            // The link must be set before the exchange, because the node is visible to the other
            // threads as soon as it is stored. It is set again on each retry, since the head has
            // changed.
            node->m_Next = head;
            Node* seen = InterlockedCompareExchange(&holder->m_Head, node, head);
            // If two threads both read H and the first stores A, the second gets A back and not H.
            // It then links its node to A and tries again, so A is not lost.
            if (seen == head)
                break;
            head = seen;
        }
    }
}

TEST(Interlocked, ConcurrentPushesLoseNoNodeAcrossCollections)
{
    constexpr std::int32_t kThreads = 4;
    constexpr std::int32_t kPerThread = 500;
    auto* holder = static_cast<Holder*>(ObjectNew(Holder::ManagedClass()));
    std::vector<std::thread> workers;
    for (std::int32_t t = 0; t < kThreads; ++t)
        workers.emplace_back(
            [holder, t]
            {
                // The new thread has to be attached before PushNodes allocates managed objects on
                // it.
                ThreadAttach(DomainGet());
                PushNodes(holder, t * kPerThread, kPerThread);
            });
    // The calling thread competes as a fifth pusher with the values 2000 to 2499, so no two
    // batches share a value.
    PushNodes(holder, kThreads * kPerThread, kPerThread);
    for (std::thread& worker : workers)
        worker.join();
    // The nodes are reachable only through the holder's list now.
    CollectWithCleanStack();
    // The set drops repeated values and the length counts each link, so both being 2500 means that
    // no node is missing and none appears twice.
    std::set<std::int32_t> values;
    std::int32_t length = 0;
    for (Node* node = holder->m_Head; node != nullptr; node = node->m_Next, ++length)
    {
        // Stops the walk before a link is followed out of something that is no longer a Node.
        ASSERT_EQ(ObjectGetClass(node), Node::ManagedClass());
        values.insert(node->m_Value);
    }
    EXPECT_EQ(length, (kThreads + 1) * kPerThread);
    EXPECT_EQ(values.size(), static_cast<std::size_t>((kThreads + 1) * kPerThread)) << "every node once";
}
} // namespace
