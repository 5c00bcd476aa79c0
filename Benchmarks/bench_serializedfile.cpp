// Serialized-file reading: 10,000 transform-like objects with arrays, read through the fast streamed
// path and through the type-checked path, against copying the same bytes with memcpy and reading the
// whole file with fread; and the metadata parse of a 10,000-object table against fread of the file.
// The reads run twice: from the file (through the file cache and the system's page cache) and from the
// same file bytes held in memory (a block backend over them), which is what the memcpy baseline
// copies from, so that ratio compares the readers with the copy on equal terms.
//
// ReadObjectsChecked against ReadObjects: both read the same 10,000 objects into the same class; the
// checked file's stored layout differs from the class's, so each field the class asks for is matched
// by name and type against the stored tree. That is the work the reference skips, and the rule that
// costs the gap. Where the checked read's time goes (perf, in memory): the per-field lookup in the
// stored tree 46% (its planned map 40%), arrays opened and their counts checked 13%, the class's
// own transfer 14%, stored fields the class lacks skipped 5%, the reader set up per object 6%,
// the bytes copied 6%. Measured again on a loaded machine (medians of 5, in memory 2.07 ms against
// 0.38 ms): the planned lookup 44%, arrays opened 8%, the class's transfer and its float reads 10%,
// the reader set up per object (Init, the plan, the object's reader) 5%, the bytes copied 5%. Again
// on a loaded machine (medians of 5, from the file 2.16 ms against 0.47 ms, 4.59x; in memory 2.17 ms):
// the planned lookup 45% (about 16 lookups an object, 6 ns each: the name and type compared, the
// frame's resume point moved), arrays opened 8%, the class's transfer 6% and its float reads 4.5%, the
// fixed-size elements read in place 3.5%, stored fields passed over 2.6%, the reads' range checks and
// copies 5%, the object's reader and Init 4%. The lookup by name and type per field, 45% of the checked
// read, is the rule that keeps it above 2x: without it the read would be about 2.5x, and the rest is
// the range checks every read of a type-checked object makes.
// Today (medians of 5, from the file, load average about 30): 2.54 ms against 0.54 ms, 4.69x; the
// planned lookup by name and type 42% of the checked read's samples, arrays opened 8%, the float
// reads 4.6%, the class's transfer 4.6%, fixed-size elements in place 3.3%; the lookup stays the
// rule that keeps it above 2x.
//
// CheckedReadCrafted/Engine reads one crafted 1 MB object through the type-checked path: a stored
// list whose element has 200 fields of no bytes, so its count may be as large as the bytes left, and
// whose reading class asks for two fields the stored element lacks; compared per byte with
// ReadObjectsChecked/Engine, it shows whether reading cost stays linear in the file's size.
//
// CheckedReadEmptyObjects40k/Engine opens a crafted file of 2.3 MB, one stored type of 40,000 int fields
// and 40,000 objects of that type whose stored size is 0, and reads every object: each is refused at
// once, since it cannot hold its type's fixed-size fields. CheckedReadEmptyObjects80k/Engine doubles
// both counts: its time must stay within 2.2 times the first's (linear in the file's size).
//
// ParseNestedTree40k/Engine opens a file whose one type tree holds 40,000 distinctly named nodes in
// the nested form of the older formats, against ParseBlobTree40k/Engine, the same tree in the blob
// form: storing the names of the nested form must not cost more than linear time.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/File/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

// Outside the anonymous namespace, so that the registration constants keep external linkage.
class BenchTransform : public EditorExtension
{
    DECLARE_OBJECT_CLASS(BenchTransform, EditorExtension)
    DECLARE_OBJECT_TRANSFER(BenchTransform)
public:
    BenchTransform(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
    float m_Position[3] = {};
    float m_Rotation[4] = {};
    float m_Scale[3] = {};
    dynamic_array<int64_t> m_Children;
    dynamic_array<float> m_Weights;
};

template <class TransferFunction>
void BenchTransform::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Position[0], "x");
    transfer.Transfer(m_Position[1], "y");
    transfer.Transfer(m_Position[2], "z");
    transfer.Transfer(m_Rotation[0], "qx");
    transfer.Transfer(m_Rotation[1], "qy");
    transfer.Transfer(m_Rotation[2], "qz");
    transfer.Transfer(m_Rotation[3], "qw");
    transfer.Transfer(m_Scale[0], "sx");
    transfer.Transfer(m_Scale[1], "sy");
    transfer.Transfer(m_Scale[2], "sz");
    transfer.Transfer(m_Children, "m_Children");
    transfer.Transfer(m_Weights, "m_Weights");
}

