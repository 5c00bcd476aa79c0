#include "Runtime/Animation/Vovoraz/AvatarRecords.h"

#include <new>

#include "Runtime/Animation/Vovoraz/BlobTransfer.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"

namespace vovoraz
{
namespace
{
template <class T>
T* NewAvatarRecord(memory::RuntimeBaseAllocator& allocator, const char* what)
{
    void* block = allocator.Allocate(sizeof(T), alignof(T));
    if (block == nullptr)
    {
        ErrorStringMsg("Animation: no memory for the avatar %s", what);
        return nullptr;
    }
    return new (block) T();
}

template <class T>
void DeleteAvatarRecord(T* record, memory::RuntimeBaseAllocator& allocator)
{
    if (record == nullptr)
        return;
    record->~T();
    allocator.Deallocate(record);
}

const char* const kFingerNames[kHandFingerCount] = {"Thumb", "Index", "Middle", "Ring", "Little"};
const char* const kPhalangeNames[kHandPhalangeCount] = {"Proximal", "Intermediate", "Distal"};
const char* const kFingerDoFNames[kHandFingerDoFCount] = {"1 Stretched", "Spread", "2 Stretched",
                                                          "3 Stretched"};

template <int N>
const char* NameAt(const char* const (&names)[N], int index)
{
    return index >= 0 && index < N ? names[index] : "";
}
} // namespace

AvatarInput* CreateAvatarInput(memory::RuntimeBaseAllocator& allocator)
{
    return NewAvatarRecord<AvatarInput>(allocator, "input");
}

void DestroyAvatarInput(AvatarInput* input, memory::RuntimeBaseAllocator& allocator)
{
    DeleteAvatarRecord(input, allocator);
}

AvatarMemory* CreateAvatarMemory(memory::RuntimeBaseAllocator& allocator)
{
    return NewAvatarRecord<AvatarMemory>(allocator, "memory");
}

void DestroyAvatarMemory(AvatarMemory* memory, memory::RuntimeBaseAllocator& allocator)
{
    DeleteAvatarRecord(memory, allocator);
}

void UpdateAvatarMemoryFirstEval(AvatarMemory& memory, float deltaTime)
{
    memory.m_FirstEval = memory.m_FirstEval && deltaTime == 0.0f;
}

bool BlobWriteAvatarMemory(AvatarMemory& memory, dynamic_array<uint8_t>& output, int32_t targetPlatform,
                           bool share)
{
    return PackBlob(memory, output, targetPlatform, share);
}

size_t BlobSizeAvatarMemory(AvatarMemory& memory, bool wideOffsets)
{
    BlobSizeTransfer measure(wideOffsets);
    memory.Transfer(measure);
    return measure.GetSize();
}

void StreamWriteXform(xform& value, StreamedBinaryWrite& writer)
{
    writer.Transfer(value.t.x, "x");
    writer.Transfer(value.t.y, "y");
    writer.Transfer(value.t.z, "z");
    writer.Transfer(value.q.x, "x");
    writer.Transfer(value.q.y, "y");
    writer.Transfer(value.q.z, "z");
    writer.Transfer(value.q.w, "w");
    writer.Transfer(value.s.x, "x");
    writer.Transfer(value.s.y, "y");
    writer.Transfer(value.s.z, "z");
}

void InitHandPose(HandPose& pose)
{
    pose.m_GrabX = xform{};
    for (float& value : pose.m_DoFArray)
        value = 0.0f;
    pose.m_Override = 0.0f;
    pose.m_CloseOpen = 0.0f;
    pose.m_InOut = 0.0f;
    pose.m_Grab = 0.0f;
}

void CopyHandPoseDoF(const HandPose& source, HandPose& destination)
{
    for (size_t i = 0; i < HandPose::kFingerValueCount; ++i)
        destination.m_DoFArray[i] = source.m_DoFArray[i];
}

const char* FingerName(int finger)
{
    return NameAt(kFingerNames, finger);
}

const char* PhalangeName(int phalange)
{
    return NameAt(kPhalangeNames, phalange);
}

const char* FingerDoFName(int dof)
{
    return NameAt(kFingerDoFNames, dof);
}

} // namespace vovoraz
