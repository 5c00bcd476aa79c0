// Feeds arbitrary bytes to the streamed read of a fixture script class whose fields cover every
// stored form the executors take (values, a Boolean, strings, value and string arrays, a list, an
// array of structs, a nested class and an array of classes, a fixed buffer, a wrapped RectOffset, an
// object reference, an array of structs of plain values, an array of a class that stores nothing), once
// through the streamed read and once through the checked (type-tree) read against the class's own tree.
// Neither may crash, hang or allocate without bound. The instance the streamed read leaves is then checked:
// written, read into a fresh instance and written again, both writes must be the same bytes (a read leaves
// only values the writer reproduces).
//
// Seeds are made by our own writer: with MANAGEDREAD_SEED_DIR set, the target writes its seed
// streams into that folder and exits (the checked-in corpus is Fuzz/corpus/fuzz_managedread).
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Fuzz/FuzzEntry.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVectors.h"
#include "Runtime/Mono/Serialization/SerializationCommands.h"
#include "Runtime/Mono/Serialization/TransferManagedObject.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingDomain.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Serialize/TypeTreeReader.h"
#include "Runtime/Utilities/CommonStringBuffer.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"

// The collector scans thread stacks; AddressSanitizer's fake stacks would hide locals from it.
extern "C" const char* __asan_default_options()
{
    return "detect_stack_use_after_return=0";
}

namespace fuzzread
{
inline constexpr const char* kAssembly = "ManagedReadFuzz.dll";
inline constexpr const char* kNamespace = "ManagedReadFuzz";
} // namespace fuzzread

struct FuzzReadItem
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Fuzz/FuzzReadItem.members.inc"
};
struct FuzzReadBuffer
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Fuzz/FuzzReadBuffer.members.inc"
    int16_t rest[3];
};
struct FuzzReadBufferHolder
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Fuzz/FuzzReadBufferHolder.members.inc"
};
// Plain values from end to end: an array of it is read and written as its memory.
struct FuzzReadPoint
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Fuzz/FuzzReadPoint.members.inc"
};
SCRIPTING_DECLARE_VALUE_TYPE(FuzzReadPoint)
SCRIPTING_DECLARE_VALUE_TYPE(FuzzReadItem)
SCRIPTING_DECLARE_VALUE_TYPE(FuzzReadBuffer)
SCRIPTING_DECLARE_VALUE_TYPE(FuzzReadBufferHolder)

namespace fuzzread
{
struct Inner : scripting::Object
{
    SCRIPTING_OBJECT(Inner, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Fuzz/Inner.members.inc"
};

// Stores nothing: its one field is not serialized.
struct Hollow : scripting::Object
{
    SCRIPTING_OBJECT(Hollow, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Fuzz/Hollow.members.inc"
};

struct Script : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(Script, RazezAraruz::MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Fuzz/Script.members.inc"
};
} // namespace fuzzread

namespace
{
constexpr uint32_t kSerializableStruct = scripting::kTypePublic | scripting::kTypeSealed |
                                         scripting::kTypeSequentialLayout | scripting::kTypeSerializable;
} // namespace

#define SCRIPTING_MEMBERS_DEFINE FuzzReadItem
#include "Fuzz/FuzzReadItem.members.inc"

SCRIPTING_VALUE_TYPE(FuzzReadItem, fuzzread::kNamespace, "Item", fuzzread::kAssembly)
{
    builder.Flags(kSerializableStruct);
#define SCRIPTING_MEMBERS_REGISTER
#include "Fuzz/FuzzReadItem.members.inc"
}
#define SCRIPTING_MEMBERS_DEFINE FuzzReadPoint
#include "Fuzz/FuzzReadPoint.members.inc"

SCRIPTING_VALUE_TYPE(FuzzReadPoint, fuzzread::kNamespace, "Point", fuzzread::kAssembly)
{
    builder.Flags(kSerializableStruct);
#define SCRIPTING_MEMBERS_REGISTER
#include "Fuzz/FuzzReadPoint.members.inc"
}
namespace fuzzread
{
#define SCRIPTING_MEMBERS_DEFINE Hollow
#include "Fuzz/Hollow.members.inc"
} // namespace fuzzread

SCRIPTING_CLASS(fuzzread::Hollow, fuzzread::kNamespace, "Hollow", fuzzread::kAssembly)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSerializable);
    using namespace fuzzread;
#define SCRIPTING_MEMBERS_REGISTER
#include "Fuzz/Hollow.members.inc"
}
#define SCRIPTING_MEMBERS_DEFINE FuzzReadBuffer
#include "Fuzz/FuzzReadBuffer.members.inc"