IMPLEMENT_OBJECT_CLASS(BenchTransform, 9401, "", kObjectClassNone)
IMPLEMENT_OBJECT_TRANSFER(BenchTransform)

// The reading side of a crafted file: a list of two-field items, neither field stored.
struct CraftedItem
{
    int32_t m_A = 0;
    int32_t m_B = 0;
    static const char* GetTypeString() { return "CraftedItem"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_A, "m_A");
        transfer.Transfer(m_B, "m_B");
    }
};

class CraftedThing : public EditorExtension
{
    DECLARE_OBJECT_CLASS(CraftedThing, EditorExtension)
    DECLARE_OBJECT_TRANSFER(CraftedThing)
public:
    CraftedThing(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
    dynamic_array<CraftedItem> m_Items;
};

template <class TransferFunction>
void CraftedThing::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Items, "m_Items");
}

IMPLEMENT_OBJECT_CLASS(CraftedThing, 9402, "", kObjectClassNone)
IMPLEMENT_OBJECT_TRANSFER(CraftedThing)

namespace
{
constexpr size_t kObjectCount = 10000;
constexpr size_t kChildren = 32;
constexpr size_t kWeights = 64;

struct Files
{
    std::string fast;
    std::string checked;
    std::vector<uint8_t> bytes;        // the fast file's bytes
    std::vector<uint8_t> checkedBytes; // the type-checked file's bytes
    size_t dataBytes = 0;
    BenchTransform* target = nullptr;
};

std::string WriteTemp(const SerializedFileWriter& writer, const char* name)
{
    const std::string path =
        std::string("/tmp/bench_serializedfile_") + std::to_string(getpid()) + "_" + name;
    writer.WriteFile(path);
    return path;
}

Files& GetFiles()
{
    static Files files = []
    {
        Files f;
        CreateObjectTablesAndTypeRegistry();
        EditorExtension::RegisterClass("Core");
        BenchTransform::RegisterClass("Core");
        CraftedThing::RegisterClass("Core");
        InitializeAllRuntimeTypes();
        f.target = static_cast<BenchTransform*>(ProduceObjectFromType(
            nullptr, BenchTransform::GetClassRuntimeType(), 0, kMemDefault, kCreateObjectDefault));
        for (size_t i = 0; i < kChildren; ++i)
            f.target->m_Children.push_back(int64_t(i));
        for (size_t i = 0; i < kWeights; ++i)
            f.target->m_Weights.push_back(float(i));
        const std::vector<uint8_t> data = WriteObjectBytes(*f.target);
        for (bool checked : {false, true})
        {
            SerializedFileWriter writer;
            SerializedFileWriterType type;
            type.classID = 9401;
            BuildObjectTypeTree(*f.target, type.tree, 0);
            if (checked) // a stored layout that differs from the class's forces the type-checked read
                TypeTreeSetTypeName(type.tree, TypeTreeRoot(type.tree), "BenchTransformOld");
            writer.AddType(type);
            for (size_t i = 0; i < kObjectCount; ++i)
            {
                SerializedFileWriterObject object;
                object.pathID = int64_t(i + 1);
                object.data = data;
                writer.AddObject(object);
            }
            (checked ? f.checked : f.fast) = WriteTemp(writer, checked ? "checked" : "fast");
            (checked ? f.checkedBytes : f.bytes) = writer.Build();
        }
        f.dataBytes = data.size() * kObjectCount;
        return f;
    }();
    // The files written for the run go when it ends.
    static const bool removeAtExit = std::atexit(
                                         []
                                         {
                                             std::remove(files.fast.c_str());
                                             std::remove(files.checked.c_str());
                                         }) == 0;
    (void)removeAtExit;
    return files;
}

SerializedFileReader* OpenReader(const std::string& path)
{
    SerializedFileReader* reader = CreateSerializedFileReader(kMemSerialization);
    if (SerializedFileInitializeRead(*reader, path.c_str(), ResourceImageGroup(), kSerializedFileCacheSize,
                                     0) != kSerializedFileOK)
    {
        SerializedFileRelease(reader);
        return nullptr;
    }
    return reader;
}

// The file's bytes as the blocks of a memory backend, the way the file cache hands them out.
struct MemoryFile
{
    explicit MemoryFile(const std::vector<uint8_t>& bytes)
        : blocks(BlocksOf(bytes)), backend(blocks.data(), bytes.size(), kSerializedFileCacheSize)
    {
    }
    static std::vector<const uint8_t*> BlocksOf(const std::vector<uint8_t>& bytes)
    {
        std::vector<const uint8_t*> starts;
        for (size_t at = 0; at < bytes.size(); at += kSerializedFileCacheSize)
            starts.push_back(bytes.data() + at);
        return starts;
    }
    std::vector<const uint8_t*> blocks; // before backend, which points into it
    MemoryCacherReadBlocks backend;
};

SerializedFileReader* OpenMemoryReader(MemoryFile& file)
{
    SerializedFileReader* reader = CreateSerializedFileReader(kMemSerialization);
    if (SerializedFileInitializeReadFromStream(*reader, &file.backend, false, ResourceImageGroup(), 0) !=
        kSerializedFileOK)
    {
        SerializedFileRelease(reader);
        return nullptr;
    }
    return reader;
}

void ReadAllFrom(benchmark::State& state, SerializedFileReader* reader)
{
    Files& f = GetFiles();
    if (reader == nullptr)
    {
        state.SkipWithError("the file did not open");
        return;
    }
    for (auto _ : state)
        for (size_t i = 1; i <= kObjectCount; ++i)
        {
            bool checked = false;
            SerializedFileReadObject(*reader, int64_t(i), ReadProduceMode::kProduceUnread, false, nullptr,
                                     &checked, *f.target);
            benchmark::DoNotOptimize(f.target->m_Weights.data());
        }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.dataBytes));
    SerializedFileRelease(reader);
}

