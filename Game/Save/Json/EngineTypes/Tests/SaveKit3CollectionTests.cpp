// Managed collections through the JSON save: arrays of one to three dimensions, lists, queues,
// stacks, hash sets and dictionaries written as JSON arrays and objects, read back as new collections
// and read into existing ones, with the errors for null, longer, shorter and unknown stored content.

#include "Game/Save/Json/EngineTypes/Tests/SaveKit3EngineTestSupport.h"

#include "Game/Save/Json/SaveKit3ReflectedTypes.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Dictionary.h"
#include "ScriptingRuntime/HashSet.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Reflection.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/StackQueue.h"

#include <functional>

namespace savekit3collections
{
// Drives managed collections through SaveKit3 under the single key "c" and checks both the JSON
// text and the objects that come back. Most tests walk a table of cases: they either save a value
// and compare the stored text, or plant handwritten JSON with a type annotation to reach a
// particular refusal. Load makes a new object, while LoadElements fills one that exists; both
// report failure as false plus SaveKit3LastError. Later tests go below that layer to the reader,
// the type registry and the reflection helpers, where refusals arrive as exceptions or null. Card
// is the script class used as a dictionary value, with its members listed once in an include that
// is expanded three times.
struct Card : scripting::Object
{
    SCRIPTING_OBJECT(Card, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Save/Json/EngineTypes/Tests/Card.members.inc"
};
} // namespace savekit3collections

namespace savekit3collections
{
// The mode macro chosen before each include decides what the shared member list expands to:
// declarations inside the struct, definitions here, registrations in the class block below. A
// member added to the list therefore reaches all three places.
#define SCRIPTING_MEMBERS_DEFINE Card
#include "Game/Save/Json/EngineTypes/Tests/Card.members.inc"
} // namespace savekit3collections

SCRIPTING_CLASS(savekit3collections::Card, "SaveKit3Collections", "Card", enginetests::kExportTestAssembly)
{
    using namespace savekit3collections;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Save/Json/EngineTypes/Tests/Card.members.inc"
}

namespace
{
using savekit3collections::Card;
using IntList = scripting::List<std::int32_t>;
using IntSet = scripting::HashSet<std::int32_t>;
using IntStack = scripting::Stack<std::int32_t>;
using IntQueue = scripting::Queue<std::int32_t>;
using NamedInts = scripting::Dictionary<scripting::String*, std::int32_t>;
using NumberedNames = scripting::Dictionary<std::int32_t, scripting::String*>;
using NamedCards = scripting::Dictionary<scripting::String*, Card*>;

// The tests compare class records by pointer, so they rely on equal element and rank giving the
// same record on each call.
scripting::ClassRecord* IntArray(int rank)
{
    return scripting::ArrayClassOf(scripting::Int32Class(), rank);
}

// An int array of the given lengths holding 1, 2, 3, ... in row-major order.
scripting::Array* Counted(std::vector<std::intptr_t> lengths)
{
    // The rank is the number of lengths: {2, 3} makes a two-dimensional array, {3} a plain one.
    scripting::Array* array =
        scripting::ArrayNewMulti(IntArray(static_cast<int>(lengths.size())), lengths.data(), nullptr);
    // ArrayLength counts the elements of all dimensions together, so one flat loop fills any rank.
    // Lengths {2, 3} give 1 to 6, rows [1,2,3] and [4,5,6]; a zero length leaves nothing to fill.
    for (std::size_t i = 0; i < scripting::ArrayLength(array); ++i)
        scripting::ArrayData<std::int32_t>(array)[i] = static_cast<std::int32_t>(i + 1);
    return array;
}

// Flattens in storage order and drops the shape: a 2x3 and a 3x2 array filled by Counted give the
// same six numbers. Tests that care about the dimensions compare ShapeOf as well.
std::vector<std::int32_t> IntsOf(scripting::Array* array)
{
    std::vector<std::int32_t> values;
    for (std::size_t i = 0; i < scripting::ArrayLength(array); ++i)
        values.push_back(scripting::ArrayData<std::int32_t>(array)[i]);
    return values;
}

// One entry per dimension, zeros included, so a 2x0 array gives {2, 0} and can be told from a 0x0
// one.
std::vector<std::size_t> ShapeOf(scripting::Array* array)
{
    std::vector<std::size_t> shape;
    for (int d = 0; d < scripting::ArrayRank(array); ++d)
        shape.push_back(scripting::ArrayGetLength(array, d));
    return shape;
}

// An empty vector gives an empty list, not null, which matters because the two are stored
// differently: "[]" and "null".
IntList* ListOf(const std::vector<std::int32_t>& values)
{
    IntList* list = IntList::New();
    for (std::int32_t value : values)
        list->Add(value);
    return list;
}

std::vector<std::int32_t> ValuesOf(IntList* list)
{
    std::vector<std::int32_t> values;
    for (std::int32_t i = 0; i < list->GetCount(); ++i)
        values.push_back(list->GetItem(i));
    return values;
}

scripting::String* Text(const char* text)
{
    return scripting::StringNew(text);
}

// The card is made through its managed class rather than by C++ new, so it is a managed object
// with a class record that the serializers can look up.
Card* NewCard(std::int32_t rank, const char* title)
{
    auto* card = static_cast<Card*>(scripting::ActivatorCreateInstance(Card::ManagedClass()));
    card->rank = rank;
    card->title = Text(title);
    return card;
}

// Reads a stored type name through the reader's ReadType.
class TypeNameProbe final : public SaveKit3Type
{
public:
    TypeNameProbe() : SaveKit3Type(typeid(TypeNameProbe), "SaveKit3Collections.TypeNameProbe", "ExportTests")
    {
    }
    using SaveKit3Type::WriteAny;
    void WriteAny(const void*, SaveKit3Writer&) const override {}
    // The target is the address of a ClassRecord pointer, passed untyped. Whatever ReadType
    // returns replaces it, including null for a stored null; a refused name leaves by exception
    // before the assignment.
    void ReadAny(SaveKit3Reader& reader, void* target) const override
    {
        *static_cast<scripting::ClassRecord**>(target) = reader.ReadType();
    }
    // The probe is used with ReadKeyInto, which needs ReadAny alone; the remaining overrides just
    // complete the interface.
    std::shared_ptr<void> ReadNewAny(SaveKit3Reader&) const override { return nullptr; }
    void ReadElementsAny(SaveKit3Reader&, void*) const override {}
};

using ListsByName = scripting::Dictionary<scripting::String*, scripting::List<IntList*>*>;

// "List`1[[List`1[[...System.Int32...]]]]" nested `depth` deep.
std::string DeeplyNestedListName(int depth)
{
    // Depth 0 is the plain integer name, and each turn wraps the previous name as the list's
    // argument. Depth 1 gives System.Collections.Generic.List`1[[System.Int32,mscorlib]],mscorlib.
    std::string name = "System.Int32,mscorlib";
    for (int i = 0; i < depth; ++i)
        name = "System.Collections.Generic.List`1[[" + name + "]],mscorlib";
    return name;
}

class SaveKit3CollectionTest : public SaveKit3SceneTest
{
protected:
    static bool Save(scripting::ClassRecord* type, scripting::Object* value)
    {
        return SaveKit3::SaveManaged("c", type, value, File());
    }
    // The value is taken by reference because a load replaces the caller's pointer, with null when
    // null was stored.
    static bool Load(scripting::ClassRecord* type, scripting::Object*& value)
    {
        return SaveKit3::LoadManaged("c", type, value, File());
    }
    // The value is passed as a plain pointer: the object stays the same one and its contents are
    // overwritten.
    static bool LoadElements(scripting::ClassRecord* type, scripting::Object* value)
    {
        return SaveKit3::LoadManagedElementsInto("c", type, value, File());
    }
    // The stored value of the one entry, without its type annotation.
    std::string StoredValue() const
    {
        const std::string text = Stored();
        // The first "value": in the text is the entry's own, since only the type annotation comes
        // before it. Later matches inside the stored data are not reached.
        const std::string marker = "\"value\":";
        const std::size_t at = text.find(marker);
        // The size check keeps the unsigned subtraction below from wrapping around. The
        // replacement text holds the whole file content, so a failed comparison prints what was
        // stored.
        if (at == std::string::npos || text.size() < at + marker.size() + 2)
            return "(no value in " + text + ")";
        // The final 2 drops the closing braces of the entry and of the root: from
        // {"c":{"__type":"...","value":[1,2]}} this leaves [1,2].
        return text.substr(at + marker.size(), text.size() - (at + marker.size()) - 2);
    }
    // Stores `value` as the entry's value, with the annotation of `type`.
    void StoreValue(scripting::ClassRecord* type, const std::string& value) const
    {
        // The value is spliced in as raw text without any check, which lets tests store uneven
        // rows, duplicate keys and incomplete entries.
        Store("{\"c\":{\"__type\":\"" + SaveKit3Reflection::GetTypeString(type) + "\",\"value\":" + value +
              "}}");
    }
};

TEST_F(SaveKit3CollectionTest, OneDimensionalCollectionsAreStoredAsArraysAndReadBack)
{
    // Pushing 1, 2, 3 leaves 3 on top, and the stored form starts from the top: [3,2,1].
    IntStack* stack = IntStack::New();
    for (std::int32_t value : {1, 2, 3})
        stack->Push(value);
    IntQueue* queue = IntQueue::New();
    for (std::int32_t value : {4, 5, 6})
        queue->Enqueue(value);
    // Added out of numeric order, so the expected text [9,3,5] shows that items are written as
    // they were added and not sorted.
    IntSet* set = IntSet::New();
    for (std::int32_t value : {9, 3, 5})
        set->Add(value);
    struct Case
    {
        const char* what;
        scripting::ClassRecord* type;
        scripting::Object* value;
        const char* stored;
        // Each kind is read out in its own way, so the case brings a function that turns the
        // loaded object into plain integers for one shared comparison.
        std::function<std::vector<std::int32_t>(scripting::Object*)> values;
    };
    const std::function<std::vector<std::int32_t>(scripting::Object*)> listValues =
        [](scripting::Object* read) { return ValuesOf(static_cast<IntList*>(read)); };
    const Case cases[] = {
        {"an empty list", IntList::ManagedClass(), ListOf({}), "[]", listValues},
        {"a list", IntList::ManagedClass(), ListOf({3, 1, 4}), "[3,1,4]", listValues},
        {"an array", IntArray(1), Counted({3}), "[1,2,3]",
         [](scripting::Object* read) { return IntsOf(static_cast<scripting::Array*>(read)); }},
        {"an empty array", IntArray(1), Counted({0}), "[]",
         [](scripting::Object* read) { return IntsOf(static_cast<scripting::Array*>(read)); }},
        // Top first, and read back with the same top.
        {"a stack", IntStack::ManagedClass(), stack, "[3,2,1]",
         [](scripting::Object* read)
         {
             // Popping lists the items top first, so a correct round trip gives {3, 2, 1}. A
             // reader that pushed items in stored order would leave 1 on top and give {1, 2, 3}.
             std::vector<std::int32_t> popped;
             auto* readStack = static_cast<IntStack*>(read);
             while (readStack->GetCount() > 0)
                 popped.push_back(readStack->Pop());
             return popped;
         }},
        {"a queue", IntQueue::ManagedClass(), queue, "[4,5,6]",
         [](scripting::Object* read)
         {
             // Dequeuing takes the oldest item first, so the result has the order of the stored
             // text.
             std::vector<std::int32_t> taken;
             auto* readQueue = static_cast<IntQueue*>(read);
             while (readQueue->GetCount() > 0)
                 taken.push_back(readQueue->Dequeue());
             return taken;
         }},
        {"a hash set", IntSet::ManagedClass(), set, "[9,3,5]",
         [](scripting::Object* read)
         {
             // Checks membership instead of order: 3, 5 and 9 must be present, 4 must not. The
             // count is appended last, so an unexpected extra item also shows.
             auto* readSet = static_cast<IntSet*>(read);
             std::vector<std::int32_t> found;
             for (std::int32_t value : {3, 5, 9, 4})
                 if (readSet->Contains(value))
                     found.push_back(value);
             found.push_back(readSet->GetCount());
             return found;
         }},
    };
    // Matched to the cases by position, so a new case needs its row at the same index. In the hash
    // set's row {3, 5, 9, 3} the last 3 is the count.
    const std::vector<std::vector<std::int32_t>> expected = {
        {}, {3, 1, 4}, {1, 2, 3}, {}, {3, 2, 1}, {4, 5, 6}, {3, 5, 9, 3},
    };
    std::size_t index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Save(c.type, c.value)) << SaveKit3LastError().message;
        EXPECT_EQ(StoredValue(), c.stored);
        scripting::Object* read = nullptr;
        ASSERT_TRUE(Load(c.type, read)) << SaveKit3LastError().message;
        ASSERT_NE(read, nullptr);
        // The loaded object must have exactly the requested class, which the casts in the value
        // functions depend on.
        EXPECT_EQ(scripting::ObjectGetClass(read), c.type);
        // The index moves on here, at the end of a turn. An assertion that fails earlier leaves
        // the whole test, so cases and expected rows can't drift apart.
        EXPECT_EQ(c.values(read), expected[index++]);
    }
}

