/*
 * Ties the particle system to the engine's module start-up and clean-up, and supplies the space
 * and range helpers of the particle modules. A static initialiser queues a registration; when it
 * runs, it hands over the callbacks that create and destroy the single module object. That object
 * forwards the engine's sync request to the manager's function of the same name. The helpers below
 * it keep no state and write only through their reference arguments.
 */
#include "Runtime/ParticleSystem/ParticlesModule.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Misc/ModuleCallbacks.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemManager.h"

namespace
{
constexpr size_t kParticlesModuleAlignment = 16;

// Main thread: written by the start-up and the clean-up only.
ParticlesModule* gParticlesModule = nullptr;

void ParticlesModuleStartup(void*)
{
    ParticlesModuleCreate();
}

void ParticlesModulePerModule(void*) {}

void ParticlesModuleShutdown(void*)
{
    ParticlesModuleDestroy();
}

// The module list holds the address of this tag: the module object itself is made at start-up.
int gParticlesModuleTag = 0;

void RegisterParticlesModule(ModuleCallbacks&)
{
    RegisterModule(&gParticlesModuleTag, &ParticlesModuleStartup, &ParticlesModulePerModule,
                   &ParticlesModuleShutdown);
}

ModuleRegistration gParticlesModuleRegistration;
// Exists only to run the lambda during static initialisation. It must stay below
// gParticlesModuleRegistration: objects of one unit are initialised in order of definition, so the
// registration is constructed before its address is handed over.
[[maybe_unused]] const bool gParticlesModuleRegistered = []
{
    AddModuleRegistration(&gParticlesModuleRegistration, &RegisterParticlesModule);
    return true;
}();

void CopyRotationScale(Matrix3x3f& out, const Matrix4x4f& source)
{
    Matrix3x3fFromMatrix4x4f(out, source);
}

// For an affine source the forced bottom row changes nothing; otherwise it drops the projective
// part.
void CopyAffine(Matrix4x4f& out, const Matrix4x4f& source)
{
    out = source;
    out.Get(3, 0) = 0.0f;
    out.Get(3, 1) = 0.0f;
    out.Get(3, 2) = 0.0f;
    out.Get(3, 3) = 1.0f;
}

void SetIdentity(Matrix4x4f& m)
{
    // Indices 0, 5, 10 and 15 are the diagonal in row-major and column-major storage alike.
    for (int i = 0; i < 16; ++i)
        m.m_Data[i] = (i % 5) == 0 ? 1.0f : 0.0f;
}
} // namespace

// The leading :: picks the global function; without it the method would call itself forever.
void ParticlesModule::SyncAllSystems()
{
    ::SyncAllSystems();
}

ParticlesModule* GetParticlesModule()
{
    return gParticlesModule;
}

void ParticlesModuleCreate()
{
    if (gParticlesModule != nullptr)
        return;
    void* memory = MALLOC_ALIGNED(kMemParticles, sizeof(ParticlesModule), kParticlesModuleAlignment);
    // A failed allocation leaves both the pointer and the slot untouched, so a later call can try
    // again.
    if (memory == nullptr)
        return;
    gParticlesModule = new (memory) ParticlesModule();
    SetIParticleSystem(gParticlesModule);
}

void ParticlesModuleDestroy()
{
    if (gParticlesModule == nullptr)
        return;
    // The slot is cleared only while it still holds this module, so a replacement installed by
    // someone else survives. This comes before the delete so that the slot never points at freed
    // memory.
    if (GetIParticleSystem() == gParticlesModule)
        SetIParticleSystem(nullptr);
    DeleteWithLabel(gParticlesModule, kMemParticles);
    gParticlesModule = nullptr;
}

bool ModuleSpaceMatrices(Matrix3x3f& toSimulation, Matrix3x3f& toModule, bool systemInWorld,
                         bool moduleInWorld, const Matrix4x4f& localToWorld, const Matrix4x4f& worldToLocal)
{
    // Both outputs are written even when false is returned, so a caller may ignore the result or
    // use it to skip the multiplication.
    if (systemInWorld == moduleInWorld)
    {
        Matrix3x3fSetIdentity(toSimulation);
        Matrix3x3fSetIdentity(toModule);
        return false;
    }
    CopyRotationScale(toSimulation, systemInWorld ? localToWorld : worldToLocal);
    CopyRotationScale(toModule, systemInWorld ? worldToLocal : localToWorld);
    return true;
}

bool ModuleSpaceMatricesWithTranslation(Matrix4x4f& toSimulation, Matrix4x4f& toModule, bool systemInWorld,
                                        bool moduleInWorld, const Matrix4x4f& localToWorld,
                                        const Matrix4x4f& worldToLocal)
{
    if (systemInWorld == moduleInWorld)
    {
        SetIdentity(toSimulation);
        SetIdentity(toModule);
        return false;
    }
    CopyAffine(toSimulation, systemInWorld ? localToWorld : worldToLocal);
    CopyAffine(toModule, systemInWorld ? worldToLocal : localToWorld);
    return true;
}

Matrix3x3f ModuleSpaceScaledRotation(bool systemInWorld, bool moduleInWorld, const Matrix4x4f& localToWorld,
                                     const Matrix4x4f& worldToLocal, const Vector3f& shapeScale)
{
    Matrix3x3f out;
    Matrix3x3fSetIdentity(out);
    if (systemInWorld != moduleInWorld)
    {
        if (systemInWorld)
            CopyRotationScale(out, localToWorld);
        else
        {
            CopyRotationScale(out, worldToLocal);
            Matrix3x3fScale(out, shapeScale);
        }
    }
    else if (systemInWorld)
    {
        // The off-diagonal zeros come from the identity set above.
        out.Get(0, 0) = shapeScale.x;
        out.Get(1, 1) = shapeScale.y;
        out.Get(2, 2) = shapeScale.z;
    }
    return out;
}

// Turning only low and high would not do: a quarter turn about z, (x, y) to (-y, x), carries the
// box (0, 0, 0)..(1, 2, 0) to (-2, 0, 0)..(0, 1, 0), whose extremes come from different corners.
void TransformDirectionBox(const Matrix4x4f& matrix, Vector3f& low, Vector3f& high)
{
    Vector3f outLow(INFINITY, INFINITY, INFINITY), outHigh(-INFINITY, -INFINITY, -INFINITY);
    for (int corner = 0; corner < 8; ++corner)
    {
        // Bits 0, 1 and 2 of corner choose high over low for x, y and z; corner 5 is high x, low
        // y, high z.
        const Vector3f c((corner & 1) ? high.x : low.x, (corner & 2) ? high.y : low.y,
                         (corner & 4) ? high.z : low.z);
        const Vector3f p = matrix.MultiplyVector3(c);
        outLow = Vector3f(std::min(outLow.x, p.x), std::min(outLow.y, p.y), std::min(outLow.z, p.z));
        outHigh = Vector3f(std::max(outHigh.x, p.x), std::max(outHigh.y, p.y), std::max(outHigh.z, p.z));
    }
    // Written only after the loop, because every corner reads the original low and high.
    low = outLow;
    high = outHigh;
}

void RangeToScaleOffset(float& scale, float& offset, const Vector2f& range)
{
    // A range of 2 to 6 gives scale 0.25 and offset -0.5, so speed 4 maps to 0.5. A reversed range
    // keeps its negative span: 6 to 2 gives -0.25 and 1.5, so speed 6 maps to 0 and speed 2 to 1.
    const float span = range.y - range.x;
    scale = std::fabs(span) > 1e-9f ? 1.0f / span : range.x;
    offset = -(range.x * scale);
}