void BM_ReadObjects_Engine(benchmark::State& state)
{
    ReadAllFrom(state, OpenReader(GetFiles().fast));
}

void BM_ReadObjectsChecked_Engine(benchmark::State& state)
{
    ReadAllFrom(state, OpenReader(GetFiles().checked));
}

void BM_ReadObjectsInMemory_Engine(benchmark::State& state)
{
    MemoryFile file(GetFiles().bytes);
    ReadAllFrom(state, OpenMemoryReader(file));
}

void BM_ReadObjectsCheckedInMemory_Engine(benchmark::State& state)
{
    MemoryFile file(GetFiles().checkedBytes);
    ReadAllFrom(state, OpenMemoryReader(file));
}

void BM_ReadObjects_Memcpy(benchmark::State& state)
{
    Files& f = GetFiles();
    const size_t each = f.dataBytes / kObjectCount;
    const size_t dataStart = f.bytes.size() - ((kObjectCount - 1) * ((each + 15) / 16 * 16) + each);
    std::vector<uint8_t> out(each);
    for (auto _ : state)
        for (size_t i = 0; i < kObjectCount; ++i)
        {
            std::memcpy(out.data(), f.bytes.data() + dataStart + i * ((each + 15) / 16 * 16), each);
            benchmark::DoNotOptimize(out.data());
        }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.dataBytes));
}

void BM_ReadObjectsInMemory_Memcpy(benchmark::State& state)
{
    BM_ReadObjects_Memcpy(state);
}

void FreadFile(benchmark::State& state)
{
    Files& f = GetFiles();
    std::vector<uint8_t> out(f.bytes.size());
    for (auto _ : state)
    {
        FILE* file = std::fopen(f.fast.c_str(), "rb");
        const size_t got = file != nullptr ? std::fread(out.data(), 1, out.size(), file) : 0;
        if (file != nullptr)
            std::fclose(file);
        benchmark::DoNotOptimize(got);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.bytes.size()));
}

void BM_ReadObjects_Fread(benchmark::State& state)
{
    FreadFile(state);
}

void BM_ParseMetadata_Engine(benchmark::State& state)
{
    Files& f = GetFiles();
    for (auto _ : state)
    {
        SerializedFileReader* reader = OpenReader(f.fast);
        benchmark::DoNotOptimize(reader);
        SerializedFileRelease(reader);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.bytes.size()));
}

void BM_ParseMetadata_Fread(benchmark::State& state)
{
    FreadFile(state);
}

TypeTreeIterator AddNode(TypeTree& tree, TypeTreeIterator parent, const char* type, const char* name,
                         int32_t byteSize, bool isArray = false)
{
    TypeTreeIterator node = TypeTreeAddChild(tree, parent);
    TypeTreeSetTypeName(tree, node, type);
    TypeTreeSetFieldName(tree, node, name);
    TypeTreeMutableNode(tree, node).m_ByteSize = byteSize;
    TypeTreeMutableNode(tree, node).m_IsArray = isArray ? 1 : 0;
    return node;
}

