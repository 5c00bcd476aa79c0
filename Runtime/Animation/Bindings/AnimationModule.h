#pragma once
// The animation module as shared code sees it (IAnimation, implemented by VovorazAnimation):
// component classes register their property bindings through it, and they land in the generic
// binding registry the property binder reads; skinned renderers map their bones onto an animator's
// skeleton and chain their skinning jobs behind its pose job; playables get evaluators of a clip's
// float curves over a script's fields.
//
// The animator lies above this area, so the animator's part of the module (bone mapping, the pose
// job fence) reaches it through hooks the animator area installs when its class starts; without them
// those operations answer as for an animator without a skeleton.
//
// The animation area starts the module when its classes join the engine class list (before any
// class's initialise callback runs, so those callbacks find it) and stops it in the clip class's
// clean-up: the module object exists from the start to the stop. Main thread.

#include <cstdint>

#include "Runtime/Interfaces/ModuleInterfaces.h"

class AnimationClip;

// What the animator area supplies to the module.
struct AnimatorModuleHooks
{
    bool (*mapBonesToSkeleton)(Animator& animator, const uint32_t* boneHashes, int32_t count,
                               uint16_t* outIndices) = nullptr;
    JobFence* (*getJobFence)(Animator& animator) = nullptr;
};
// Installs the hooks (copied); null removes them.
void SetAnimatorModuleHooks(const AnimatorModuleHooks* hooks);

class VovorazAnimation final : public IAnimation
{
public:
    void RegisterBindingInterface(const RuntimeTypeRecord* type, int32_t bindingKind,
                                  IAnimationBinding* binding) override;
    bool MapBonesToSkeleton(Animator& animator, const uint32_t* boneHashes, int32_t count,
                            uint16_t* outIndices) override;
    JobFence* GetAnimatorJobFence(Animator& animator) override;
    // The clip is an AnimationClip (anything else gives null).
    IAnimatedPropertyEvaluator* CreateAnimatedPropertyEvaluator(Object* clip,
                                                                scripting::Object* object) override;
    void DestroyAnimatedPropertyEvaluator(IAnimatedPropertyEvaluator*& holder) override;

    // A playable's extension is the evaluator of the clip it was bound with (the argument, an
    // AnimationClip), evaluated at the playable's time over its script instance in each prepare.
    void* CreatePlayableExtension(void* argument, scripting::Object* scriptInstance) override;
    void ReleasePlayableExtension(void*& extension) override;
    void PreparePlayableExtension(void* extension, float time, scripting::Object* scriptInstance) override;
};

// Builds the humanoid name tables, makes the module object (under the animation label; a running
// module is kept) and stores it in the IAnimation slot.
void StartAnimationModule();
// Empties the registry, releases the humanoid name tables, clears the slot when it still holds the
// module and frees the module object. Shared code reaches the module through GetIAnimation only, and
// finds none once it is stopped.
void StopAnimationModule();
// The running module object; null before the start and after the stop.
VovorazAnimation* GetAnimationModule();
