// Serializers: collections, dictionaries, enumerations, reflected structures, the closed registry
// and the nesting limit.

#include "Game/Save/Json/Tests/SaveKit3TestSupport.h"

#include "Game/Save/Json/SaveKit3Stream.h"

namespace
{
// The gap between the values shows that an enumeration is stored as its number: kGold is written
// as 3, not as its position 1.
enum class Medal : std::int32_t
{
    kNone = 0,
    kGold = 3,
};

// Mixes a number, a string, a collection and an enumeration, so one structure exercises several
// member serializers at once.
struct Progress
{
    std::int32_t level = 0;
    std::string name;
    std::vector<float> times;
    Medal medal = Medal::kNone;
};

// Holds a vector of its own type, so its serializer must be able to refer to itself, and stored
// text can nest to a depth that only the reader limits.
struct Node
{
    std::int32_t id = 0;
    std::vector<Node> children;
};
} // namespace

// These specializations stand outside the unnamed namespace because they must be in the namespace
// of their primary templates. They also have to come before the first use that would instantiate
// them for these types.
template <>
struct SaveKit3EnumInfo<Medal>
{
    static constexpr const char* kFullName = "Game.Medal";
    static constexpr const char* kAssembly = "Game";
};

// The tuple's order is the order in which members are written. Each entry pairs the stored key
// with a member pointer, so renaming a key changes the stored text even if the C++ member keeps
// its name.
template <>
struct SaveKit3Members<Progress>
{
    static constexpr const char* kFullName = "Game.Progress";
    static constexpr const char* kAssembly = "Game";
    static constexpr auto kMembers = std::make_tuple(
        SaveKit3StaticMember<Progress, std::int32_t>{"level", &Progress::level},
        SaveKit3StaticMember<Progress, std::string>{"name", &Progress::name},
        SaveKit3StaticMember<Progress, std::vector<float>>{"times", &Progress::times},
        SaveKit3StaticMember<Progress, Medal>{"medal", &Progress::medal});
};

template <>
struct SaveKit3Members<Node>
{
    static constexpr const char* kFullName = "Game.Node";
    static constexpr const char* kAssembly = "Game";
    static constexpr auto kMembers = std::make_tuple(SaveKit3StaticMember<Node, std::int32_t>{"id", &Node::id},
                                                     SaveKit3StaticMember<Node, std::vector<Node>>{"children", &Node::children});
};

namespace
{
// Adds short forms for the three things these tests need: the stored text of a value, a value
// after a save and load, and handmade entry text. Each works with the single key "v".
class SaveKit3TypeTest : public SaveKit3Test
{
protected:
    template <typename T>
    std::string ValueText(const T& value)
    {
        return SaveKit3ValueText(value);
    }

    // Goes through a real file, so writer, file and reader all take part. T must be default
    // constructible, since the load fills a fresh T{}. The checks are EXPECT because gtest's
    // ASSERT macros return without a value and cannot be used in a function that returns T; after
    // a failure the caller still gets whatever is in back.
    template <typename T>
    T RoundTrip(const T& value)
    {
        SaveKit3Settings file = Target("types.json");
        EXPECT_TRUE(SaveKit3::Save("v", value, file));
        T back{};
        EXPECT_TRUE(SaveKit3::Load("v", back, file)) << SaveKit3LastError().message;
        return back;
    }

    // Both arguments are pasted in unchanged, so value must already be stored text, with its own
    // quotes if it is a string. Wrap("x", "5") gives {"v":{"__type":"x","value":5}}. This lets a
    // test store text that the writer would not produce.
    std::string Wrap(const std::string& type, const std::string& value)
    {
        return "{\"v\":{\"__type\":\"" + type + "\",\"value\":" + value + "}}";
    }
};
} // namespace