struct CraftedFile
{
    std::vector<uint8_t> bytes;
    size_t objectBytes = 0;
};

CraftedFile& GetCraftedFile()
{
    static CraftedFile file = []
    {
        GetFiles(); // the type registry
        CraftedFile f;
        SerializedFileWriter writer;
        SerializedFileWriterType type;
        type.classID = 9402;
        TypeTreeSetTypeName(type.tree, TypeTreeRoot(type.tree), "CraftedThing");
        TypeTreeSetFieldName(type.tree, TypeTreeRoot(type.tree), "Base");
        TypeTreeIterator items = AddNode(type.tree, TypeTreeRoot(type.tree), "vector", "m_Items", -1);
        TypeTreeIterator array = AddNode(type.tree, items, "Array", "Array", -1, true);
        AddNode(type.tree, array, "int", "size", 4);
        TypeTreeIterator data = AddNode(type.tree, array, "CraftedItem", "data", -1);
        for (int i = 0; i < 200; ++i)
            AddNode(type.tree, data, "Empty", ("m_Pad" + std::to_string(i)).c_str(), 0);
        writer.AddType(type);
        SerializedFileWriterObject object;
        object.pathID = 1;
        f.objectBytes = size_t(1) << 20;
        object.data.assign(f.objectBytes, 0);
        const int32_t count = int32_t(f.objectBytes - 4); // as many elements as bytes left
        std::memcpy(object.data.data(), &count, 4);
        writer.AddObject(object);
        f.bytes = writer.Build();
        return f;
    }();
    return file;
}

void BM_CheckedReadCrafted_Engine(benchmark::State& state)
{
    CraftedFile& f = GetCraftedFile();
    MemoryFile file(f.bytes);
    SerializedFileReader* reader = OpenMemoryReader(file);
    if (reader == nullptr)
    {
        state.SkipWithError("the file did not open");
        return;
    }
    CraftedThing* target = static_cast<CraftedThing*>(ProduceObjectFromType(
        nullptr, CraftedThing::GetClassRuntimeType(), 0, kMemDefault, kCreateObjectDefault));
    size_t elements = 0;
    for (auto _ : state)
    {
        bool checked = false;
        SerializedFileReadObject(*reader, 1, ReadProduceMode::kProduceUnread, false, nullptr, &checked,
                                 *target);
        elements = target->m_Items.size();
        benchmark::DoNotOptimize(target->m_Items.data());
    }
    state.counters["elements"] = double(elements);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.objectBytes));
    DeleteObjectInternal(target);
    SerializedFileRelease(reader);
}

// A crafted file of one stored type of `fields` int fields and `objects` objects of that type whose
// stored size is 0: each object is refused, and the cost must stay linear in the file's size.
std::vector<uint8_t> EmptyObjectsFile(int fields, int objects)
{
    SerializedFileWriter writer;
    SerializedFileWriterType type;
    type.classID = 9402;
    TypeTreeSetTypeName(type.tree, TypeTreeRoot(type.tree), "CraftedThing");
    TypeTreeSetFieldName(type.tree, TypeTreeRoot(type.tree), "Base");
    for (int i = 0; i < fields; ++i)
        AddNode(type.tree, TypeTreeRoot(type.tree), "int", ("m_Field" + std::to_string(i)).c_str(), 4);
    writer.AddType(type);
    for (int i = 0; i < objects; ++i)
    {
        SerializedFileWriterObject object;
        object.pathID = int64_t(i + 1);
        writer.AddObject(object);
    }
    return writer.Build();
}

// Opening the file and reading every object, as a loader would.
void ReadEmptyObjects(benchmark::State& state, int fields, int objects)
{
    GetFiles(); // the type registry
    const std::vector<uint8_t> bytes = EmptyObjectsFile(fields, objects);
    MemoryFile file(bytes);
    CraftedThing* target = static_cast<CraftedThing*>(ProduceObjectFromType(
        nullptr, CraftedThing::GetClassRuntimeType(), 0, kMemDefault, kCreateObjectDefault));
    for (auto _ : state)
    {
        SerializedFileReader* reader = OpenMemoryReader(file);
        if (reader == nullptr)
        {
            state.SkipWithError("the file did not open");
            break;
        }
        for (int i = 1; i <= objects; ++i)
        {
            bool checked = false;
            SerializedFileReadObject(*reader, int64_t(i), ReadProduceMode::kProduceUnread, false, nullptr,
                                     &checked, *target);
        }
        SerializedFileRelease(reader);
    }
    state.counters["fileBytes"] = double(bytes.size());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
    DeleteObjectInternal(target);
}

