/*
 * Carries command buffers across the script boundary in both directions: one function unwraps a
 * managed handle to the native buffer it points at, the other wraps native buffers in fresh
 * handles that each own a counted reference.
 */
#include "Runtime/Export/CommandBufferBindingHelpers.h"

#include "Runtime/Export/BindingConventions.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingExceptions.h"

RenderingCommandBuffer& CommandBufferArgumentOrThrow(ScriptingObjectPtr buffer)
{
    void* native = OwnedPtrOfManagedObject(buffer);
    if (native == nullptr) [[unlikely]]
        ThrowManagedException(NewArgumentNullException("buffer"));
    return *static_cast<RenderingCommandBuffer*>(native);
}

ScriptingArrayPtr NewManagedCommandBufferArray(const dynamic_array<RenderingCommandBuffer*>& buffers)
{
    ScriptingClassPtr bufferClass = GetCoreScriptingClasses().commandBuffer;
    if (bufferClass == nullptr)
        return nullptr;
    ScriptingArrayPtr array = NewManagedArray(bufferClass, sizeof(ScriptingObjectPtr), buffers.size());
    if (array == nullptr)
        return nullptr;
    for (size_t i = 0; i < buffers.size(); ++i)
    {
        ScriptingObjectPtr handle = ObjectNewApiStub(bufferClass);
        if (handle == nullptr)
            return nullptr;
        // The reference is taken before the handle stores the pointer, so a handle never points at
        // a buffer it does not hold.
        buffers[i]->Retain();
        SetOwnedPtrOfManagedObject(handle, buffers[i]);
        ManagedArraySetReference(array, i, handle);
    }
    return array;
}