TEST_F(SaveKit3TypeTest, CollectionTextsAndRoundTrips)
{
    EXPECT_EQ(ValueText(std::vector<std::vector<int>>{{1, 2, 3}, {4, 5, 6}}), "[[1,2,3],[4,5,6]]");
    EXPECT_EQ(ValueText(std::map<std::string, int>{{"a", 1}, {"b", 2}}), "{\"a\":1,\"b\":2}");
    // Number keys are written without quotes, which strict JSON does not allow, so a general JSON
    // parser may reject such a file.
    EXPECT_EQ(ValueText(std::map<int, std::string>{{1, "x"}, {20, "y"}}), "{1:\"x\",20:\"y\"}");
    // A std::set iterates in sorted order, so 3 and 1 are written as 1 and 3.
    EXPECT_EQ(ValueText(std::set<int>{3, 1}), "[1,3]");
    EXPECT_EQ(ValueText(std::map<std::string, int>{}), "{}");
    EXPECT_EQ(SaveKit3Serializer<std::vector<int>>().TypeName(), "System.Int32[],mscorlib");

    std::vector<std::vector<int>> grid{{1, 2, 3}, {4, 5, 6}};
    EXPECT_EQ(RoundTrip(grid), grid);
    std::map<int, std::string> byNumber{{-4, "minus"}, {7, "seven"}};
    EXPECT_EQ(RoundTrip(byNumber), byNumber);
    // Includes an empty key with an empty collection, which must remain distinct from a missing
    // entry.
    std::unordered_map<std::string, std::vector<bool>> nested{{"k", {true, false}}, {"", {}}};
    EXPECT_EQ(RoundTrip(nested), nested);
    std::vector<std::uint8_t> bytes{0, 255, 7};
    EXPECT_EQ(RoundTrip(bytes), bytes);
    // Exact equality is intended: 0.1 has no exact binary form and 5e-324 is the smallest positive
    // double, so too few written digits or a flush to zero would fail here.
    std::vector<double> doubles{0.1, -1e300, 5e-324};
    EXPECT_EQ(RoundTrip(doubles), doubles);
    // The euro sign lies outside ASCII and takes three bytes in UTF-8, so a character cannot be
    // stored as a single byte.
    EXPECT_EQ(RoundTrip(std::u16string::value_type(u'\u20ac')), u'\u20ac');
    // The largest value fits neither a signed 64-bit integer nor a double exactly, so it must not
    // pass through either on the way.
    EXPECT_EQ(RoundTrip(std::uint64_t(UINT64_MAX)), UINT64_MAX);
}

