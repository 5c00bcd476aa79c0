/*
 * Keeps a fixed table of slots, each pairing a camera's address with the textures registered for
 * it, indexed by built-in type. The first non-null registration takes a slot, and the slot is
 * given up when its last texture is removed or the camera is cleared. A null camera marks a free
 * slot, and textures are held as plain pointers that are never released here.
 */
#include "Runtime/Camera/Component/CameraBuiltinTargets.h"

#include "Runtime/Graphics/CommandBuffer/CommandBufferExecution.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBufferTypes.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
struct BuiltinTargetSlot
{
    const Camera* camera = nullptr;
    RenderTexture* textures[kCommandBufferBuiltinTextureCount] = {};
};

BuiltinTargetSlot g_Slots[kCameraBuiltinTargetSlots];

// Guards the array access as well as the range: the setter and getter index textures directly by
// type after this check, so kBuiltinRTLastBuiltin must stay below
// kCommandBufferBuiltinTextureCount.
bool IsRegistrableType(int32_t type)
{
    return type > kBuiltinRTDepthNormals && type <= kBuiltinRTLastBuiltin;
}

BuiltinTargetSlot* FindSlot(const Camera& camera)
{
    for (BuiltinTargetSlot& slot : g_Slots)
    {
        if (slot.camera == &camera)
            return &slot;
    }
    return nullptr;
}

void FreeSlotIfEmpty(BuiltinTargetSlot& slot)
{
    for (RenderTexture* texture : slot.textures)
    {
        if (texture != nullptr)
            return;
    }
    slot.camera = nullptr;
}
} // namespace

bool CameraSetBuiltinTarget(const Camera& camera, int32_t type, RenderTexture* texture)
{
    if (!IsRegistrableType(type))
    {
        ErrorStringMsg("Camera built-in target: type %i cannot be registered (only 5 to 19).", type);
        return false;
    }
    BuiltinTargetSlot* slot = FindSlot(camera);
    if (slot == nullptr)
    {
        // Removing from a camera without a slot already holds, so it succeeds without taking one.
        if (texture == nullptr)
            return true;
        // FindSlot has searched the whole table by now, so taking the first free slot cannot give
        // a camera two.
        for (BuiltinTargetSlot& free : g_Slots)
        {
            if (free.camera == nullptr)
            {
                slot = &free;
                slot->camera = &camera;
                break;
            }
        }
        if (slot == nullptr)
        {
            ErrorStringMsg("Camera built-in target: more than %i cameras hold built-in targets; type %i is "
                           "not registered.",
                           kCameraBuiltinTargetSlots, type);
            return false;
        }
    }
    slot->textures[type] = texture;
    if (texture == nullptr)
        FreeSlotIfEmpty(*slot);
    return true;
}

RenderTexture* CameraGetBuiltinTarget(const Camera& camera, int32_t type)
{
    if (!IsRegistrableType(type))
        return nullptr;
    const BuiltinTargetSlot* slot = FindSlot(camera);
    return slot != nullptr ? slot->textures[type] : nullptr;
}

void CameraClearBuiltinTargets(const Camera& camera)
{
    BuiltinTargetSlot* slot = FindSlot(camera);
    if (slot == nullptr)
        return;
    *slot = BuiltinTargetSlot{};
}
