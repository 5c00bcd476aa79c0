// The director's records whose transfer routines live in its source file (the exposed-reference table
// and its entries), run through every transfer kind from this unit: each kind is a symbol of the
// module, which an optimised build emits only when the source instantiates it. The kinds come from
// the one list every instantiation uses, so a kind added there is named here too.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

// The fixture's header first: it declares the managed playables before the director does.
#include "Modules/Director/Tests/DirectorTestSupport.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/TransferInstantiation.h"
#include "Runtime/Serialize/TypeTree.h"

namespace directortests
{
namespace
{
// Hands every reference to the first object over to the second; counts what it saw.
class SwapFunctor : public GenerateIDFunctor
{
public:
    SwapFunctor(int32_t from, int32_t to) : m_From(from), m_To(to) {}
    int32_t GenerateInstanceID(int32_t oldInstanceID, uint32_t) override
    {
        ++visited;
        return oldInstanceID == m_From ? m_To : oldInstanceID;
    }
    int visited = 0;

private:
    int32_t m_From;
    int32_t m_To;
};

template <class Record>
std::string Describe(const Record& record);

template <>
std::string Describe(const ExposedReferenceEntry& entry)
{
    return std::string(entry.name.c_str()) + "#" + std::to_string(entry.id) + "->" +
           std::to_string(entry.object.GetInstanceID()) + ";";
}

template <>
std::string Describe(const ExposedReferenceTable& table)
{
    std::string text;
    for (const ExposedReferenceEntry& entry : table.m_References)
        text += Describe(entry);
    return text;
}

// One kind on one record, from this unit. The write keeps the bytes (and what they hold) for the two
// reads; the builder describes the record under the root; the type-checked read takes the bytes back
// through the record's own description; the remap replaces the references; the JSON read takes the
// JSON write's text back.
struct KindRun
{
    dynamic_array<uint8_t> bytes{kMemTempAlloc};
    std::string written;
    int32_t from = 0;
    int32_t to = 0;
    int remapped = 0;

    template <class Record>
    void Run(Record& record, StreamedBinaryWrite*)
    {
        EXPECT_TRUE(WriteValueToMemory(record, bytes));
        EXPECT_FALSE(bytes.empty());
        written = Describe(record);
    }
    template <class Record>
    void Run(Record&, StreamedBinaryRead*)
    {
        ASSERT_FALSE(bytes.empty()) << "the write runs first";
        Record read;
        EXPECT_TRUE(ReadValueFromMemory(read, bytes));
        EXPECT_EQ(Describe(read), written);
    }
    template <class Record>
    void Run(Record& record, TypeTreeBuilder*)
    {
        TypeTree tree;
        BuildTypeTreeOf(record, "Base", tree, 0);
        EXPECT_STREQ(TypeTreeRoot(tree).Type(), Record::GetTypeString());
        EXPECT_FALSE(TypeTreeRoot(tree).FindChild("first").IsNull() &&
                     TypeTreeRoot(tree).FindChild("m_References").IsNull());
    }
    template <class Record>
    void Run(Record& record, TypeTreeReader*)
    {
        ASSERT_FALSE(bytes.empty()) << "the write runs first";
        TypeTree tree;
        BuildTypeTreeOf(record, "Base", tree, 0);
        MemoryCacheReader backend(bytes);
        TypeTreeReader reader;
        TypeTreeReaderInit(reader, TypeTreeRoot(tree), &backend, 0, int64_t(bytes.size()), 0, kMemBaseObject);
        Record read;
        ASSERT_EQ(reader.BeginTransfer("Base", Record::GetTypeString(), nullptr, false),
                  kTypeTreeReaderFound);
        read.Transfer(reader);
        reader.EndTransfer();
        EXPECT_FALSE(reader.IsFailed());
        EXPECT_EQ(Describe(read), written);
    }
    template <class Record>
    void Run(Record& record, ReferenceRemapTransfer*)
    {
        SwapFunctor functor(from, to);
        ReferenceRemapTransfer remap(0, true, &functor);
        record.Transfer(remap);
        remapped = functor.visited;
    }
    // The JSON write keeps its text (and what the record held then) for the JSON read.
    template <class Record>
    void Run(Record& record, JSONWrite*)
    {
        JSONWrite writer;
        record.Transfer(writer);
        JSONWriteOutputToString(writer, json, false);
        EXPECT_FALSE(json.empty());
        jsonWritten = Describe(record);
    }
    template <class Record>
    void Run(Record&, JSONRead*)
    {
        ASSERT_FALSE(json.empty()) << "the JSON write runs first";
        JSONRead reader(json.data(), json.size(), 0);
        Record read;
        read.Transfer(reader);
        EXPECT_EQ(Describe(read), jsonWritten) << json.c_str();
    }

    core::string json;
    std::string jsonWritten;
};

// The kinds in the list's order: the write comes before the read, the builder before the checked read.
#define RUN_TRANSFER_KIND(Record, Kind)                                                                      \
    {                                                                                                        \
        SCOPED_TRACE(#Kind);                                                                                 \
        run.Run(Record, static_cast<Kind*>(nullptr));                                                        \
    }

TEST_F(DirectorTest, TheExposedReferenceRecordsRunEveryTransferKindFromAnotherUnit)
{
    GameObject* first = NewGameObject("First");
    GameObject* second = NewGameObject("Second");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);

    ExposedReferenceTable table;
    table.Set("zeta", PPtr<Object>(first));
    table.Set("a longer exposed name", PPtr<Object>(second));
    table.Set("", PPtr<Object>(first));
    KindRun run;
    run.from = first->GetInstanceID();
    run.to = second->GetInstanceID();
    ENGINE_FOR_EACH_TRANSFER_KIND(RUN_TRANSFER_KIND, table)
    EXPECT_EQ(run.remapped, 3);
    for (const ExposedReferenceEntry& entry : table.m_References)
        EXPECT_EQ(entry.object.GetInstanceID(), second->GetInstanceID()) << entry.name.c_str();

    const ExposedReferenceEntry* zeta = table.Find(DirectorPropertyNameId("zeta"));
    ASSERT_NE(zeta, nullptr);
    ExposedReferenceEntry entry = *zeta;
    entry.object = PPtr<Object>(first);
    KindRun entryRun;
    entryRun.from = first->GetInstanceID();
    entryRun.to = second->GetInstanceID();
    {
        KindRun& run = entryRun;
        ENGINE_FOR_EACH_TRANSFER_KIND(RUN_TRANSFER_KIND, entry)
    }
    EXPECT_EQ(entryRun.remapped, 1);
    EXPECT_EQ(entry.object.GetInstanceID(), second->GetInstanceID());
}

#undef RUN_TRANSFER_KIND
} // namespace
} // namespace directortests
