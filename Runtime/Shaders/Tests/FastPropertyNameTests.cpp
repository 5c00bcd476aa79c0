/*
 * Checks how property names become integer IDs and back through one process-wide registry.
 * Ordinary names count up from 1, with 0 held by the empty name, while built-in names get a base
 * for their kind plus their index in a table. The fixture requires that no registry exists at the
 * start and destroys the one left at the end, so a test decides for itself what happens before
 * creation: registering early, installing small lookup tables, or nothing. Later tests build on
 * these IDs to find names by hash, read built-in vectors out of a property sheet and derive
 * companion names.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Math/ShaderPropertySheetView.h"
#include "Runtime/Math/SphericalHarmonics.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Tests/LogCapture.h"

namespace
{
// A small built-in table in place of the graphics device's.
const char* const kVectors[] = {"durez_LightColor0", "_Time"};
// A name's position is the index the lookups report, so the order matters: "durez_MatrixV" at
// position 1 is expected as the matrix base plus 1.
const char* const kMatrices[] = {"glstate_matrix_projection", "durez_MatrixV"};
const char* const kTextures[] = {"white"};

// Linear search whose bound comes from the array type, so a table can grow without a separate
// count. The comparison is exact, case included, and a name not in the table gives -1.
template <size_t N>
int32_t FindIn(const char* const (&table)[N], const char* name)
{
    for (size_t i = 0; i < N; ++i)
    {
        if (std::strcmp(table[i], name) == 0)
            return int32_t(i);
    }
    return -1;
}
// The reverse of FindIn. The sign is tested before the cast, because a negative index turned into
// size_t would become a huge number; an index outside the table gives null.
template <size_t N>
const char* NameIn(const char* const (&table)[N], int32_t index)
{
    return index >= 0 && size_t(index) < N ? table[index] : nullptr;
}

// Filled by position: three searches from name to index, then three from index to name, both in
// the order vector, matrix, texture. Entries of one group have the same shape, so swapping two
// would still compile but give names the wrong kind.
const BuiltinPropertyNameLookups kLookups = {
    [](const char* name) { return FindIn(kVectors, name); },
    [](const char* name) { return FindIn(kMatrices, name); },
    [](const char* name) { return FindIn(kTextures, name); },
    [](int32_t index) { return NameIn(kVectors, index); },
    [](int32_t index) { return NameIn(kMatrices, index); },
    [](int32_t index) { return NameIn(kTextures, index); },
};

// The registry is global to the process, so a registry left over from elsewhere would shift the
// IDs that the tests spell out as numbers. SetUp stops the test in that case instead of letting it
// fail on odd values.
class FastPropertyNameTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_FALSE(IsPropertyNameRegistryCreated()); }
    void TearDown() override
    {
        // Null puts the device's own name tables back in force. Without this the small tables
        // above would leak into later tests, which expect "_Time" at index 74 and not at 1.
        SetBuiltinPropertyNameLookups(nullptr);
        DestroyPropertyNameRegistry();
    }
};
} // namespace

TEST_F(FastPropertyNameTest, EmptyNameIsZeroAndNewNamesCountUp)
{
    ASSERT_TRUE(CreatePropertyNameRegistry());
    // A second creation is refused and leaves the first registry in use, as the count starting at
    // 1 below shows.
    EXPECT_FALSE(CreatePropertyNameRegistry());
    EXPECT_EQ(FastPropertyNameFromString(""), 0);
    EXPECT_EQ(FastPropertyNameFromString("_MainTex"), 1);
    EXPECT_EQ(FastPropertyNameFromString("_Color"), 2);
    EXPECT_EQ(FastPropertyNameFromString("_MainTex"), 1);
    EXPECT_EQ(FastPropertyNameFromString("_maintex"), 3); // case-sensitive
    // Four names for three registrations: the empty name is counted too, and asking again for
    // "_MainTex" added nothing. The IDs in use are 0 to 3.
    EXPECT_EQ(GetPropertyNameCount(), 4u);
    EXPECT_STREQ(FastPropertyNameGetName(FastPropertyName{2}), "_Color");
    EXPECT_STREQ(FastPropertyNameGetName(FastPropertyName{0}), "");
}

// Each registry made has a number of its own (0 while none exists); registering names or a refused
// second creation keeps it.
TEST_F(FastPropertyNameTest, EachRegistryMadeHasANumberOfItsOwn)
{
    EXPECT_EQ(GetPropertyNameRegistryGeneration(), 0u);
    ASSERT_TRUE(CreatePropertyNameRegistry());
    const uint64_t first = GetPropertyNameRegistryGeneration();
    EXPECT_NE(first, 0u);
    FastPropertyNameFromString("_MainTex");
    EXPECT_FALSE(CreatePropertyNameRegistry());
    EXPECT_EQ(GetPropertyNameRegistryGeneration(), first);
    // Destroyed in the middle of the test to see the number fall back to 0. TearDown then destroys
    // the second registry.
    DestroyPropertyNameRegistry();
    EXPECT_EQ(GetPropertyNameRegistryGeneration(), 0u);
    ASSERT_TRUE(CreatePropertyNameRegistry());
    const uint64_t second = GetPropertyNameRegistryGeneration();
    EXPECT_NE(second, 0u);
    // Code that remembers an ID together with this number can tell that the registry has been
    // replaced, even though the new one hands out the same small IDs again.
    EXPECT_NE(second, first);
}

TEST_F(FastPropertyNameTest, NoninitAndUnknownIDs)
{
    ASSERT_TRUE(CreatePropertyNameRegistry());
    // The text that stands for an unknown ID is not accepted as a name of its own: it gets -1 and
    // the count stays at 1, the empty name alone.
    EXPECT_EQ(FastPropertyNameFromString("<noninit>"), -1);
    EXPECT_EQ(GetPropertyNameCount(), 1u);
    FastPropertyNameFromString("_A");
    // One example of each way to be unknown: the uninitialised value, the first ID not yet given
    // out (2, since the empty name and "_A" hold 0 and 1), one far beyond it, and built-in IDs
    // whose index lies past the end of their table.
    const int32_t unknown[] = {-1, int32_t(GetPropertyNameCount()), 12345,
                               int32_t(kFastPropertyNameBuiltinTexture | 23u),
                               int32_t(kFastPropertyNameBuiltinMatrix | 21u)};
    for (int32_t id : unknown)
        EXPECT_STREQ(FastPropertyNameGetName(FastPropertyName{id}), "<noninit>") << id;
}

TEST_F(FastPropertyNameTest, BuiltinNamesGetTheirDeviceIDs)
{
    SetBuiltinPropertyNameLookups(&kLookups);
    ASSERT_TRUE(CreatePropertyNameRegistry());
    // Built-in IDs are compared as unsigned values because the kind bases are unsigned, while the
    // registry returns them as int32_t.
    EXPECT_EQ(uint32_t(FastPropertyNameFromString("durez_MatrixV")), kFastPropertyNameBuiltinMatrix + 1);
    EXPECT_EQ(uint32_t(FastPropertyNameFromString("_Time")), kFastPropertyNameBuiltinVector + 1);
    EXPECT_EQ(uint32_t(FastPropertyNameFromString("white")), kFastPropertyNameBuiltinTexture + 0);
    EXPECT_EQ(GetPropertyNameCount(), 1u); // built-in names take no dynamic ID
    // The three built-in names before it used no number, so the first ordinary name still gets 1.
    EXPECT_EQ(FastPropertyNameFromString("_Custom"), 1);
    // Found again through the name table.
    EXPECT_EQ(uint32_t(FastPropertyNameFromString("_Time")), kFastPropertyNameBuiltinVector + 1);
    EXPECT_STREQ(FastPropertyNameGetName(FastPropertyName{int32_t(kFastPropertyNameBuiltinMatrix + 1)}),
                 "durez_MatrixV");
    EXPECT_STREQ(FastPropertyNameGetName(FastPropertyName{int32_t(kFastPropertyNameBuiltinTexture + 0)}),
                 "white");
}

// A record that already holds a built-in ID is registered under an ordinary name. The name alone
// must decide, so the old value is overwritten with the first free ID, 1.
TEST_F(FastPropertyNameTest, AStaleBuiltinValueInTheRecordDoesNotDecideTheID)
{
    ASSERT_TRUE(CreatePropertyNameRegistry());
    FastPropertyName stale{int32_t(kFastPropertyNameBuiltinVector + 7)};
    FastPropertyNameInit(&stale, "_NotBuiltin");
    EXPECT_EQ(stale.index, 1);
    EXPECT_STREQ(FastPropertyNameGetName(stale), "_NotBuiltin");
}

// Records registered before the registry exists are queued and filled in when it is created, in
// the order they came. "_Second" gets 1 and "_First" gets 2; the third record repeats "_Second"
// and so gets 1 again, not 3.
TEST_F(FastPropertyNameTest, EarlyRegistrationsAreAnsweredInOrderAtCreation)
{
    static FastPropertyName early[3];
    const char* const names[] = {"_Second", "_First", "_Second"};
    for (size_t i = 0; i < 3; ++i)
    {
        early[i] = FastPropertyName{}; // not initialised, also when this test ran before in the process
        FastPropertyNameInit(&early[i], names[i]);
    }
    // Until creation the record keeps the uninitialised value, so code that runs this early must
    // not use the index yet.
    EXPECT_EQ(early[0].index, -1);
    ASSERT_TRUE(CreatePropertyNameRegistry());
    EXPECT_EQ(early[0].index, 1);
    EXPECT_EQ(early[1].index, 2);
    EXPECT_EQ(early[2].index, 1);
    EXPECT_EQ(FastPropertyNameFromString("_First"), 2);
}

TEST_F(FastPropertyNameTest, AStringLookupBeforeStartUpQueuesNothing)
{
    // The answer has nowhere to go once the call returns: nothing is queued for it, so creating the
    // registry writes no record of the caller's and the name takes no ID ahead of later ones.
    LogCapture capture;
    EXPECT_EQ(FastPropertyNameFromString("_TooEarly"), -1);
    EXPECT_EQ(capture.Count("'_TooEarly' asked before the property names start; it has no ID"), 1u);
    ASSERT_TRUE(CreatePropertyNameRegistry());
    EXPECT_EQ(FastPropertyNameFromString("_Later"), 1);
    // The failed early question leaves no trace against the name: asked again now, it registers
    // normally and takes the next free ID after "_Later".
    EXPECT_EQ(FastPropertyNameFromString("_TooEarly"), 2);
}

TEST_F(FastPropertyNameTest, TooManyEarlyRegistrationsAreRefused)
{
    // The queue keeps the pointers until creation; both vectors outlive it.
    std::vector<FastPropertyName> records(kFastPropertyNamePendingCapacity + 1);
    std::vector<std::string> names;
    for (size_t i = 0; i < records.size(); ++i)
        names.push_back("_Early" + std::to_string(i));
    LogCapture capture;
    // Runs after the loop that builds the names, not inside it. Growing the vector moves its
    // strings, and a pointer from c_str() taken earlier could then dangle while the queue still
    // holds it. The records are sized up front for the same reason.
    for (size_t i = 0; i < records.size(); ++i)
        FastPropertyNameInit(&records[i], names[i].c_str());
    // The indices run from 0 to 500, so "_Early500" is the 501st name and the first that does not
    // fit.
    EXPECT_EQ(
        capture.Count("more than 500 names registered before start-up; '_Early500' is left without an ID"),
        1u);
    ASSERT_TRUE(CreatePropertyNameRegistry());
    EXPECT_EQ(records[0].index, 1);
    // The last queued record is at index 499 and gets ID 500, because ordinary IDs start at 1. The
    // one after it was dropped, not postponed, so creation leaves it at -1.
    EXPECT_EQ(records[kFastPropertyNamePendingCapacity - 1].index, int32_t(kFastPropertyNamePendingCapacity));
    EXPECT_EQ(records[kFastPropertyNamePendingCapacity].index, -1);
}

TEST_F(FastPropertyNameTest, NullArgumentsAreRefused)
{
    ASSERT_TRUE(CreatePropertyNameRegistry());
    LogCapture capture;
    FastPropertyName record;
    FastPropertyNameInit(nullptr, "_X");
    FastPropertyNameInit(&record, nullptr);
    // One message for each of the two bad calls. Neither registers anything: the record stays at
    // -1, and "_X" is not added although its name was valid.
    EXPECT_EQ(capture.Count("FastPropertyNameInit: no name record or no name"), 2u);
    EXPECT_EQ(record.index, -1);
    EXPECT_EQ(GetPropertyNameCount(), 1u);
}

// Four threads register the same 200 names at once. Which name gets which number depends on
// timing, so the test checks what must hold in any order: the threads agree on each name, and the
// numbers 1 to 200 are each used once.
TEST_F(FastPropertyNameTest, ConcurrentRegistrationsOfTheSameNamesAgree)
{
    ASSERT_TRUE(CreatePropertyNameRegistry());
    constexpr int kThreads = 4;
    constexpr int kNames = 200;
    std::vector<std::string> names;
    for (int i = 0; i < kNames; ++i)
        names.push_back("_Shared" + std::to_string(i));
    // Sized before the threads start and written by one thread per row, so the threads share no
    // element here and the registry is the only thing they contend for.
    std::vector<std::vector<int32_t>> ids(kThreads, std::vector<int32_t>(kNames, -1));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [&, t]
            {
                for (int i = 0; i < kNames; ++i)
                {
                    // Even threads go up through the names and odd ones go down. With i = 0,
                    // thread 0 asks for name 0 while thread 1 asks for name 199, so the threads
                    // meet both new and already registered names.
                    const int n = t % 2 == 0 ? i : kNames - 1 - i;
                    ids[t][n] = FastPropertyNameFromString(names[n].c_str());
                }
            });
    // Joining must come before the results are read: it makes the rows written by the threads
    // visible here.
    for (std::thread& thread : threads)
        thread.join();
    // 201 names: the 200 shared ones and the empty name. A name registered twice in a race would
    // raise the count.
    EXPECT_EQ(GetPropertyNameCount(), size_t(kNames) + 1);
    std::vector<bool> seen(kNames + 1, false);
    for (int i = 0; i < kNames; ++i)
    {
        for (int t = 1; t < kThreads; ++t)
            EXPECT_EQ(ids[t][i], ids[0][i]);
        // These two are ASSERT and not EXPECT because the value is used as an index into seen just
        // below; an ID outside 1 to 200 would read beyond the names or hit the empty name's slot.
        ASSERT_GT(ids[0][i], 0);
        ASSERT_LE(ids[0][i], kNames);
        EXPECT_FALSE(seen[size_t(ids[0][i])]);
        seen[size_t(ids[0][i])] = true;
        EXPECT_EQ(FastPropertyNameGetName(FastPropertyName{ids[0][i]}), names[i]);
    }
}

// No lookups are installed here, so the registry uses the device's tables. "_Time" sits at index
// 74 in them, not at 1 as in the small table above.
TEST_F(FastPropertyNameTest, TheDeviceNameMapsAreTheDefaultBuiltins)
{
    ASSERT_TRUE(CreatePropertyNameRegistry());
    const struct
    {
        const char* name;
        uint32_t id;
    } cases[] = {
        {"_Time", kFastPropertyNameBuiltinVector + 74},
        {"durez_MatrixV", kFastPropertyNameBuiltinMatrix + 1},
        {"glstate_matrix_projection", kFastPropertyNameBuiltinMatrix + 0},
        {"white", kFastPropertyNameBuiltinTexture + 0},
        {"durez_ProbeVolumeSH", kFastPropertyNameBuiltinTexture + 22},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(uint32_t(FastPropertyNameFromString(c.name)), c.id) << c.name;
        EXPECT_STREQ(FastPropertyNameGetName(FastPropertyName{int32_t(c.id)}), c.name);
    }
    EXPECT_EQ(GetPropertyNameCount(), 1u);
    EXPECT_EQ(FastPropertyNameFromString("_MainTex"), 1);
    EXPECT_EQ(FastPropertyNameFromString("_time"), 2); // case-sensitive: not the built-in
    // Past the end of each table.
    EXPECT_STREQ(FastPropertyNameGetName(FastPropertyName{int32_t(kFastPropertyNameBuiltinVector + 120)}),
                 "<noninit>");
    EXPECT_STREQ(FastPropertyNameGetName(FastPropertyName{int32_t(kFastPropertyNameBuiltinTexture + 23)}),
                 "<noninit>");
}

// The queue also resolves built-in names at creation. "_Time" gets its built-in ID and uses up no
// number, so "_Early", queued second, still gets 1.
TEST_F(FastPropertyNameTest, EarlyBuiltinRegistrationsGetBuiltinIDs)
{
    static FastPropertyName early[2];
    FastPropertyNameInit(&early[0], "_Time");
    FastPropertyNameInit(&early[1], "_Early");
    ASSERT_TRUE(CreatePropertyNameRegistry());
    EXPECT_EQ(uint32_t(early[0].index), kFastPropertyNameBuiltinVector + 74);
    EXPECT_EQ(early[1].index, 1);
}

TEST_F(FastPropertyNameTest, HashIsTheLow28BitsOfTheCrc)
{
    // The check value of the reflected CRC-32, masked to 28 bits.
    EXPECT_EQ(FastPropertyNameHash(""), 0u);
    // The full check value begins with the hex digit C; the mask clears those top four bits and
    // leaves 0x0BF43926.
    EXPECT_EQ(FastPropertyNameHash("123456789"), 0xCBF43926u & 0x0FFFFFFFu);
    ASSERT_TRUE(CreatePropertyNameRegistry());
    const int32_t color = FastPropertyNameFromString("_Color");
    FastPropertyName found;
    FastPropertyNameFindByHash(&found, FastPropertyNameHash("_Color"));
    EXPECT_EQ(found.index, color);
    // The record still holds the ID of "_Color" from the search before. A miss must write -1 over
    // it, or the caller would take the old ID for a match.
    FastPropertyNameFindByHash(&found, FastPropertyNameHash("_NeverRegistered"));
    EXPECT_EQ(found.index, -1);
    const int32_t time = FastPropertyNameFromString("_Time");
    FastPropertyNameFindByHash(&found, FastPropertyNameHash("_Time"));
    EXPECT_EQ(found.index, time); // built-in names are in the name table too
}

TEST_F(FastPropertyNameTest, EqualHashesFindTheNameThatSortsLast)
{
    // "plumless" and "buckeroo" share a full CRC-32 (a known collision pair).
    ASSERT_EQ(FastPropertyNameHash("plumless"), FastPropertyNameHash("buckeroo"));
    ASSERT_TRUE(CreatePropertyNameRegistry());
    const int32_t plumless = FastPropertyNameFromString("plumless");
    FastPropertyNameFromString("buckeroo");
    FastPropertyName found;
    // The search uses the hash of "buckeroo", yet the answer is "plumless", the later of the two
    // in alphabetical order. A hash alone therefore cannot tell such names apart.
    FastPropertyNameFindByHash(&found, FastPropertyNameHash("buckeroo"));
    EXPECT_EQ(found.index, plumless);
}

// The lighting helpers read built-in vectors out of a sheet by the IDs this registry gives: the seven
// packed spherical-harmonics vectors are recognised under the IDs their names get, and nothing else.
TEST_F(FastPropertyNameTest, TheSheetViewReadsBuiltinVectorsUnderTheRegistrysIDs)
{
    ASSERT_TRUE(CreatePropertyNameRegistry());
    const char* const names[kSHPackedVectorCount] = {"durez_SHAr", "durez_SHAg", "durez_SHAb", "durez_SHBr",
                                                     "durez_SHBg", "durez_SHBb", "durez_SHC"};
    // Two entries more than the seven vectors, to hold neighbours that must not be mistaken for
    // them. The view made below points into these arrays, so they have to live as long as it is
    // used.
    int32_t ids[kSHPackedVectorCount + 2];
    float values[(kSHPackedVectorCount + 2) * 4];
    int32_t descriptors[kSHPackedVectorCount + 2];
    for (size_t i = 0; i < kSHPackedVectorCount; ++i)
    {
        ids[i] = FastPropertyNameFromString(names[i]);
        // Ties two separate sources together: the ID the registry finds by name and the one
        // computed from the table index. If the device's table were reordered, the two would part
        // here.
        EXPECT_EQ(ids[i], ShaderBuiltinVectorNameId(kSHFirstBuiltinVector + int32_t(i))) << names[i];
        EXPECT_TRUE(IsShaderBuiltinVectorNameId(ids[i])) << names[i];
    }
    // "_Time" follows the seven in the device's table; a texture with the same index is no vector.
    ids[kSHPackedVectorCount] = FastPropertyNameFromString("_Time");
    // The same index as "durez_SHAr" but with the texture base. It can be told from the vector by
    // its kind bits alone, so a check on the index by itself would wrongly accept it.
    ids[kSHPackedVectorCount + 1] = int32_t(kFastPropertyNameBuiltinTexture + kSHFirstBuiltinVector);
    EXPECT_FALSE(IsShaderBuiltinVectorNameId(ids[kSHPackedVectorCount + 1]));
    EXPECT_FALSE(IsShaderBuiltinVectorNameId(FastPropertyNameFromString("durez_MatrixV")));
    for (size_t i = 0; i < kSHPackedVectorCount + 2; ++i)
    {
        // Byte offset of the entry's value: four floats of four bytes each. Entry 2 starts at byte
        // 32, which is values[8].
        descriptors[i] = int32_t(i * 16);
        // Each value encodes its place, entry times ten plus component, so entry 3 holds 30, 31,
        // 32 and 33. A wrong offset then shows up as a recognisable number.
        for (int c = 0; c < 4; ++c)
            values[i * 4 + c] = float(i * 10 + c);
    }
    ShaderPropertySheetView view;
    // Covers all nine entries, including the one with the texture ID, so the ID must keep the
    // extra entries out and not the end of the range.
    view.vectorsEnd = int32_t(kSHPackedVectorCount + 2);
    view.names = ids;
    view.descriptors = descriptors;
    view.values = reinterpret_cast<const uint8_t*>(values);
    view.valuesSize = sizeof(values);
    Vector4f packed[kSHPackedVectorCount];
    SphericalHarmonicsGetPackedConstants(packed, &view);
    for (size_t i = 0; i < kSHPackedVectorCount; ++i)
    {
        // Looking at the first and last component is enough to show that the whole vector was read
        // from the right offset.
        EXPECT_FLOAT_EQ(packed[i].x, float(i * 10)) << names[i];
        EXPECT_FLOAT_EQ(packed[i].w, float(i * 10 + 3)) << names[i];
    }
}

// A companion's ID is the joined name's, first asked or remembered, for dynamic and built-in
// texture names; a registry made anew (other IDs) answers from its own names.
TEST_F(FastPropertyNameTest, CompanionsAreTheJoinedNamesForTheRegistrysLife)
{
    SetBuiltinPropertyNameLookups(&kLookups);
    const char* const suffixes[] = {"_ST", "_TexelSize", "_HDR"};
    const FastPropertyCompanion kinds[] = {FastPropertyCompanion::ScaleOffset, FastPropertyCompanion::TexelSize,
                                           FastPropertyCompanion::HDR};
    // The second registry gets the names in reverse, so "_First" has ID 1 in one and 2 in the
    // other. A companion remembered from the first registry would then belong to the wrong
    // texture.
    const char* const orders[2][2] = {{"_First", "_Second"}, {"_Second", "_First"}};
    for (const auto& order : orders)
    {
        ASSERT_TRUE(CreatePropertyNameRegistry());
        FastPropertyNameFromString(order[0]);
        FastPropertyNameFromString(order[1]);
        for (const char* texture : {"_First", "_Second", "white"})
        {
            const int32_t id = FastPropertyNameFromString(texture);
            for (int k = 0; k < 3; ++k)
            {
                // Asked before the joined name is looked up, so at this point the companion call
                // itself has to register a name such as "_First_ST". The second call asks for the
                // same thing once it may be remembered, and must not differ.
                const int32_t first = FastPropertyNameCompanion(id, kinds[k]);
                const int32_t again = FastPropertyNameCompanion(id, kinds[k]);
                const int32_t joined = FastPropertyNameFromString((std::string(texture) + suffixes[k]).c_str());
                EXPECT_EQ(first, joined) << texture << suffixes[k];
                EXPECT_EQ(again, joined) << texture << suffixes[k];
                EXPECT_STREQ(FastPropertyNameGetName(FastPropertyName{first}),
                             (std::string(texture) + suffixes[k]).c_str());
            }
        }
        DestroyPropertyNameRegistry();
    }
    ASSERT_TRUE(CreatePropertyNameRegistry());
    LogCapture capture;
    // A kind outside the three tested above. It gives the uninitialised ID and one message.
    EXPECT_EQ(FastPropertyNameCompanion(FastPropertyNameFromString("_First"), FastPropertyCompanion(3)),
              kFastPropertyNameUninitialized);
    EXPECT_EQ(capture.Count("FastPropertyNameCompanion: no companion 3"), 1u);
}
