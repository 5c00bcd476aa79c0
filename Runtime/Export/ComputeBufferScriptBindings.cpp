// Internal calls of RazezAraruz.ComputeBuffer: the native buffer block the managed object owns through
// its m_Ptr field (owner form). InitBuffer makes the block and its device buffer and stores it in the
// wrapper; DestroyBuffer gives the device buffer back and frees the block (nothing for a released
// one); get_count on a released buffer raises NullReferenceException "GetRef" (the reference form
// these older members check their receiver with).

#include <new>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Export/BindingConventions.h"
#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/Shaders/ComputeBuffer.h"

namespace
{
void ComputeBuffer_InitBuffer(ScriptingObjectPtr wrapper, int32_t count, int32_t stride, int32_t type)
{
    if (wrapper == nullptr)
        return;
    ComputeBuffer* buffer = NEW_WITH_LABEL(ComputeBuffer, kMemGfxDevice)();
    ComputeBufferInit(*buffer, uint32_t(count), uint32_t(stride), uint32_t(type));
    SetOwnedPtrOfManagedObject(wrapper, buffer);
}
void ComputeBuffer_DestroyBuffer(ScriptingObjectPtr wrapper)
{
    ComputeBuffer* buffer = static_cast<ComputeBuffer*>(OwnedPtrOfManagedObject(wrapper));
    if (buffer == nullptr)
        return;
    SetOwnedPtrOfManagedObject(wrapper, nullptr);
    ComputeBufferDestroy(*buffer);
    DeleteWithLabel(buffer, kMemGfxDevice);
}
int32_t ComputeBuffer_get_count(ScriptingObjectPtr self)
{
    const auto* buffer = static_cast<const ComputeBuffer*>(OwnedPtrOfManagedObject(self));
    if (buffer == nullptr) [[unlikely]]
        ThrowNullReferenceWithMessage("%s", "GetRef");
    return int32_t(buffer->count);
}
} // namespace

#define SCRIPTING_MEMBERS_ENTRIES CoreModuleComputeBuffer
#include "Managed/RazezAraruz.CoreModule/CoreModuleComputeBuffer.members.inc"