TEST_F(SaveKit3CollectionTest, MultiDimensionalArraysAreStoredAsNestedArrays)
{
    struct Case
    {
        std::vector<std::intptr_t> lengths;
        const char* stored;
    };
    // The last index varies fastest: lengths {2, 2, 2} put 1 and 2 in the innermost first row and
    // 5 at the start of the second block. Dimensions of length one keep their brackets, as in
    // [[1],[2],[3]] for {3, 1}.
    const Case cases[] = {
        {{2, 3}, "[[1,2,3],[4,5,6]]"},
        {{3, 1}, "[[1],[2],[3]]"},
        {{2, 2, 2}, "[[[1,2],[3,4]],[[5,6],[7,8]]]"},
        {{1, 3, 2}, "[[[1,2],[3,4],[5,6]]]"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stored);
        scripting::Array* saved = Counted(c.lengths);
        scripting::ClassRecord* type = scripting::ObjectGetClass(saved);
        ASSERT_TRUE(Save(type, saved)) << SaveKit3LastError().message;
        EXPECT_EQ(StoredValue(), c.stored);
        scripting::Object* read = nullptr;
        ASSERT_TRUE(Load(type, read)) << SaveKit3LastError().message;
        ASSERT_NE(read, nullptr);
        auto* array = static_cast<scripting::Array*>(read);
        EXPECT_EQ(scripting::ObjectGetClass(read), type);
        // Shape and contents are compared separately because the flat values alone would not show
        // swapped dimensions.
        EXPECT_EQ(ShapeOf(array), std::vector<std::size_t>(c.lengths.begin(), c.lengths.end()));
        EXPECT_EQ(IntsOf(array), IntsOf(saved));
    }
}