TEST_F(SaveKit3TypeTest, ReadsReplaceShorterAndLongerCollections)
{
    ASSERT_TRUE(SaveKit3::Save("v", std::vector<int>{1, 2, 3}, Target("c.json")));
    std::vector<int> shorter{9};
    std::vector<int> longer{9, 9, 9, 9, 9};
    // The cast gives the temporary settings a name whose address can be taken. The temporary lives
    // until the end of the full expression, so the pointer is valid during the call but must not
    // be kept after it.
    ASSERT_TRUE(SaveKit3::LoadInto("v", shorter, &static_cast<const SaveKit3Settings&>(Target("c.json"))));
    SaveKit3Settings settings = Target("c.json");
    ASSERT_TRUE(SaveKit3::LoadInto("v", longer, &settings));
    EXPECT_EQ(shorter, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(longer, (std::vector<int>{1, 2, 3}));

    // Null collections read empty; a dictionary's broken separator is a format error.
    WriteFile(Persistent("n.json"), Wrap("System.Int32[],mscorlib", "null"));
    EXPECT_TRUE(SaveKit3::Load("v", longer, Target("n.json")));
    // The vector held three numbers from the load above, so being empty shows that null cleared it
    // and did not just leave it alone.
    EXPECT_TRUE(longer.empty());
    // The stored type "x" is not a registered one and is no obstacle by itself, so the semicolon
    // is what makes the load fail.
    WriteFile(Persistent("d.json"), Wrap("x", "{\"a\":1;\"b\":2}"));
    std::map<std::string, int> map;
    EXPECT_FALSE(SaveKit3::Load("v", map, Target("d.json")));
    EXPECT_EQ(SaveKit3LastError().kind, SaveKit3ErrorKind::kFormat);
}

TEST_F(SaveKit3TypeTest, ReflectedStructuresWriteTheirMembersInOrder)
{
    Progress progress{12, "Ana", {1.5f, 0.25f}, Medal::kGold};
    EXPECT_EQ(ValueText(progress), "{\"level\":12,\"name\":\"Ana\",\"times\":[1.5,0.25],\"medal\":3}");
    Progress back = RoundTrip(progress);
    EXPECT_EQ(back.level, 12);
    EXPECT_EQ(back.name, "Ana");
    EXPECT_EQ(back.times, progress.times);
    EXPECT_EQ(back.medal, Medal::kGold);

    // Unknown members are skipped, missing ones keep the target's values, order does not matter.
    WriteFile(Persistent("p.json"), Wrap("Game.Progress,Game",
                                         "{\"extra\":{\"deep\":[1,{\"x\":\"}\"}]},\"name\":\"Bo\",\"level\":3}"));
    // The skipped member comes first and has a closing brace inside a string, so skipping by
    // counting braces alone would stop too early and lose name and level. The text has no times,
    // so 7.0 must survive.
    Progress into{99, "old", {7.0f}, Medal::kGold};
    SaveKit3Settings settings = Target("p.json");
    ASSERT_TRUE(SaveKit3::LoadInto("v", into, &settings));
    EXPECT_EQ(into.level, 3);
    EXPECT_EQ(into.name, "Bo");
    EXPECT_EQ(into.times, (std::vector<float>{7.0f}));
}

// The type name in a file is only data to compare with the registry. Loading must neither add a
// type under that name nor let the name choose what is built; the type asked for by the caller
// decides.
TEST_F(SaveKit3TypeTest, StoredNamesNeverCreateSerializers)
{
    std::size_t before = SaveKit3TypeRegistry::Count();
    WriteFile(Persistent("evil.json"), Wrap("System.Diagnostics.Process,System", "{\"StartInfo\":{}}"));
    int value = 0;
    EXPECT_FALSE(SaveKit3::Load("v", value, Target("evil.json")));
    // The unknown name is not the cause of the error, as the renamed entry below loads. The
    // failure comes from finding an object where a number is expected.
    EXPECT_EQ(SaveKit3LastError().kind, SaveKit3ErrorKind::kFormat);
    EXPECT_EQ(SaveKit3TypeRegistry::FindByName("System.Diagnostics.Process,System"), nullptr);
    EXPECT_EQ(SaveKit3TypeRegistry::Count(), before);

    // A stored type that is another registered type is refused; an unknown one is read as asked.
    WriteFile(Persistent("cast.json"), Wrap("System.String,mscorlib", "\"5\""));
    // The name here belongs to the string type while the caller asks for an int, so the mismatch
    // is reported as a cast error and the text "5" is not converted.
    EXPECT_FALSE(SaveKit3::Load("v", value, Target("cast.json")));
    EXPECT_EQ(SaveKit3LastError().kind, SaveKit3ErrorKind::kInvalidCast);
    WriteFile(Persistent("renamed.json"), Wrap("Old.Name,Old", "5"));
    EXPECT_TRUE(SaveKit3::Load("v", value, Target("renamed.json")));
    EXPECT_EQ(value, 5);
    // A second registration of a type is refused.
    SaveKit3Serializer<std::vector<int>>();
    // The statement before this one makes sure that the type is registered already, so this call
    // meets a duplicate even when the test runs alone.
    EXPECT_THROW(SaveKit3TypeRegistry::Add(SaveKit3MakeType<std::vector<int>>()), SaveKit3Exception);
}

TEST_F(SaveKit3TypeTest, NestingPastTheLimitIsAFormatError)
{
    // Builds text with the given number of nodes inside one another, the innermost with an empty
    // array. chain(2) gives {"children":[{"children":[]}]}.
    auto chain = [](int depth) {
        std::string text;
        for (int i = 0; i < depth; ++i)
            text += "{\"children\":[";
        for (int i = 0; i < depth; ++i)
            text += "]}";
        return text;
    };
    // Each level is a structure and its array: 2 nesting steps.
    WriteFile(Persistent("ok.json"), Wrap("Game.Node,Game", chain(kSaveKit3MaxNesting / 2)));
    Node root;
    // Half the limit in nodes uses the whole limit in steps, or one less if it is odd, so this is
    // the deepest chain that must still load.
    EXPECT_TRUE(SaveKit3::Load("v", root, Target("ok.json"))) << SaveKit3LastError().message;
    // 100000 nodes make 200000 steps. A reader that recursed through them all could exhaust the
    // call stack, so the limit has to end the read with an ordinary error.
    WriteFile(Persistent("deep.json"), Wrap("Game.Node,Game", chain(100000)));
    EXPECT_FALSE(SaveKit3::Load("v", root, Target("deep.json")));
    EXPECT_EQ(SaveKit3LastError().kind, SaveKit3ErrorKind::kFormat);
    // Other broken text gives the same error kind, so the message is checked to show that the
    // depth was the reason.
    EXPECT_NE(std::string(SaveKit3LastError().message).find("nested deeper"), std::string::npos);

    Node tree{1, {Node{2, {}}, Node{3, {Node{4, {}}}}}};
    Node back = RoundTrip(tree);
    // This has to be an ASSERT, since the next line indexes the second child and would read out of
    // bounds if it were absent.
    ASSERT_EQ(back.children.size(), 2u);
    EXPECT_EQ(back.children[1].children[0].id, 4);
}

TEST_F(SaveKit3TypeTest, StacksQueuesAndFixedArrays)
{
    std::stack<int> stack;
    for (int i : {1, 2, 3})
        stack.push(i);
    // A stack is written from the top down: pushing 1, 2, 3 stores 3 first. Reading must therefore
    // push the stored items in reverse, or each save and load would turn the stack over.
    EXPECT_EQ(ValueText(stack), "[3,2,1]");
    std::stack<int> backStack = RoundTrip(stack);
    ASSERT_EQ(backStack.size(), 3u);
    EXPECT_EQ(backStack.top(), 3); // the top stays the top
    std::queue<std::string> queue;
    queue.push("first");
    queue.push("second");
    EXPECT_EQ(ValueText(queue), "[\"first\",\"second\"]");
    EXPECT_EQ(RoundTrip(queue).front(), "first");

    std::array<int, 3> fixed{4, 5, 6};
    EXPECT_EQ(ValueText(fixed), "[4,5,6]");
    EXPECT_EQ(RoundTrip(fixed), fixed);
    // The length of a std::array is part of its type, so a stored list with one item too few or
    // too many is an error and is not padded or cut.
    WriteFile(Persistent("short.json"), Wrap("x", "[1,2]"));
    EXPECT_FALSE(SaveKit3::Load("v", fixed, Target("short.json")));
    EXPECT_EQ(SaveKit3LastError().kind, SaveKit3ErrorKind::kFormat);
    WriteFile(Persistent("long.json"), Wrap("x", "[1,2,3,4]"));
    EXPECT_FALSE(SaveKit3::Load("v", fixed, Target("long.json")));
}

TEST_F(SaveKit3TypeTest, TwoDimensionalArrays)
{
    // The fields are rows, columns and then the items row by row, so the first three numbers form
    // the first stored row.
    SaveKit3Array2D<int> grid{2, 3, {1, 2, 3, 4, 5, 6}};
    EXPECT_EQ(ValueText(grid), "[[1,2,3],[4,5,6]]");
    EXPECT_EQ(RoundTrip(grid), grid);

    struct Case
    {
        const char* stored;
        bool loads;
        std::size_t rows;
        std::size_t columns;
    };
    // The shape is taken from the text: two empty rows give 2 by 0, while an empty list and null
    // give 0 by 0. Rows of unequal length fail whether the later one is shorter or longer, and so
    // does a missing last bracket.
    const Case cases[] = {
        {"[]", true, 0, 0},      {"[[],[]]", true, 2, 0}, {"null", true, 0, 0},
        {"[[1,2],[3]]", false, 0, 0}, {"[[1],[2,3]]", false, 0, 0}, {"[[1,2],[3,4]", false, 0, 0},
    };
    for (const Case& c : cases)
    {
        WriteFile(Persistent("grid.json"), Wrap("x", c.stored));
        // Starts with sizes that no case expects, so a load that succeeds without setting rows or
        // columns is noticed.
        SaveKit3Array2D<int> read{9, 9, {}};
        EXPECT_EQ(SaveKit3::Load("v", read, Target("grid.json")), c.loads) << c.stored;
        if (c.loads)
        {
            EXPECT_EQ(read.rows, c.rows) << c.stored;
            EXPECT_EQ(read.columns, c.columns) << c.stored;
            EXPECT_TRUE(read.items.empty()) << c.stored;
        }
    }
}

namespace
{
// Checks the order of the three sizes as well as the values: the last index runs fastest in both
// the items and the stored text.
TEST_F(SaveKit3TypeTest, ThreeDimensionalArrays)
{
    SaveKit3Array3D<int> box{2, 2, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}};
    EXPECT_EQ(ValueText(box), "[[[1,2,3],[4,5,6]],[[7,8,9],[10,11,12]]]");
    EXPECT_EQ(SaveKit3Serializer<SaveKit3Array3D<int>>().TypeName(), "System.Int32[,,],mscorlib");
    SaveKit3Array3D<int> back = RoundTrip(box);
    EXPECT_EQ(back, box);
    // With sizes 2, 2, 3 the position is (1 * 2 + 0) * 3 + 2 = 8, and the item there is 9.
    EXPECT_EQ(back.At(1, 0, 2), 9);

    struct Case
    {
        const char* stored;
        bool loads;
        std::size_t size0, size1, size2;
    };
    // The loading cases have no items, yet must keep the sizes that the brackets show: [[[]],[[]]]
    // is 2 by 1 by 0. The failing ones differ in the second size, differ in the third, lack a
    // closing bracket, or have a number where an inner array belongs.
    const Case cases[] = {
        {"[]", true, 0, 0, 0},
        {"null", true, 0, 0, 0},
        {"[[],[]]", true, 2, 0, 0},
        {"[[[]],[[]]]", true, 2, 1, 0},
        {"[[[1],[2]],[[3]]]", false, 0, 0, 0},
        {"[[[1,2]],[[3]]]", false, 0, 0, 0},
        {"[[[1]],[[2]]", false, 0, 0, 0},
        {"[[1]]", false, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        WriteFile(Persistent("box.json"), Wrap("x", c.stored));
        SaveKit3Array3D<int> read{9, 9, 9, {}};
        EXPECT_EQ(SaveKit3::Load("v", read, Target("box.json")), c.loads) << c.stored;
        if (!c.loads)
            continue;
        EXPECT_EQ(read.size0, c.size0) << c.stored;
        EXPECT_EQ(read.size1, c.size1) << c.stored;
        EXPECT_EQ(read.size2, c.size2) << c.stored;
        EXPECT_TRUE(read.items.empty()) << c.stored;
    }
    // Items that do not fill the shape are refused before anything is written.
    SaveKit3Array3D<int> ragged{2, 2, 2, {1, 2, 3}};
    // A 2 by 2 by 2 box needs 8 items and has 3, so writing by the sizes would read past the end
    // of the items.
    EXPECT_FALSE(SaveKit3::Save("v", ragged, Target("box.json")));
    EXPECT_EQ(SaveKit3LastError().kind, SaveKit3ErrorKind::kArgument);
}

// Unlike LoadInto, which replaces a collection, LoadElementsInto reads into the elements that are
// already there. The target must therefore match the stored length, and it is never resized in
// these cases.
TEST_F(SaveKit3TypeTest, ElementWiseReadsKeepTheTargetsLength)
{
    SaveKit3Settings file = Target("e.json");
    ASSERT_TRUE(SaveKit3::Save("v", std::vector<int>{1, 2, 3}, file));
    struct Case
    {
        std::size_t length;
        SaveKit3ErrorKind kind;
    };
    // Three items are stored each time, so only length 3 loads. Lengths 0 and 2 run out of target
    // elements, length 4 runs out of stored items, and both directions share one error kind; the
    // messages tell them apart.
    for (const Case& c :
         {Case{3, SaveKit3ErrorKind::kNone}, Case{2, SaveKit3ErrorKind::kIndexOutOfRange},
          Case{4, SaveKit3ErrorKind::kIndexOutOfRange}, Case{0, SaveKit3ErrorKind::kIndexOutOfRange}})
    {
        std::vector<int> target(c.length, 9);
        const bool loaded = SaveKit3::LoadElementsInto("v", target, &file);
        EXPECT_EQ(loaded ? SaveKit3ErrorKind::kNone : SaveKit3LastError().kind, c.kind) << c.length;
        EXPECT_EQ(target.size(), c.length) << "the target keeps its length";
        if (c.length == 3)
        {
            EXPECT_EQ(target, (std::vector<int>{1, 2, 3}));
        }
        if (c.length == 2)
        {
            EXPECT_TRUE(std::string(SaveKit3LastError().message).find("longer") != std::string::npos)
                << SaveKit3LastError().message;
        }
        if (c.length == 4)
        {
            EXPECT_TRUE(std::string(SaveKit3LastError().message).find("shorter") != std::string::npos)
                << SaveKit3LastError().message;
        }
    }

    // Structures keep the members the stored items do not have.
    WriteFile(Persistent("p.json"), Wrap("x", "[{\"level\":4},{\"name\":\"Cy\"}]"));
    // Each element starts with values of its own, so a reader that built new elements would be
    // caught: the first stored item has no name and the second no level.
    std::vector<Progress> progress{{1, "Ana", {}, Medal::kGold}, {2, "Bo", {}, Medal::kNone}};
    SaveKit3Settings people = Target("p.json");
    ASSERT_TRUE(SaveKit3::LoadElementsInto("v", progress, &people)) << SaveKit3LastError().message;
    EXPECT_EQ(progress[0].level, 4);
    EXPECT_EQ(progress[0].name, "Ana");
    EXPECT_EQ(progress[0].medal, Medal::kGold);
    EXPECT_EQ(progress[1].level, 2);
    EXPECT_EQ(progress[1].name, "Cy");

    // A stored null cannot be read into a collection.
    WriteFile(Persistent("n.json"), Wrap("x", "null"));
    std::vector<int> kept{5};
    SaveKit3Settings nulls = Target("n.json");
    EXPECT_FALSE(SaveKit3::LoadElementsInto("v", kept, &nulls));
    EXPECT_EQ(SaveKit3LastError().kind, SaveKit3ErrorKind::kNullReference);
    // The failed read must leave the old element, whereas an ordinary load of null empties the
    // collection.
    EXPECT_EQ(kept, (std::vector<int>{5}));
    std::map<std::string, int> none{{"a", 1}};
    EXPECT_FALSE(SaveKit3::LoadElementsInto("v", none, &nulls));
    EXPECT_EQ(SaveKit3LastError().kind, SaveKit3ErrorKind::kNullReference);
    // A hash set has no elements to read into.
    std::set<int> set{1};
    // The stored value is still null, yet the error is kNotSupported, so the refusal of the set
    // type takes precedence over the null.
    EXPECT_FALSE(SaveKit3::LoadElementsInto("v", set, &nulls));
    EXPECT_EQ(SaveKit3LastError().kind, SaveKit3ErrorKind::kNotSupported);
}

TEST_F(SaveKit3TypeTest, ElementWiseReadsOfStacksQueuesGridsAndDictionaries)
{
    // A stack stored top first is read into the target from its top down: the same top again.
    std::stack<int> stack;
    for (int i = 1; i <= 3; ++i)
        stack.push(i);
    SaveKit3Settings file = Target("s.json");
    ASSERT_TRUE(SaveKit3::Save("v", stack, file));
    std::stack<int> into;
    // The target needs three elements before the read, since reading fills them and does not push
    // new ones.
    for (int i = 0; i < 3; ++i)
        into.push(0);
    ASSERT_TRUE(SaveKit3::LoadElementsInto("v", into, &file)) << SaveKit3LastError().message;
    // Comparing stacks compares all their elements in order, so this covers more than the top.
    EXPECT_EQ(into, stack);
    std::stack<int> small;
    small.push(0);
    EXPECT_FALSE(SaveKit3::LoadElementsInto("v", small, &file));
    EXPECT_EQ(SaveKit3LastError().kind, SaveKit3ErrorKind::kIndexOutOfRange);

    std::queue<std::string> queue;
    queue.push("front");
    queue.push("back");
    // Saving under the same key replaces the stack with a value of another type, which is why one
    // file can serve the whole test.
    ASSERT_TRUE(SaveKit3::Save("v", queue, file));
    std::queue<std::string> queueInto;
    queueInto.push("");
    queueInto.push("");
    ASSERT_TRUE(SaveKit3::LoadElementsInto("v", queueInto, &file)) << SaveKit3LastError().message;
    EXPECT_EQ(queueInto.front(), "front");
    EXPECT_EQ(queueInto.back(), "back");

    std::array<int, 2> fixed{};
    ASSERT_TRUE(SaveKit3::Save("v", std::array<int, 2>{7, 8}, file));
    ASSERT_TRUE(SaveKit3::LoadElementsInto("v", fixed, &file));
    EXPECT_EQ(fixed, (std::array<int, 2>{7, 8}));

    // A grid must have the target's rows and columns.
    ASSERT_TRUE(SaveKit3::Save("v", SaveKit3Array2D<int>{2, 2, {1, 2, 3, 4}}, file));
    SaveKit3Array2D<int> grid{2, 2, {0, 0, 0, 0}};
    ASSERT_TRUE(SaveKit3::LoadElementsInto("v", grid, &file)) << SaveKit3LastError().message;
    // Row 1, column 0 of a 2 by 2 grid is item 1 * 2 + 0 = 2, which holds 3.
    EXPECT_EQ(grid.At(1, 0), 3);
    // Against the stored 2 by 2 grid these have a row too few, a column too few and a row too
    // many. The second shows that matching rows alone are not enough.
    for (SaveKit3Array2D<int> other : {SaveKit3Array2D<int>{1, 2, {0, 0}}, SaveKit3Array2D<int>{2, 1, {0, 0}},
                                       SaveKit3Array2D<int>{3, 2, {0, 0, 0, 0, 0, 0}}})
    {
        EXPECT_FALSE(SaveKit3::LoadElementsInto("v", other, &file)) << other.rows << "x" << other.columns;
        EXPECT_EQ(SaveKit3LastError().kind, SaveKit3ErrorKind::kIndexOutOfRange);
    }
    ASSERT_TRUE(SaveKit3::Save("v", SaveKit3Array3D<int>{1, 2, 1, {5, 6}}, file));
    SaveKit3Array3D<int> box{1, 2, 1, {0, 0}};
    ASSERT_TRUE(SaveKit3::LoadElementsInto("v", box, &file)) << SaveKit3LastError().message;
    EXPECT_EQ(box.At(0, 1, 0), 6);

    // A dictionary's stored values go into the values of its keys; a key it lacks is named.
    ASSERT_TRUE(SaveKit3::Save("v", std::map<std::string, int>{{"a", 1}, {"b", 2}}, file));
    // The key "c" is not stored and keeps its 9: the target may have more keys than the file, but
    // not fewer.
    std::map<std::string, int> map{{"a", 0}, {"b", 0}, {"c", 9}};
    ASSERT_TRUE(SaveKit3::LoadElementsInto("v", map, &file)) << SaveKit3LastError().message;
    EXPECT_EQ(map, (std::map<std::string, int>{{"a", 1}, {"b", 2}, {"c", 9}}));
    std::map<std::string, int> partial{{"a", 0}};
    EXPECT_FALSE(SaveKit3::LoadElementsInto("v", partial, &file));
    EXPECT_EQ(SaveKit3LastError().kind, SaveKit3ErrorKind::kKeyNotFound);
    EXPECT_NE(std::string(SaveKit3LastError().message).find("\"b\""), std::string::npos)
        << SaveKit3LastError().message;
}

// Uses serializers through their type-erased calls, where the compiler cannot check the pointer.
// The caller must cast to, or pass the address of, exactly the type that the serializer was made
// for.
TEST_F(SaveKit3TypeTest, TypeErasedReadsMakeNewValuesOrFillExistingOnes)
{
    const SaveKit3Type& type = SaveKit3Serializer<std::vector<int>>();
    // Gives a reader already placed at the value of "v", as these calls expect. In the uses below
    // the returned pointer is a temporary, so the reader lives until the end of the full
    // expression, long enough for the call but no longer.
    auto over = [&](const std::string& value)
    {
        SaveKit3Settings settings(false);
        settings.location = SaveKit3Location::kMemory;
        std::unique_ptr<SaveKit3Reader> reader = SaveKit3Reader::Create(AsBytes(Wrap("x", value)), settings);
        EXPECT_TRUE(reader->SeekKey("v"));
        reader->ReadEntryHeader(true);
        return reader;
    };
    std::shared_ptr<void> read = type.ReadNewAny(*over("[4,5]"));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(*static_cast<std::vector<int>*>(read.get()), (std::vector<int>{4, 5}));
    // A null pointer here means a stored null, which differs from a pointer to an empty vector.
    // The typed load cannot make this distinction, since it fills a vector that the caller already
    // has.
    EXPECT_EQ(type.ReadNewAny(*over("null")), nullptr) << "a stored null collection reads as none";
    std::shared_ptr<void> map = SaveKit3Serializer<std::map<int, int>>().ReadNewAny(*over("null"));
    EXPECT_EQ(map, nullptr);
    std::shared_ptr<void> number = SaveKit3Serializer<int>().ReadNewAny(*over("12"));
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(*static_cast<int*>(number.get()), 12);

    // The two elements match the stored count, as the element-wise rule about length holds for
    // this call too.
    std::vector<int> existing{0, 0};
    type.ReadElementsAny(*over("[6,7]"), &existing);
    EXPECT_EQ(existing, (std::vector<int>{6, 7}));
    int plain = 0;
    try
    {
        // Called directly on a type, the refusal arrives as an exception and not as a false result
        // with a last error. Without the failure on the next line, a call that returned normally
        // would pass unnoticed.
        SaveKit3Serializer<int>().ReadElementsAny(*over("3"), &plain);
        ADD_FAILURE() << "a number was read element-wise";
    }
    catch (const SaveKit3Exception& error)
    {
        EXPECT_EQ(error.Kind(), SaveKit3ErrorKind::kNotSupported);
    }
}
} // namespace