SCRIPTING_VALUE_TYPE(FuzzReadBuffer, fuzzread::kNamespace, "<buffer>e__FixedBuffer", fuzzread::kAssembly){
#define SCRIPTING_MEMBERS_REGISTER
#include "Fuzz/FuzzReadBuffer.members.inc"
}
#define SCRIPTING_MEMBERS_DEFINE FuzzReadBufferHolder
#include "Fuzz/FuzzReadBufferHolder.members.inc"

SCRIPTING_VALUE_TYPE(FuzzReadBufferHolder, fuzzread::kNamespace, "BufferHolder", fuzzread::kAssembly)
{
    builder.Flags(kSerializableStruct);
#define SCRIPTING_MEMBERS_REGISTER
#include "Fuzz/FuzzReadBufferHolder.members.inc"
}
namespace fuzzread
{
#define SCRIPTING_MEMBERS_DEFINE Inner
#include "Fuzz/Inner.members.inc"
} // namespace fuzzread

SCRIPTING_CLASS(fuzzread::Inner, fuzzread::kNamespace, "Inner", fuzzread::kAssembly)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSerializable);
    using namespace fuzzread;
#define SCRIPTING_MEMBERS_REGISTER
#include "Fuzz/Inner.members.inc"
}
namespace fuzzread
{
#define SCRIPTING_MEMBERS_DEFINE Script
#include "Fuzz/Script.members.inc"
} // namespace fuzzread

SCRIPTING_CLASS(fuzzread::Script, fuzzread::kNamespace, "Script", fuzzread::kAssembly)
{
    using fuzzread::Script;
    using namespace fuzzread;
#define SCRIPTING_MEMBERS_REGISTER
#include "Fuzz/Script.members.inc"
}

