/*
 * Publishes optional modules to the rest of the engine through independent atomic pointers, one
 * per interface. A module's setter stores its object or null, and callers on other threads load
 * the pointer through the matching getter where there is one. The animation slot also counts
 * installs, so that a holder can tell a new module from an earlier one at the same address. The
 * box overlap query at the end uses none of this state.
 */
#include "Runtime/Interfaces/ModuleInterfaces.h"

#include <atomic>
#include <cmath>

#include "Runtime/Interfaces/AnimationSlotInstalls.h"

namespace
{
// One pointer-sized slot, null at process start. Release on store and acquire on load so that a
// reader on another thread sees the module's object fully built.
template <class Interface>
class ModuleSlot
{
public:
    // The acquire covers what was written before the matching Set; later changes inside the module
    // need their own synchronisation.
    Interface* Get() const { return m_Pointer.load(std::memory_order_acquire); }
    // The previous pointer is neither returned nor destroyed, so the owner must keep its own.
    void Set(Interface* pointer) { m_Pointer.store(pointer, std::memory_order_release); }

private:
    std::atomic<Interface*> m_Pointer{nullptr};
};

ModuleSlot<IAnimation> gAnimation;
// Unsigned and free to wrap around, so compare two counts for equality, not for order.
std::atomic<uint32_t> gAnimationInstalls{0};
ModuleSlot<IAnimationStateNetworkProvider> gAnimationStateNetworkProvider;
ModuleSlot<IAssetBundle> gAssetBundle;
ModuleSlot<IAudio> gAudio;
ModuleSlot<IEnlighten> gEnlighten;
ModuleSlot<IGIOutputListener> gGIOutputListener;
ModuleSlot<IIMGUI> gIMGUI;
ModuleSlot<IInput> gInput;
ModuleSlot<IParticleSystem> gParticleSystem;
ModuleSlot<IPhysics> gPhysics;
ModuleSlot<IPhysics2D> gPhysics2D;
ModuleSlot<IRaycast> gRaycast;
ModuleSlot<TextRendering::ITextRendering> gTextRendering;
ModuleSlot<IUISystem> gUISystem;
ModuleSlot<IVehicles> gVehicles;
ModuleSlot<IVideo> gVideo;
ModuleSlot<IVRDevice> gVRDevice;
ModuleSlot<INetworking> gNetworking;

bool OverlapsOnAxis(float centerA, float extentA, float centerB, float extentB)
{
    // Centres 0 and 3 with half sizes 1 and 2 give 3 <= 3, an overlap. A NaN in any operand makes
    // the comparison false.
    return std::fabs(centerA - centerB) <= extentA + extentB;
}
} // namespace