TEST_F(SaveKit3CollectionTest, EmptyAndBadMultiDimensionalArraysAreReadSafely)
{
    struct Case
    {
        int rank;
        const char* stored;
        std::vector<std::size_t> shape; // empty: refused with kFormat
    };
    // An empty level gives no information about the levels under it, so these become 0: "[]" is
    // {0, 0} at rank 2, and "[[],[]]" is {2, 0, 0} at rank 3. Rows of different lengths are
    // refused, since a rectangular array can't hold them; so are a null or a bare number where a
    // row belongs.
    const Case cases[] = {
        {2, "[]", {0, 0}},      {3, "[]", {0, 0, 0}},   {3, "[[],[]]", {2, 0, 0}},
        {2, "[[],[]]", {2, 0}}, {2, "[[1,2],[3]]", {}}, {3, "[[[1]],[[1],[2]]]", {}},
        {2, "[null]", {}},      {2, "[1,2]", {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stored);
        StoreValue(IntArray(c.rank), c.stored);
        scripting::Object* read = nullptr;
        const bool loaded = Load(IntArray(c.rank), read);
        if (c.shape.empty())
        {
            EXPECT_FALSE(loaded);
            EXPECT_EQ(SaveKit3LastError().kind, SaveKit3ErrorKind::kFormat) << SaveKit3LastError().message;
            // A refused load must leave the caller's pointer as it was, here null, and not hand
            // out a partly filled array.
            EXPECT_EQ(read, nullptr);
            continue;
        }
        ASSERT_TRUE(loaded) << SaveKit3LastError().message;
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(ShapeOf(static_cast<scripting::Array*>(read)), c.shape);
    }
}

TEST_F(SaveKit3CollectionTest, AStoredNullCollectionReadsAsNullAndCannotBeReadInto)
{
    struct Case
    {
        const char* what;
        scripting::ClassRecord* type;
        scripting::Object* existing;
    };
    // Each existing object is a real, non-null one, so the refusal further down comes from the
    // stored null and not from a missing target.
    const Case cases[] = {
        {"a list", IntList::ManagedClass(), ListOf({1})},
        {"an array", IntArray(1), Counted({1})},
        {"a two-dimensional array", IntArray(2), Counted({1, 1})},
        {"a three-dimensional array", IntArray(3), Counted({1, 1, 1})},
        {"a hash set", IntSet::ManagedClass(), IntSet::New()},
        {"a dictionary", NamedInts::ManagedClass(), NamedInts::New()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Save(c.type, nullptr)) << SaveKit3LastError().message;
        EXPECT_EQ(StoredValue(), "null");
        // Starting from the existing object rather than null proves that the load itself writes
        // null to the pointer.
        scripting::Object* read = c.existing;
        ASSERT_TRUE(Load(c.type, read)) << SaveKit3LastError().message;
        EXPECT_EQ(read, nullptr);
        // The stored null is still in the file. Reading into an object can't turn it into null, so
        // this is an error even where Load succeeds. The hash set also reports kNullReference
        // here, although reading a stored array into one gives kNotSupported.
        EXPECT_FALSE(LoadElements(c.type, c.existing));
        EXPECT_EQ(SaveKit3LastError().kind, SaveKit3ErrorKind::kNullReference) << SaveKit3LastError().message;
    }
}

TEST_F(SaveKit3CollectionTest, StoredItemsAreReadIntoExistingElementsOfTheSameLength)
{
    struct Case
    {
        const char* what;
        scripting::ClassRecord* type;
        const char* stored;
        // A factory rather than an object, so the target is made when its case runs.
        std::function<scripting::Object*()> make;
        SaveKit3ErrorKind error; // kNone: read
        const char* message;     // a part of the error's message
        std::vector<std::int32_t> after;
    };
    // These helpers return a function that runs after they have returned, so the values are
    // captured by copy; a reference to the parameter would dangle.
    const auto list = [](std::vector<std::int32_t> values) { return [values] { return ListOf(values); }; };
    const auto array = [](std::vector<std::intptr_t> lengths)
    {
        return [lengths]() -> scripting::Object* { return Counted(lengths); };
    };
    // Longer and shorter describe the stored content against the target, and both use
    // kIndexOutOfRange, so the message is what tells them apart. The lengths must match at every
    // level: [[7,8],[9]] fails on a 2x2 array because of its second row. For refused cases the
    // last column stays empty and the target's contents are not compared.
    const Case cases[] = {
        {"three into a list of three",
         IntList::ManagedClass(),
         "[7,8,9]",
         list({1, 2, 3}),
         SaveKit3ErrorKind::kNone,
         "",
         {7, 8, 9}},
        {"three into a list of two",
         IntList::ManagedClass(),
         "[7,8,9]",
         list({1, 2}),
         SaveKit3ErrorKind::kIndexOutOfRange,
         "is longer than",
         {}},
        {"three into a list of four",
         IntList::ManagedClass(),
         "[7,8,9]",
         list({1, 2, 3, 4}),
         SaveKit3ErrorKind::kIndexOutOfRange,
         "is shorter than",
         {}},
        {"none into an empty list",
         IntList::ManagedClass(),
         "[]",
         list({}),
         SaveKit3ErrorKind::kNone,
         "",
         {}},
        {"into an array", IntArray(1), "[7,8]", array({2}), SaveKit3ErrorKind::kNone, "", {7, 8}},
        {"into a shorter array",
         IntArray(1),
         "[7,8]",
         array({1}),
         SaveKit3ErrorKind::kIndexOutOfRange,
         "is longer than",
         {}},
        {"rows into a 2x2 array",
         IntArray(2),
         "[[7,8],[9,10]]",
         array({2, 2}),
         SaveKit3ErrorKind::kNone,
         "",
         {7, 8, 9, 10}},
        {"a third row into a 2x2 array",
         IntArray(2),
         "[[7,8],[9,10],[11,12]]",
         array({2, 2}),
         SaveKit3ErrorKind::kIndexOutOfRange,
         "is longer than",
         {}},
        {"a short row into a 2x2 array",
         IntArray(2),
         "[[7,8],[9]]",
         array({2, 2}),
         SaveKit3ErrorKind::kIndexOutOfRange,
         "is shorter than",
         {}},
        {"levels into a 1x2x1 array",
         IntArray(3),
         "[[[7],[8]]]",
         array({1, 2, 1}),
         SaveKit3ErrorKind::kNone,
         "",
         {7, 8}},
        {"no collection",
         IntList::ManagedClass(),
         "[1]",
         [] { return nullptr; },
         SaveKit3ErrorKind::kNullReference,
         "missing",
         {}},
        {"a hash set",
         IntSet::ManagedClass(),
         "[1]",
         [] { return IntSet::New(); },
         SaveKit3ErrorKind::kNotSupported,
         "in place",
         {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        StoreValue(c.type, c.stored);
        scripting::Object* target = c.make();
        const bool loaded = LoadElements(c.type, target);
        // The message is searched for a fragment instead of compared whole, so other wording
        // around it may change without breaking the case.
        if (c.error != SaveKit3ErrorKind::kNone)
        {
            EXPECT_FALSE(loaded);
            EXPECT_EQ(SaveKit3LastError().kind, c.error) << SaveKit3LastError().message;
            EXPECT_NE(std::string(SaveKit3LastError().message).find(c.message), std::string::npos)
                << SaveKit3LastError().message;
            continue;
        }
        ASSERT_TRUE(loaded) << SaveKit3LastError().message;
        // Successful cases are either integer lists or integer arrays, and the static casts depend
        // on that. A successful case of another kind needs its own branch here.
        if (c.type == IntList::ManagedClass())
            EXPECT_EQ(ValuesOf(static_cast<IntList*>(target)), c.after);
        else
            EXPECT_EQ(IntsOf(static_cast<scripting::Array*>(target)), c.after);
    }
}

TEST_F(SaveKit3CollectionTest, DictionaryKeysAreWrittenByTheirSerializer)
{
    // Removing an entry after adding it tests that the writer skips what was removed. The
    // remaining keys are expected in the order they were added, "b" before "a", not sorted.
    NamedInts* named = NamedInts::New();
    named->Add(Text("b"), 2);
    named->Add(Text("a"), 1);
    named->Add(Text("gone"), 0);
    named->Remove(Text("gone"));
    ASSERT_TRUE(Save(NamedInts::ManagedClass(), named)) << SaveKit3LastError().message;
    EXPECT_EQ(StoredValue(), "{\"b\":2,\"a\":1}");
    scripting::Object* read = nullptr;
    ASSERT_TRUE(Load(NamedInts::ManagedClass(), read)) << SaveKit3LastError().message;
    auto* readNamed = static_cast<NamedInts*>(read);
    ASSERT_NE(readNamed, nullptr);
    EXPECT_EQ(readNamed->GetCount(), 2);
    EXPECT_EQ(readNamed->Get(Text("a")), 1);
    EXPECT_EQ(readNamed->Get(Text("b")), 2);

    // Integer keys are written bare, without the quotes strict JSON asks for, and must be read
    // back the same way. The negative key covers the sign.
    NumberedNames* numbered = NumberedNames::New();
    numbered->Add(10, Text("ten"));
    numbered->Add(-2, Text("minus two"));
    ASSERT_TRUE(Save(NumberedNames::ManagedClass(), numbered)) << SaveKit3LastError().message;
    EXPECT_EQ(StoredValue(), "{10:\"ten\",-2:\"minus two\"}");
    read = nullptr;
    ASSERT_TRUE(Load(NumberedNames::ManagedClass(), read)) << SaveKit3LastError().message;
    auto* readNumbered = static_cast<NumberedNames*>(read);
    ASSERT_NE(readNumbered, nullptr);
    EXPECT_EQ(readNumbered->GetCount(), 2);
    EXPECT_EQ(Utf8(readNumbered->Get(-2)), "minus two");
    EXPECT_EQ(Utf8(readNumbered->Get(10)), "ten");

    // An empty dictionary is stored as {} and comes back as an object with no entries, distinct
    // from null.
    NamedInts* empty = NamedInts::New();
    ASSERT_TRUE(Save(NamedInts::ManagedClass(), empty)) << SaveKit3LastError().message;
    EXPECT_EQ(StoredValue(), "{}");
    read = nullptr;
    ASSERT_TRUE(Load(NamedInts::ManagedClass(), read)) << SaveKit3LastError().message;
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(static_cast<NamedInts*>(read)->GetCount(), 0);
}

TEST_F(SaveKit3CollectionTest, BadStoredDictionariesAreRefused)
{
    struct Case
    {
        const char* stored;
        SaveKit3ErrorKind error;
    };
    // A repeated key has its own kind, kArgument; the rest are kFormat: text or null where an
    // integer belongs, an array in place of an object, and a key with no value after it.
    const Case cases[] = {
        {"{\"a\":1,\"a\":2}", SaveKit3ErrorKind::kArgument},
        {"{\"a\":\"one\"}", SaveKit3ErrorKind::kFormat},
        {"[1]", SaveKit3ErrorKind::kFormat},
        {"{\"a\":1,\"b\"}", SaveKit3ErrorKind::kFormat},
        {"{\"a\":null}", SaveKit3ErrorKind::kFormat},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stored);
        StoreValue(NamedInts::ManagedClass(), c.stored);
        scripting::Object* read = nullptr;
        EXPECT_FALSE(Load(NamedInts::ManagedClass(), read));
        EXPECT_EQ(SaveKit3LastError().kind, c.error) << SaveKit3LastError().message;
        // Even when the first entry is readable, as in {"a":1,"b"}, no dictionary is handed to the
        // caller.
        EXPECT_EQ(read, nullptr);
    }
}

TEST_F(SaveKit3CollectionTest, StoredValuesAreReadIntoTheDictionarysEntries)
{
    NamedInts* target = NamedInts::New();
    target->Add(Text("a"), 1);
    target->Add(Text("b"), 2);
    target->Add(Text("c"), 3);
    // The stored order is the reverse of the target's and "c" is left out, so values must be
    // matched by key. Unlike a list, a dictionary accepts fewer stored entries: "c" keeps its 3.
    StoreValue(NamedInts::ManagedClass(), "{\"b\":20,\"a\":10}");
    ASSERT_TRUE(LoadElements(NamedInts::ManagedClass(), target)) << SaveKit3LastError().message;
    EXPECT_EQ(target->GetCount(), 3);
    EXPECT_EQ(target->Get(Text("a")), 10);
    EXPECT_EQ(target->Get(Text("b")), 20);
    EXPECT_EQ(target->Get(Text("c")), 3);

    // Reading into a dictionary updates entries and doesn't add any, so the unknown "zed" is an
    // error even though "a" exists. What "a" holds after the failure is not checked.
    StoreValue(NamedInts::ManagedClass(), "{\"a\":5,\"zed\":1}");
    EXPECT_FALSE(LoadElements(NamedInts::ManagedClass(), target));
    EXPECT_EQ(SaveKit3LastError().kind, SaveKit3ErrorKind::kKeyNotFound);
    EXPECT_NE(std::string(SaveKit3LastError().message).find("key \"zed\" is not in"), std::string::npos)
        << SaveKit3LastError().message;

    // The same refusal with integer keys: the message shows 7 without quotes, where the text key
    // above was quoted.
    NumberedNames* numbered = NumberedNames::New();
    numbered->Add(1, Text("one"));
    StoreValue(NumberedNames::ManagedClass(), "{7:\"seven\"}");
    EXPECT_FALSE(LoadElements(NumberedNames::ManagedClass(), numbered));
    EXPECT_EQ(SaveKit3LastError().kind, SaveKit3ErrorKind::kKeyNotFound);
    EXPECT_NE(std::string(SaveKit3LastError().message).find("key 7 is not in"), std::string::npos)
        << SaveKit3LastError().message;
}

TEST_F(SaveKit3CollectionTest, ADictionaryOfScriptObjectsIsStoredByTheirMembers)
{
    // One entry holds a card and one holds null, so the stored text must tell an object with
    // members from an absent object.
    NamedCards* cards = NamedCards::New();
    cards->Add(Text("ace"), NewCard(1, "Ace"));
    cards->Add(Text("none"), nullptr);
    ASSERT_TRUE(Save(NamedCards::ManagedClass(), cards)) << SaveKit3LastError().message;
    EXPECT_EQ(StoredValue(), "{\"ace\":{\"rank\":1,\"title\":\"Ace\"},\"none\":null}");

    scripting::Object* read = nullptr;
    ASSERT_TRUE(Load(NamedCards::ManagedClass(), read)) << SaveKit3LastError().message;
    auto* readCards = static_cast<NamedCards*>(read);
    ASSERT_NE(readCards, nullptr);
    ASSERT_EQ(readCards->GetCount(), 2);
    Card* ace = readCards->Get(Text("ace"));
    ASSERT_NE(ace, nullptr);
    EXPECT_EQ(ace->rank, 1);
    EXPECT_EQ(Utf8(ace->title), "Ace");
    // Get returns null here for a key that is present; the count of 2 checked above is what shows
    // the entry was kept.
    EXPECT_EQ(readCards->Get(Text("none")), nullptr);

    // Read into: the existing card is kept and its stored members set.
    Card* kept = NewCard(5, "Five");
    NamedCards* target = NamedCards::New();
    target->Add(Text("ace"), kept);
    // The title is missing from the stored card on purpose: a member that isn't stored must keep
    // its value, "Five".
    StoreValue(NamedCards::ManagedClass(), "{\"ace\":{\"rank\":11}}");
    ASSERT_TRUE(LoadElements(NamedCards::ManagedClass(), target)) << SaveKit3LastError().message;
    // Comparing pointers proves that the existing card was filled in and not replaced by a new
    // one.
    EXPECT_EQ(target->Get(Text("ace")), kept);
    EXPECT_EQ(kept->rank, 11);
    EXPECT_EQ(Utf8(kept->title), "Five");
}

TEST_F(SaveKit3CollectionTest, StoredCollectionsPastTheLengthLimitAreRefused)
{
    // One item plus one more per turn gives the limit plus one, the smallest count that must be
    // refused. With a limit of 3 the text would be 0,0,0,0.
    std::string items = "0";
    for (std::size_t i = 0; i < kSaveKit3MaxManagedArrayLength; ++i)
        items += ",0";
    struct Case
    {
        scripting::ClassRecord* type;
        std::string stored;
    };
    // For the two array ranks the outer levels have length one, so it is the innermost row alone
    // that exceeds the limit.
    const Case cases[] = {
        {IntSet::ManagedClass(), "[" + items + "]"},
        {IntArray(2), "[[" + items + "]]"},
        {IntArray(3), "[[[" + items + "]]]"},
    };
    for (const Case& c : cases)
    {
        // The type name labels the case because the stored text is far too long to print.
        SCOPED_TRACE(SaveKit3Reflection::GetTypeString(c.type));
        StoreValue(c.type, c.stored);
        scripting::Object* read = nullptr;
        EXPECT_FALSE(Load(c.type, read));
        EXPECT_EQ(SaveKit3LastError().kind, SaveKit3ErrorKind::kFormat) << SaveKit3LastError().message;
        EXPECT_EQ(read, nullptr);
    }
}

TEST_F(SaveKit3CollectionTest, AValueOfAnotherCollectionClassIsRefused)
{
    IntStack* stack = IntStack::New();
    stack->Push(1);
    struct Case
    {
        const char* what;
        scripting::ClassRecord* type;
        scripting::Object* value;
    };
    // The type handed to Save must fit the object's real class. For arrays both rank and element
    // class count: a one-dimensional array is not accepted as a two-dimensional one, nor texts as
    // numbers.
    const Case cases[] = {
        {"a stack as a list", IntList::ManagedClass(), stack},
        {"a list as a dictionary", NamedInts::ManagedClass(), ListOf({1})},
        {"a list as a hash set", IntSet::ManagedClass(), ListOf({1})},
        {"a one-dimensional array as a two-dimensional one", IntArray(2), Counted({2})},
        {"an array of texts as one of numbers", IntArray(1),
         scripting::ArrayNew(scripting::StringClass(), 1, nullptr)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(Save(c.type, c.value));
        EXPECT_EQ(SaveKit3LastError().kind, SaveKit3ErrorKind::kInvalidCast) << SaveKit3LastError().message;
    }
    // The stored list is valid, so the refusal comes from the target being a stack.
    StoreValue(IntList::ManagedClass(), "[5]");
    EXPECT_FALSE(LoadElements(IntList::ManagedClass(), stack));
    EXPECT_EQ(SaveKit3LastError().kind, SaveKit3ErrorKind::kInvalidCast) << SaveKit3LastError().message;
    // The stack still gives its original 1 and not the stored 5, so the class was checked before
    // anything was written to it.
    EXPECT_EQ(stack->Pop(), 1);
}

TEST_F(SaveKit3CollectionTest, TheRegistryMakesTheSerializerOfEachCollectionKind)
{
    struct Case
    {
        scripting::ClassRecord* type;
        std::function<bool(const SaveKit3Type*)> isKind;
    };
    // Arrays get a different serializer for each rank, so every rank has its own case. The dynamic
    // casts look at the serializer's concrete class, as a matching base class would not tell the
    // kinds apart.
    const Case cases[] = {
        {IntArray(1), [](const SaveKit3Type* t)
         { return dynamic_cast<const savekit3_managed::SaveKit3ArrayType*>(t) != nullptr; }},
        {IntArray(2), [](const SaveKit3Type* t)
         { return dynamic_cast<const savekit3_managed::SaveKit3Array2DType*>(t) != nullptr; }},
        {IntArray(3), [](const SaveKit3Type* t)
         { return dynamic_cast<const savekit3_managed::SaveKit3Array3DType*>(t) != nullptr; }},
        {IntList::ManagedClass(),
         [](const SaveKit3Type* t) { return dynamic_cast<const SaveKit3ListType*>(t) != nullptr; }},
        {IntSet::ManagedClass(), [](const SaveKit3Type* t)
         { return dynamic_cast<const savekit3_managed::SaveKit3HashSetType*>(t) != nullptr; }},
        {NamedCards::ManagedClass(),
         [](const SaveKit3Type* t)
         {
             const auto* dictionary = dynamic_cast<const savekit3_managed::SaveKit3DictionaryType*>(t);
             // The class alone is not enough for a dictionary: the key and value types must be in
             // the right order, text to Card, or entries would be read with the wrong serializers.
             return dictionary != nullptr && dictionary->isDictionary &&
                    dictionary->keyType == scripting::StringClass() &&
                    dictionary->valueType == Card::ManagedClass();
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(SaveKit3Reflection::GetTypeString(c.type));
        const SaveKit3Type* made = SaveKit3TypeRegistry::GetOrCreate(c.type, true);
        EXPECT_TRUE(c.isKind(made));
        EXPECT_TRUE(made->isCollection);
        // Asking again must return the same serializer object, so callers may compare serializers
        // by pointer.
        EXPECT_EQ(SaveKit3TypeRegistry::GetOrCreate(c.type, true), made);
    }
}
} // namespace

namespace
{
TEST_F(SaveKit3CollectionTest, AStoredTypeNameNamesOnlyClassesThatMayBeRead)
{
    // Makes the serializer for the integer list before any name is read, in contrast to the queue
    // and nested list cases, whose classes are first met in the text.
    SaveKit3TypeRegistry::GetOrCreate(IntList::ManagedClass(), true);
    struct Case
    {
        std::string stored;
        scripting::ClassRecord* expected; // null with `refused` false: a stored null
        bool refused;
    };
    // Besides plain names, this covers a class that doesn't exist, a class that exists but may not
    // be read, and a number instead of a name. The generic names add an unknown argument, a
    // missing closing bracket, a stray character between brackets, and nesting 40 deep. A closed
    // generic is accepted when its arguments may be read themselves.
    const Case cases[] = {
        {"\"System.Int32,mscorlib\"", scripting::Int32Class(), false},
        {"\"" + SaveKit3Reflection::GetTypeString(Card::ManagedClass()) + "\"", Card::ManagedClass(), false},
        {"\"" + SaveKit3Reflection::GetTypeString(IntList::ManagedClass()) + "\"", IntList::ManagedClass(),
         false},
        {"\"" + SaveKit3Reflection::GetTypeString(IntArray(2)) + "\"", IntArray(2), false},
        {"null", nullptr, false},
        {"\"SaveKit3Collections.Nothing,ExportTests\"", nullptr, true},
        {"\"System.Exception,mscorlib\"", nullptr, true},
        {"12", nullptr, true},
        // Closed generic collections first met in the text, over classes that may be read.
        {"\"" + SaveKit3Reflection::GetTypeString(scripting::Queue<double>::ManagedClass()) + "\"",
         scripting::Queue<double>::ManagedClass(), false},
        {"\"" + SaveKit3Reflection::GetTypeString(ListsByName::ManagedClass()) + "\"",
         ListsByName::ManagedClass(), false},
        {"\"System.Collections.Generic.List`1[[SaveKit3Collections.Nothing,ExportTests]],mscorlib\"", nullptr,
         true},
        {"\"System.Collections.Generic.List`1[[System.Int32,mscorlib],mscorlib\"", nullptr, true},
        {"\"System.Collections.Generic.List`1[[System.Int32,mscorlib]x],mscorlib\"", nullptr, true},
        {"\"" + DeeplyNestedListName(40) + "\"", nullptr, true},
    };
    const TypeNameProbe probe;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stored);
        // The entry has a value but no type annotation, so the name under test is the only type
        // name in the text.
        const std::string text = "{\"t\":{\"value\":" + c.stored + "}}";
        std::unique_ptr<SaveKit3Reader> reader = SaveKit3Reader::Create(
            std::vector<std::uint8_t>(text.begin(), text.end()), SaveKit3Settings(false));
        // Starts out non-null so that the stored null case proves the reader wrote null.
        scripting::ClassRecord* read = Card::ManagedClass();
        // The reader is used directly here, so a refusal arrives as an exception and not as the
        // false and last error that the fixture's helpers return.
        try
        {
            reader->ReadKeyInto("t", probe, &read);
            // Reached when nothing was thrown, so a name that should have been refused fails here;
            // the handler below makes the opposite check.
            EXPECT_FALSE(c.refused);
            EXPECT_EQ(read, c.expected);
        }
        catch (const SaveKit3Exception& error)
        {
            EXPECT_TRUE(c.refused) << error.Message();
            EXPECT_EQ(error.Kind(), SaveKit3ErrorKind::kFormat) << error.Message();
        }
    }
}

TEST_F(SaveKit3CollectionTest, ArraysAreMadeOfOneToThreeDimensions)
{
    // The overload with a single length makes a plain array; the cases below pass a vector with
    // one length per dimension.
    scripting::Array* single = SaveKit3Reflection::ArrayCreateInstance(scripting::Int32Class(), 4);
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(scripting::ObjectGetClass(single), IntArray(1));
    EXPECT_EQ(scripting::ArrayLength(single), 4u);
    struct Case
    {
        scripting::ClassRecord* element;
        std::vector<std::size_t> lengths;
        bool refused;
    };
    // A zero length is allowed, even between others: {2, 0, 5} keeps its shape while holding no
    // elements. Refused are no dimensions, four dimensions, a null element class, and a length of
    // 2 to the power 40, about a trillion elements.
    const Case cases[] = {
        {scripting::Int32Class(), {2, 3}, false},
        {scripting::StringClass(), {2, 0, 5}, false},
        {scripting::Int32Class(), {}, true},
        {scripting::Int32Class(), {1, 1, 1, 1}, true},
        {nullptr, {1}, true},
        {scripting::Int32Class(), {std::size_t(1) << 40}, true},
    };
    for (const Case& c : cases)
    {
        // The trace shows the number of dimensions, not the lengths themselves.
        SCOPED_TRACE(c.lengths.size());
        try
        {
            scripting::Array* made = SaveKit3Reflection::ArrayCreateInstance(c.element, c.lengths);
            EXPECT_FALSE(c.refused);
            ASSERT_NE(made, nullptr);
            // The class must follow from the element and the number of lengths, so {2, 0, 5} over
            // strings has to be the rank 3 string array class.
            EXPECT_EQ(scripting::ObjectGetClass(made),
                      scripting::ArrayClassOf(c.element, static_cast<int>(c.lengths.size())));
            EXPECT_EQ(ShapeOf(made), c.lengths);
        }
        catch (const SaveKit3Exception& error)
        {
            EXPECT_TRUE(c.refused) << error.Message();
            EXPECT_EQ(error.Kind(), SaveKit3ErrorKind::kArgument) << error.Message();
        }
    }
}
} // namespace

namespace
{
TEST_F(SaveKit3CollectionTest, AGenericDefinitionIsClosedOverTheArgumentsTheProgramUses)
{
    struct Case
    {
        scripting::ClassRecord* definition;
        std::vector<scripting::ClassRecord*> arguments;
        scripting::ClassRecord* expected;
    };
    // The order of arguments matters: text to Card is a class this program uses, while Card to
    // text is not and gives null. Too many arguments for the definition and a null definition also
    // give null instead of an exception.
    const Case cases[] = {
        {scripting::ListDefinition::ManagedClass(), {scripting::Int32Class()}, IntList::ManagedClass()},
        {scripting::HashSetDefinition::ManagedClass(), {scripting::Int32Class()}, IntSet::ManagedClass()},
        {scripting::DictionaryDefinition::ManagedClass(),
         {scripting::StringClass(), Card::ManagedClass()},
         NamedCards::ManagedClass()},
        {scripting::DictionaryDefinition::ManagedClass(),
         {Card::ManagedClass(), scripting::StringClass()},
         nullptr},
        {scripting::ListDefinition::ManagedClass(), {Card::ManagedClass(), Card::ManagedClass()}, nullptr},
        {nullptr, {scripting::Int32Class()}, nullptr},
    };
    for (const Case& c : cases)
    {
        // The type name can be asked for only where a class is expected, so the null cases share
        // the label "none".
        SCOPED_TRACE(c.expected != nullptr ? SaveKit3Reflection::GetTypeString(c.expected) : "none");
        EXPECT_EQ(SaveKit3Reflection::MakeGenericType(c.definition, c.arguments), c.expected);
    }
    // The overload for one argument takes the class directly and must find the same record as the
    // program's own stack type.
    EXPECT_EQ(SaveKit3Reflection::MakeGenericType(scripting::StackDefinition::ManagedClass(),
                                                  scripting::Int32Class()),
              IntStack::ManagedClass());
    // The written name must lead back to the same class record, since a save file identifies types
    // by these names.
    EXPECT_EQ(SaveKit3Reflection::FindType(SaveKit3Reflection::GetTypeString(NamedCards::ManagedClass())),
              NamedCards::ManagedClass());
}
} // namespace
