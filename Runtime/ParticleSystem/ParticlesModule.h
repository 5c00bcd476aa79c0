#pragma once
// The engine particles module and the space and range helpers the particle modules share.
//
// ParticlesModule is how the rest of the engine reaches the particle system without depending on
// it: it fills the IParticleSystem slot (Runtime/Interfaces/ModuleInterfaces.h), whose one
// operation completes every pending particle update job; the camera's pre-render scene update
// calls it before it reads renderers. The unit registers the module with the engine's module
// callbacks from its static initialiser: the engine's start-up creates the one ParticlesModule (under
// the particle label) and stores it in the slot, its clean-up clears the slot and frees it.
//
// The helpers are pure functions of their arguments; particle jobs call them on any thread.
// SyncAllSystems runs on the main thread only.

#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"

class ParticlesModule final : public IParticleSystem
{
public:
    // Completes the pending update job of every system in the manager's update list; nothing when
    // the list is empty or there is no manager.
    void SyncAllSystems() override;
};

// The module made by the engine's start-up (null before it and after the clean-up).
ParticlesModule* GetParticlesModule();
// What the start-up and the clean-up callbacks run: the module made (once) and put in the slot,
// and taken out of the slot and freed. Exposed for tests that start the module themselves.
void ParticlesModuleCreate();
void ParticlesModuleDestroy();

// The matrices that carry a module's vectors into the particles' space (toSimulation) and back
// (toModule), for a module whose vectors may be in world space while the particles are local, or the
// reverse. Equal spaces: both identity and false. Otherwise true: a local system with a world module
// gets worldToLocal and localToWorld, a world system with a local module localToWorld and
// worldToLocal. Only the upper-left 3x3 (rotation and scale) is taken.
bool ModuleSpaceMatrices(Matrix3x3f& toSimulation, Matrix3x3f& toModule, bool systemInWorld,
                         bool moduleInWorld, const Matrix4x4f& localToWorld, const Matrix4x4f& worldToLocal);
// The same choice for positions: the 3x3 and the translation column (the bottom row stays 0, 0, 0, 1);
// identity with zero translation when the spaces agree.
bool ModuleSpaceMatricesWithTranslation(Matrix4x4f& toSimulation, Matrix4x4f& toModule, bool systemInWorld,
                                        bool moduleInWorld, const Matrix4x4f& localToWorld,
                                        const Matrix4x4f& worldToLocal);
// The rotation a module applies to its scaled vectors: spaces differ and the system is in world
// space, the 3x3 of localToWorld; spaces differ and the system is local, the 3x3 of worldToLocal with
// its columns multiplied by shapeScale x, y, z; both in world space, diag(shapeScale); both local,
// the identity.
Matrix3x3f ModuleSpaceScaledRotation(bool systemInWorld, bool moduleInWorld, const Matrix4x4f& localToWorld,
                                     const Matrix4x4f& worldToLocal, const Vector3f& shapeScale);
// The box of the directions in [low, high] carried through matrix without its translation: the
// bounding box of the eight turned corners.
void TransformDirectionBox(const Matrix4x4f& matrix, Vector3f& low, Vector3f& high);
// The scale and offset that map a speed range onto the 0..1 input of the by-speed curves:
// scale = 1 / (max - min) when |max - min| > 1e-9, else min; offset = -(min * scale).
void RangeToScaleOffset(float& scale, float& offset, const Vector2f& range);
