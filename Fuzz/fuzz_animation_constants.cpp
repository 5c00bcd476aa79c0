// Feeds arbitrary bytes to the readers of the animation constants: the first byte picks the clip
// constant or the controller constant (bit 0) and the streamed or the checked read against the
// constant's own type tree (bit 1); the rest are the stored bytes. Every read must end without a crash
// or an allocation past what the bytes describe; the checks then pass or refuse what was read, and
// what was read is written, read back in full, and written again to the same bytes.
//
// Seeds are made by our own writer: with ANIMATION_CONSTANTS_SEED_DIR set, the target writes its seed
// files into that folder and exits (the checked-in corpus is Fuzz/corpus/fuzz_animation_constants).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include "Fuzz/FuzzEntry.h"
#include "Runtime/Animation/Vovoraz/ClipMuscleConstant.h"
#include "Runtime/Animation/Vovoraz/ControllerConstant.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Serialize/TypeTreeReader.h"

namespace
{
using vovoraz::memory::ChainedAllocator;

template <class T>
bool ReadStreamed(const dynamic_array<uint8_t>& bytes, T& value, ChainedAllocator& allocator)
{
    MemoryCacheReader backend(bytes);
    StreamedBinaryRead reader;
    reader.SetUserData(&allocator);
    reader.GetCachedReader().InitAt(&backend, 0, bytes.size());
    value.Transfer(reader);
    return reader.GetCachedReader().End() == bytes.size() && !reader.GetCachedReader().IsFailed();
}

template <class T>
void ReadChecked(const TypeTree& tree, const dynamic_array<uint8_t>& bytes, T& value,
                 ChainedAllocator& allocator)
{
    MemoryCacheReader backend(bytes);
    TypeTreeReader reader;
    reader.SetUserData(&allocator);
    reader.Init(TypeTreeRoot(tree), &backend, 0, static_cast<int64_t>(bytes.size()), 0, kMemTempAlloc);
    reader.Transfer(value, "Base");
}

template <class T>
dynamic_array<uint8_t> Write(T& value)
{
    dynamic_array<uint8_t> bytes;
    FuzzRequire(WriteValueToMemory(value, bytes));
    return bytes;
}

template <class T, class Create, class Find>
void ReadEveryWay(const dynamic_array<uint8_t>& bytes, bool checked, Create create, Find find)
{
    ChainedAllocator allocator(kMemDefault);
    T* value = create(allocator);
    FuzzRequire(value != nullptr);
    if (checked)
    {
        TypeTree tree;
        {
            ChainedAllocator scratch(kMemTempAlloc);
            BuildTypeTreeOf(*create(scratch), "Base", tree, 0);
        }
        ReadChecked(tree, bytes, *value, allocator);
    }
    else
        ReadStreamed(bytes, *value, allocator);
    (void)find(*value);
    const dynamic_array<uint8_t> written = Write(*value);
    ChainedAllocator again(kMemDefault);
    T* reread = create(again);
    FuzzRequire(ReadStreamed(written, *reread, again));
    const dynamic_array<uint8_t> rewritten = Write(*reread);
    FuzzRequire(rewritten.size() == written.size() &&
                std::memcmp(rewritten.data(), written.data(), written.size()) == 0);
}

vovoraz::ClipMuscleConstant* CreateClip(ChainedAllocator& allocator)
{
    return vovoraz::CreateClipMuscleConstant(allocator);
}
vovoraz::ControllerConstant* CreateController(ChainedAllocator& allocator)
{
    return vovoraz::CreateControllerConstant(allocator);
}

void WriteSeeds(const char* folder)
{
    using namespace vovoraz;
    ChainedAllocator allocator(kMemDefault);
    // A clip constant with a key stream of one final frame, three constant curves and their binding.
    ClipMuscleConstant* clip = CreateClipMuscleConstant(allocator);
    auto* stores = new (allocator.Allocate(sizeof(Clip), 4)) Clip();
    auto* stream = static_cast<uint32_t*>(allocator.Allocate(8, 4));
    const float infinity = std::numeric_limits<float>::infinity();
    std::memcpy(&stream[0], &infinity, 4);
    stream[1] = 0;
    stores->m_StreamedClip.dataSize = 2;
    stores->m_StreamedClip.data.Set(stream);
    auto* values = static_cast<float*>(allocator.Allocate(12, 4));
    values[0] = values[1] = values[2] = 0.5f;
    stores->m_ConstantClip.curveCount = 3;
    stores->m_ConstantClip.data.Set(values);
    clip->m_Clip.Set(stores);
    clip->m_IndexArray[7] = 1;
    const dynamic_array<uint8_t> clipBytes = Write(*clip);
    FuzzWriteSeed(folder, 0, 0, clipBytes);
    FuzzWriteSeed(folder, 1, 2, clipBytes);
    // An empty controller.
    ControllerConstant* controller = CreateControllerConstant(allocator);
    const dynamic_array<uint8_t> controllerBytes = Write(*controller);
    FuzzWriteSeed(folder, 2, 1, controllerBytes);
    FuzzWriteSeed(folder, 3, 3, controllerBytes);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzWriteSeedsIfAsked("ANIMATION_CONSTANTS_SEED_DIR", WriteSeeds);
    SetConsoleHook(&FuzzQuietConsole);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t mode = data[0];
    dynamic_array<uint8_t> bytes;
    bytes.assign(data + 1, data + size);
    const bool checked = (mode & 2) != 0;
    if ((mode & 1) == 0)
        ReadEveryWay<vovoraz::ClipMuscleConstant>(bytes, checked, CreateClip,
                                                  [](const vovoraz::ClipMuscleConstant& c)
                                                  { return vovoraz::FindClipMuscleConstantFault(c); });
    else
        ReadEveryWay<vovoraz::ControllerConstant>(bytes, checked, CreateController,
                                                  [](const vovoraz::ControllerConstant& c)
                                                  { return vovoraz::FindControllerConstantFault(c, 4); });
    return 0;
}