namespace
{
using fuzzread::Script;

// Lists are built once and published here, as a script cache would hold them.
std::atomic<ScriptClassCommandCache*> g_CommandCache{nullptr};

void Run(void* transfer, TransferKindKey key, ScriptingObjectPtr instance)
{
    ScriptingClassPtr klass = Script::ManagedClass();
    const SerializationCommandList* list = GetCachedCommandListFromSlot(g_CommandCache, klass, key, nullptr);
    if (list == nullptr)
        std::abort();
    CommandExecContext start = MakeStartContext(transfer, instance, klass);
    RunCommandList(*list, start);
}

void WriteScript(Script* script, dynamic_array<uint8_t>& out)
{
    out.clear();
    MemoryCacheWriter backend(out);
    StreamedBinaryWrite writer(kNoTransferInstructionFlags);
    writer.GetCachedWriter().Init(&backend);
    Run(&writer, kStreamedWriteKey, script);
    writer.GetCachedWriter().End();
}

// Whether the read ended without the reader failing.
bool ReadScript(Script* script, const dynamic_array<uint8_t>& data)
{
    MemoryCacheReader backend(data);
    StreamedBinaryRead reader(kNoTransferInstructionFlags);
    reader.GetCachedReader().InitAt(&backend, 0, data.size());
    Run(&reader, kStreamedReadKey, script);
    const bool failed = reader.GetCachedReader().IsFailed();
    reader.GetCachedReader().End();
    return !failed;
}

// The class's current tree (root "Base" typed "MonoBehaviour"), built once.
const TypeTree& ScriptTree()
{
    static TypeTree* tree = []
    {
        auto* made = new TypeTree();
        TypeTreeBuilder builder(*made, kNoTransferInstructionFlags);
        builder.BeginTransfer(CommonString::kBase, "MonoBehaviour", nullptr, kNoTransferMetaFlags);
        Run(&builder, kTypeTreeKey, nullptr);
        builder.EndTransfer();
        return made;
    }();
    return *tree;
}

void SafeReadScript(Script* script, const dynamic_array<uint8_t>& data)
{
    MemoryCacheReader backend(data);
    TypeTreeReader reader;
    reader.Init(TypeTreeRoot(ScriptTree()), &backend, 0, static_cast<int64_t>(data.size()),
                kNoTransferInstructionFlags, kMemTempAlloc);
    if (reader.BeginTransfer(CommonString::kBase, "MonoBehaviour", nullptr, true) == kTypeTreeReaderNotFound)
        return;
    Run(&reader, kSafeReadKey, script);
    reader.EndTransfer();
}

Script* NewScript()
{
    return static_cast<Script*>(ObjectNewApiStub(Script::ManagedClass()));
}

void SetUpRuntime()
{
    scripting::RuntimeInitialize(scripting::RuntimeOptions{});
    InitializeRuntimeStatics();
    RebuildScriptingClasses();
    AddSerializableImageForTests(scripting::ImageFind(RazezAraruz::kCoreModuleFileName));
    AddSerializableImageForTests(scripting::ImageFind(fuzzread::kAssembly));
    CreateConverterTables();
}

// The writer's seeds: an empty instance, a filled one, and one with long arrays.
bool WriteSeeds(const char* folder)
{
    scripting::Exception* exception = nullptr;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    int index = 0;
    auto save = [&](Script* script)
    {
        WriteScript(script, bytes);
        const std::string path = std::string(folder) + "/seed" + std::to_string(index++);
        FILE* file = std::fopen(path.c_str(), "wb");
        if (file == nullptr)
            return false;
        const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
        return std::fclose(file) == 0 && ok;
    };
    if (!save(NewScript()))
        return false;

    Script* filled = NewScript();
    filled->count = 42;
    filled->enabled = true;
    filled->scale = 0.5f;
    filled->label = scripting::StringNew("seed");
    filled->position = {1, 2, 3};
    filled->matrix.m01 = 2;
    filled->property = {7};
    filled->ints = scripting::ArrayNew(scripting::Int32Class(), 3, &exception);
    filled->strings = scripting::ArrayNew(scripting::StringClass(), 2, &exception);
    scripting::ArraySetReference(filled->strings, 0, scripting::StringNew("a"));
    filled->flags = scripting::ArrayNew(scripting::BooleanClass(), 3, &exception);
    filled->shorts = scripting::List<int16_t>::New(2);
    filled->shorts->Add(int16_t(5));
    filled->items = scripting::ArrayNew(scripting::ManagedClassOf<FuzzReadItem>::Get(), 2, &exception);
    filled->inner = static_cast<fuzzread::Inner*>(ObjectNewApiStub(fuzzread::Inner::ManagedClass()));
    filled->inner->name = scripting::StringNew("inner");
    filled->inners = scripting::ArrayNew(fuzzread::Inner::ManagedClass(), 2, &exception);
    filled->holder.buffer = {1, {2, 3, 4}};
    filled->offset = static_cast<RazezAraruz::RectOffset*>(
        scripting::ObjectNewConstructed(RazezAraruz::RectOffset::ManagedClass(), &exception));
    filled->last = -1;
    filled->points = scripting::ArrayNew(scripting::ManagedClassOf<FuzzReadPoint>::Get(), 2, &exception);
    scripting::ArrayData<FuzzReadPoint>(filled->points)[1] = {3, 4.0f, 5.0f};
    filled->hollows = scripting::ArrayNew(fuzzread::Hollow::ManagedClass(), 3, &exception);
    if (!save(filled))
        return false;

    Script* large = NewScript();
    large->ints = scripting::ArrayNew(scripting::Int32Class(), 300, &exception);
    large->inners = scripting::ArrayNew(fuzzread::Inner::ManagedClass(), 20, &exception);
    return save(large);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetUpRuntime();
    FuzzWriteSeedsIfAsked("MANAGEDREAD_SEED_DIR", WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static size_t runs = 0;
    dynamic_array<uint8_t> input(kMemTempAlloc);
    input.assign(data, data + size);
    SafeReadScript(NewScript(), input);
    Script* first = NewScript();
    ReadScript(first, input);

    // The checked half: what the read left must survive write, read and write unchanged.
    dynamic_array<uint8_t> written(kMemTempAlloc);
    WriteScript(first, written);
    Script* second = NewScript();
    if (!ReadScript(second, written))
        __builtin_trap();
    dynamic_array<uint8_t> rewritten(kMemTempAlloc);
    WriteScript(second, rewritten);
    if (rewritten.size() != written.size() ||
        (written.size() != 0 && std::memcmp(rewritten.data(), written.data(), written.size()) != 0))
        __builtin_trap();

    if (++runs % 256 == 0)
        ScriptingCollectGarbage();
    return 0;
}
