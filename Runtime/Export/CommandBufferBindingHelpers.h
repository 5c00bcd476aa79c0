#pragma once
// What the camera and light bindings share about command buffers passed in from scripts and handed
// back to them: the argument check of a buffer to attach or detach, and new managed handles on the
// buffers of an event. Main thread.

#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/DynamicArray.h"

// The native buffer of a managed CommandBuffer; a null handle or a released one (its m_Ptr zero)
// raises ArgumentNullException for "buffer".
RenderingCommandBuffer& CommandBufferArgumentOrThrow(ScriptingObjectPtr buffer);

// A managed CommandBuffer[] with one new handle per buffer, in list order; each handle holds its own
// reference (released by its Dispose or finaliser). An empty array for no buffers; null when the
// managed CommandBuffer class is not loaded.
ScriptingArrayPtr NewManagedCommandBufferArray(const dynamic_array<RenderingCommandBuffer*>& buffers);