IAnimation* GetIAnimation()
{
    return gAnimation.Get();
}
void SetIAnimation(IAnimation* module)
{
    // The old pointer must be compared before the store replaces it. Setting A, null, then A
    // counts two installs, since the slot is null each time A arrives; setting A again while it is
    // held counts none. Comparing and storing are separate steps, so calls to this setter must not
    // overlap.
    if (module != nullptr && module != gAnimation.Get())
        gAnimationInstalls.fetch_add(1, std::memory_order_relaxed);
    // Storing after the increment lets the release carry the new count: a thread that loads this
    // pointer also sees its install counted.
    gAnimation.Set(module);
}
uint32_t GetIAnimationInstallCount()
{
    // Relaxed is enough when the caller loads the module pointer first, because that acquire load
    // makes the install's count visible.
    return gAnimationInstalls.load(std::memory_order_relaxed);
}
IAnimationStateNetworkProvider* GetIAnimationStateNetworkProvider()
{
    return gAnimationStateNetworkProvider.Get();
}
void SetIAnimationStateNetworkProvider(IAnimationStateNetworkProvider* module)
{
    gAnimationStateNetworkProvider.Set(module);
}
IAssetBundle* GetIAssetBundle()
{
    return gAssetBundle.Get();
}
void SetIAssetBundle(IAssetBundle* module)
{
    gAssetBundle.Set(module);
}
IAudio* GetAudioModule()
{
    return gAudio.Get();
}
void SetAudioModule(IAudio* module)
{
    gAudio.Set(module);
}
IEnlighten* GetIEnlighten()
{
    return gEnlighten.Get();
}
void SetIEnlighten(IEnlighten* module)
{
    gEnlighten.Set(module);
}
IGIOutputListener* GetGIOutputListener()
{
    return gGIOutputListener.Get();
}
void SetGIOutputListener(IGIOutputListener* listener)
{
    gGIOutputListener.Set(listener);
}
IIMGUI* GetIMGUIModule()
{
    return gIMGUI.Get();
}
void SetIMGUIModule(IIMGUI* module)
{
    gIMGUI.Set(module);
}
IInput* GetIInput()
{
    return gInput.Get();
}
void SetIInput(IInput* module)
{
    gInput.Set(module);
}
IParticleSystem* GetIParticleSystem()
{
    return gParticleSystem.Get();
}
void SetIParticleSystem(IParticleSystem* module)
{
    gParticleSystem.Set(module);
}
IPhysics* GetIPhysics()
{
    return gPhysics.Get();
}
void SetIPhysics(IPhysics* module)
{
    gPhysics.Set(module);
}
IPhysics2D* GetPhysicsManager2D()
{
    return gPhysics2D.Get();
}
void SetPhysicsManager2D(IPhysics2D* module)
{
    gPhysics2D.Set(module);
}
IRaycast* GetIRaycast()
{
    return gRaycast.Get();
}
void SetIRaycast(IRaycast* module)
{
    gRaycast.Set(module);
}
TextRendering::ITextRendering* GetTextRenderingModule()
{
    return gTextRendering.Get();
}
void SetTextRenderingModule(TextRendering::ITextRendering* module)
{
    gTextRendering.Set(module);
}
void SetIUISystem(IUISystem* module)
{
    gUISystem.Set(module);
}
IVehicles* GetVehiclesModule()
{
    return gVehicles.Get();
}
void SetVehiclesModule(IVehicles* module)
{
    gVehicles.Set(module);
}
IVideo* GetIVideo()
{
    return gVideo.Get();
}
void SetIVideo(IVideo* module)
{
    gVideo.Set(module);
}
IVRDevice* GetVRDevice()
{
    return gVRDevice.Get();
}
void SetVRDevice(IVRDevice* device)
{
    gVRDevice.Set(device);
}
void SetNetworkingInterface(INetworking* module)
{
    gNetworking.Set(module);
}

IPauseInterface* GetPauseInterface()
{
    return nullptr;
}
IPlatformPrefsInterface* GetPlatformPrefsInterface()
{
    return nullptr;
}
ISkinnedPhysicsInterface* GetSkinnedPhysicsInterface()
{
    return nullptr;
}
IPlayerLoopHookInterface* GetPlayerLoopHookInterface()
{
    return nullptr;
}
IRenderingSceneInterface* GetRenderingSceneInterface()
{
    return nullptr;
}
ICullingSceneInterface* GetCullingSceneInterface()
{
    return nullptr;
}

bool AabbOverlapsAnyOfFour(const AabbLanes4& centers, const AabbLanes4& extents,
                           const AabbCenterExtent* boxes, size_t count)
{
    if (boxes == nullptr)
        return false;
    for (size_t i = 0; i < count; ++i)
    {
        const AabbCenterExtent& box = boxes[i];
        // A lane is one whole box: x, y and z are all read at the same index.
        for (int lane = 0; lane < 4; ++lane)
        {
            // All three axes must overlap in the same lane. With half sizes of 1 throughout, a box
            // at (0, 0, 0) and a lane at (1.5, 0, 5) pass x (1.5 <= 2) and y, but fail z (5 > 2),
            // so the search moves to the next lane.
            if (OverlapsOnAxis(box.center[0], box.extent[0], centers.x[lane], extents.x[lane]) &&
                OverlapsOnAxis(box.center[1], box.extent[1], centers.y[lane], extents.y[lane]) &&
                OverlapsOnAxis(box.center[2], box.extent[2], centers.z[lane], extents.z[lane]))
                return true;
        }
    }
    return false;
}