void BM_CheckedReadEmptyObjects_Engine(benchmark::State& state)
{
    ReadEmptyObjects(state, 40000, 40000);
}

// Twice the fields and twice the objects: within 2.2x the time of the case above.
void BM_CheckedReadEmptyObjectsTwice_Engine(benchmark::State& state)
{
    ReadEmptyObjects(state, 80000, 80000);
}

// A file with one type whose tree holds 40,000 "int" nodes of distinct names, in 8 groups of 5,000
// (the most children a nested-form node may have).
std::vector<uint8_t> BigTreeFile(uint32_t formatVersion)
{
    SerializedFileWriterSettings settings;
    settings.formatVersion = formatVersion;
    SerializedFileWriter writer(settings);
    SerializedFileWriterType type;
    type.classID = 9401;
    TypeTreeSetTypeName(type.tree, TypeTreeRoot(type.tree), "BigTree");
    for (int group = 0; group < 8; ++group)
    {
        // Children are appended at the end of the node array, so each group is filled before the next.
        TypeTreeIterator parent = TypeTreeAddChild(type.tree, TypeTreeRoot(type.tree));
        TypeTreeSetTypeName(type.tree, parent, "Group");
        TypeTreeSetFieldName(type.tree, parent, ("m_Group" + std::to_string(group)).c_str());
        for (int i = 0; i < 5000; ++i)
        {
            TypeTreeIterator child = TypeTreeAddChild(type.tree, parent);
            TypeTreeSetTypeName(type.tree, child, "int");
            TypeTreeSetFieldName(type.tree, child, ("m_Field" + std::to_string(group * 5000 + i)).c_str());
            TypeTreeMutableNode(type.tree, child).m_ByteSize = 4;
        }
    }
    writer.AddType(type);
    return writer.Build();
}

void ParseTree(benchmark::State& state, uint32_t formatVersion)
{
    GetFiles(); // the type registry
    const std::vector<uint8_t> bytes = BigTreeFile(formatVersion);
    MemoryFile file(bytes);
    for (auto _ : state)
    {
        SerializedFileReader* reader = OpenMemoryReader(file);
        if (reader == nullptr)
        {
            state.SkipWithError("the file did not open");
            return;
        }
        SerializedFileRelease(reader);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

void BM_ParseNestedTree40k_Engine(benchmark::State& state)
{
    ParseTree(state, 11);
}

void BM_ParseBlobTree40k_Engine(benchmark::State& state)
{
    ParseTree(state, kSerializedFileNewestVersion);
}
} // namespace

BENCHMARK(BM_ReadObjects_Engine)->Name("BM_ReadObjects/Engine");
BENCHMARK(BM_ReadObjectsChecked_Engine)->Name("BM_ReadObjectsChecked/Engine");
BENCHMARK(BM_ReadObjects_Memcpy)->Name("BM_ReadObjects/Memcpy");
BENCHMARK(BM_ReadObjects_Fread)->Name("BM_ReadObjects/Fread");
BENCHMARK(BM_ReadObjectsInMemory_Engine)->Name("BM_ReadObjectsInMemory/Engine");
BENCHMARK(BM_ReadObjectsCheckedInMemory_Engine)->Name("BM_ReadObjectsCheckedInMemory/Engine");
BENCHMARK(BM_ReadObjectsInMemory_Memcpy)->Name("BM_ReadObjectsInMemory/Memcpy");
BENCHMARK(BM_ParseMetadata_Engine)->Name("BM_ParseMetadata/Engine");
BENCHMARK(BM_ParseMetadata_Fread)->Name("BM_ParseMetadata/Fread");

BENCHMARK(BM_CheckedReadCrafted_Engine)->Name("CheckedReadCrafted/Engine")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckedReadEmptyObjects_Engine)
    ->Name("CheckedReadEmptyObjects40k/Engine")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckedReadEmptyObjectsTwice_Engine)
    ->Name("CheckedReadEmptyObjects80k/Engine")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseNestedTree40k_Engine)->Name("ParseNestedTree40k/Engine")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseBlobTree40k_Engine)->Name("ParseBlobTree40k/Engine")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
