#pragma once
// The Metal native plug-in interface: one table of ten functions through which native plug-ins reach
// the Metal device's objects (the framework bundle, the device, the current command buffer, encoder
// and pass descriptor, the textures behind render buffers). Registered with the plug-in interface
// registry under both of its identifiers when the device is made (the first registration stays in
// force); the order of the table is an external interface.
//
// Objects are handed out as the kit's native pointers. The pass descriptor and the stencil texture
// are handed out as autoreleased objects: the device keeps the last one of each alive until the next
// call asks for a new one.
//
// Thread: the thread that executes device commands; no locks.

#include "Runtime/GfxDevice/PluginInterfaces.h"

struct RenderSurfaceBase;

inline constexpr PluginInterfaceGuid kMetalPluginInterfaceGuid{0x992C8EAEA95811E5ull, 0x9A62C4B5B9876117ull};
inline constexpr PluginInterfaceGuid kMetalPluginInterfaceV2Guid{0x29F8F3D03833465Eull,
                                                                 0x92138551C15D823Dull};

struct MetalPluginInterface
{
    void* (*MetalBundle)();
    void* (*MetalDevice)();
    void* (*CurrentCommandBuffer)();
    void* (*CurrentCommandEncoder)();
    void (*EndCurrentCommandEncoder)();
    void* (*CurrentRenderPassDescriptor)();
    RenderSurfaceBase* (*RenderBufferFromHandle)(void* handle);
    void* (*TextureFromRenderBuffer)(RenderSurfaceBase* buffer);
    void* (*ResolvedTextureFromRenderBuffer)(RenderSurfaceBase* buffer);
    void* (*StencilTextureFromRenderBuffer)(RenderSurfaceBase* buffer);
};

const MetalPluginInterface& GetMetalPluginInterface();
void MetalRegisterPluginInterface();
// Drops what the table handed out as autoreleased (the device is going away).
void MetalPluginInterfaceRelease();
// The surface behind a render-buffer handle: on this host a handle is the surface itself.
RenderSurfaceBase* GetRealRenderSurface(void* handle);
