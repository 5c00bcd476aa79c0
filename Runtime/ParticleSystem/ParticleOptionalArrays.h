#pragma once
// Which optional particle arrays a system needs, from its modules and from what the parts outside
// the module set ask for. Run before every update and before either kind of script emission.
// Arrays are only switched on here, except that the trail flag follows the trail module (its
// history stays allocated) and the two 3D flags are switched off again when nothing asks for them.
//
// Threads: main thread, while no update job of the system is pending.

struct ParticleModuleSet;
struct ParticleStorage;

// What the renderer and script emission ask of a system's particles.
struct ParticleArrayRequests
{
    // The renderer draws meshes (each particle keeps an axis of rotation).
    bool meshRenderMode = false;
    // The renderer's vertex streams carry the noise sum or the noise impulse.
    bool noiseSumStream = false;
    bool noiseImpulseStream = false;
    // Script emission gave particles three rotation or three size components (switching them on
    // itself): the rule keeps them.
    bool forced3DRotation = false;
    bool forced3DSize = false;
};

void ParticleSystemUpdateOptionalArrays(ParticleStorage& storage, const ParticleModuleSet& modules,
                                        const ParticleArrayRequests& requests);
