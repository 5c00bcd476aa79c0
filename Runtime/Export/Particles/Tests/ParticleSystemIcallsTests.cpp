// The system's own calls on a live system: the play-state queries after play and pause, the seed and
// its automatic flag, the playback time taken unclamped, emission of no particles changing nothing,
// the hierarchy operations reaching child systems, and the renderer's mesh count.

#include <gtest/gtest.h>

#include <cstdint>

#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemModule.h"
#include "Runtime/Export/Particles/Tests/ParticleBindingsFixture.h"
#include "Runtime/Export/Particles/Tests/ParticleCallTexts.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/ParticleSystem/ParticleSystemParameters.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"
#include "ScriptingRuntime/Classes.h"

namespace
{
namespace ps = icall::ParticleSystem;
using particlebindings::Call;
using particlebindings::ParticleBindings;
using Query = bool(ScriptingObjectPtr);
using WithChildren = void(ScriptingObjectPtr, bool);

// The managed module's classes, so that systems get wrappers of the managed ParticleSystem.
[[maybe_unused]] const bool g_ParticleModuleAssembly =
    enginetests::AddTestAssembly(RazezAraruz::kParticleSystemModuleFileName);

// Each query is read together with its opposite, so a call that entered the new state without
// leaving the old one would fail too.
TEST_F(ParticleBindings, PauseMakesAPlayingSystemPaused)
{
    ParticleSystem* system = NewSystem("Paused");
    ScriptingObjectPtr self = Wrapper(system);
    // The bool is the children switch. With false the call concerns this system alone, as the
    // hierarchy test below shows.
    Call<WithChildren>(ps::Play)(self, false);
    EXPECT_TRUE(Call<Query>(ps::get_isPlaying)(self));
    EXPECT_FALSE(Call<Query>(ps::get_isPaused)(self));
    Call<WithChildren>(ps::Pause)(self, false);
    EXPECT_TRUE(Call<Query>(ps::get_isPaused)(self));
    EXPECT_FALSE(Call<Query>(ps::get_isPlaying)(self));
    using Stop = void(ScriptingObjectPtr, bool, int32_t);
    // The system is still paused here, so this covers the step from paused to stopped. Stop takes
    // the stop behaviour as a plain int32_t after the children switch.
    Call<Stop>(ps::Stop)(self, false, kParticleStopEmittingAndClear);
    EXPECT_TRUE(Call<Query>(ps::get_isStopped)(self));
}

// Writing a seed switches the automatic flag off as a side effect, while switching the flag on
// leaves the stored seed alone. The seed has to be written first, or the last read of 7 would
// prove nothing.
TEST_F(ParticleBindings, TheSeedAndItsAutomaticFlag)
{
    ParticleSystem* system = NewSystem("Seeded");
    ScriptingObjectPtr self = Wrapper(system);
    Call<void(ScriptingObjectPtr, uint32_t)>(ps::set_randomSeed)(self, 7u);
    EXPECT_FALSE(Call<Query>(ps::get_useAutoRandomSeed)(self));
    EXPECT_EQ(Call<uint32_t(ScriptingObjectPtr)>(ps::get_randomSeed)(self), 7u);
    Call<WithChildren>(ps::set_useAutoRandomSeed)(self, true);
    EXPECT_TRUE(Call<Query>(ps::get_useAutoRandomSeed)(self));
    // No play or simulation call comes between setting the flag and this read, so the check covers
    // the stored value only, not the seed a later start would use.
    EXPECT_EQ(Call<uint32_t(ScriptingObjectPtr)>(ps::get_randomSeed)(self), 7u) << "the seed is kept";
}

TEST_F(ParticleBindings, TheTimeIsStoredUnclamped)
{
    ParticleSystem* system = NewSystem("Timed");
    ScriptingObjectPtr self = Wrapper(system);
    // A lower clamp at 0 would change -1, so this value tells plain storing from clamping. The
    // comparisons can be exact because -1 has an exact float form and no simulation step runs in
    // between.
    Call<void(ScriptingObjectPtr, float)>(ps::set_time)(self, -1.0f);
    EXPECT_EQ(system->GetState().time, -1.0f);
    EXPECT_EQ(Call<float(ScriptingObjectPtr)>(ps::get_time)(self), -1.0f);
}

TEST_F(ParticleBindings, EmittingNoParticlesChangesNothing)
{
    ParticleSystem* system = NewSystem("Quiet");
    ScriptingObjectPtr self = Wrapper(system);
    // Starting stopped and empty means that a particle or a playing state seen below can only come
    // from Emit.
    system->Stop(kParticleStopEmittingAndClear);
    using Emit = void(ScriptingObjectPtr, int32_t);
    // 0 is the boundary and -4 lies beyond it: a negative count must neither be taken as a huge
    // unsigned number nor start the system.
    for (int32_t count : {0, -4})
    {
        Call<Emit>(ps::INTERNAL_CALL_Emit)(self, count);
        EXPECT_EQ(system->GetParticleCount(), 0u);
        EXPECT_FALSE(system->IsPlaying()) << count;
        EXPECT_FALSE(system->GetState().ParticleStateChangedByScript);
    }
    // A positive count does two things that the refused counts did not: it adds the particles and
    // it sets the stopped system playing.
    Call<Emit>(ps::INTERNAL_CALL_Emit)(self, 3);
    EXPECT_EQ(system->GetParticleCount(), 3u);
    EXPECT_TRUE(system->IsPlaying());
    EXPECT_FALSE(system->GetState().ParticleStateChangedByScript) << "the count-only emit leaves the flag";
}

TEST_F(ParticleBindings, HierarchyCallsReachChildSystemsOnlyWithChildren)
{
    ParticleSystem* root = NewSystem("Root");
    // The second argument is the root's transform. That parent link is what the calls with
    // children follow to find this system.
    ParticleSystem* child = NewSystem("Child", TransformOf(*root->GetGameObjectPtr()));
    // Both are stopped first, so a child found playing can only have been started by the Play call
    // just before the check.
    for (ParticleSystem* s : {root, child})
        s->Stop(kParticleStopEmittingAndClear);
    Call<WithChildren>(ps::Play)(Wrapper(root), false);
    EXPECT_TRUE(root->IsPlaying());
    EXPECT_FALSE(child->IsPlaying());
    // The root is already playing at this point, so the child has to be reached even though the
    // root needs no start.
    Call<WithChildren>(ps::Play)(Wrapper(root), true);
    EXPECT_TRUE(child->IsPlaying());

    // Restart and fixed time step reach the simulation as its flags: both systems end where a direct
    // simulation of a system with the same seed ends.
    ParticleSystem* reference = NewSystem("Reference");
    // The seed is set on all three before any of them simulates, since different seeds could give
    // results that cannot be compared. The reference has no parent link to the root, so the call
    // on the root does not reach it.
    for (ParticleSystem* s : {root, child, reference})
        s->SetRandomSeed(11);
    // The restart flag makes the earlier history irrelevant: root and child have already been
    // played, the reference has not.
    reference->Simulate(0.5f, ParticleSimulateFlags::kRestart | ParticleSimulateFlags::kFixedTimeStep);
    using Simulate = void(ScriptingObjectPtr, float, bool, bool, bool);
    // The three switches are all on: children, restart and fixed step. The direct simulation above
    // needs only the last two, given as flags, because it runs on a single system.
    Call<Simulate>(ps::Simulate)(Wrapper(root), 0.5f, true, true, true);
    for (ParticleSystem* s : {root, child})
    {
        EXPECT_TRUE(s->IsPaused()) << "a simulation leaves the system paused";
        // The times are compared exactly, without a tolerance, because equal steps from an equal
        // start must add up to the same float.
        EXPECT_EQ(s->GetState().time, reference->GetState().time);
        EXPECT_EQ(s->GetParticleCount(), reference->GetParticleCount());
    }
    // The child's count is the one checked, because the call names the root and gets to the child
    // only through the children switch.
    Call<WithChildren>(ps::Clear)(Wrapper(root), true);
    EXPECT_EQ(child->GetParticleCount(), 0u);
}

TEST_F(ParticleBindings, TheRendererCountsItsMeshes)
{
    ParticleSystem* system = NewSystem("Drawn");
    auto* renderer = static_cast<ParticleSystemRenderer*>(
        GameObjectQueryComponent(*system->GetGameObjectPtr(), ParticleSystemRenderer::GetClassRuntimeType()));
    // The cast above relies on the query returning this class or null, so the test stops here
    // before a null renderer is used.
    ASSERT_NE(renderer, nullptr);
    using Count = int32_t(ScriptingObjectPtr);
    EXPECT_EQ(Call<Count>(icall::ParticleSystemRenderer::Internal_GetMeshCount)(Wrapper(renderer)), 0);
    auto* mesh = static_cast<Mesh*>(NewObjectOfType(Mesh::GetClassRuntimeType()));
    // The test owns this mesh and hands it over by instance ID for destruction at tear-down. The
    // later mesh that the test destroys itself is not registered.
    DestroyAtTearDown(mesh->GetInstanceID());
    renderer->SetMesh(0, mesh);
    // The same mesh goes into slots 0 and 2 with slot 1 left empty. The expected 2 rules out
    // counting up to the highest used slot, which would give 3, and counting distinct meshes,
    // which would give 1.
    renderer->SetMesh(2, mesh);
    EXPECT_EQ(Call<Count>(icall::ParticleSystemRenderer::Internal_GetMeshCount)(Wrapper(renderer)), 2);
    // The renderer's wrapper is the managed renderer class, whose Internal_GetMeshCount is the same call.
    auto* managed = static_cast<RazezAraruz::ParticleSystemRenderer*>(Wrapper(renderer));
    EXPECT_EQ(scripting::ObjectGetClass(managed), RazezAraruz::ParticleSystemRenderer::ManagedClass());
    EXPECT_EQ(managed->Internal_GetMeshCount(), 2) << "slots 0 and 2: empty slots are skipped";
    // Assigning null empties the slot, so only slot 0 still counts.
    renderer->SetMesh(2, nullptr);
    EXPECT_EQ(managed->Internal_GetMeshCount(), 1);
    auto* gone = static_cast<Mesh*>(NewObjectOfType(Mesh::GetClassRuntimeType()));
    // All four slots are filled, with the mesh that is about to be destroyed in slot 3. The count
    // then drops from 4 to 3 although nobody clears that slot through SetMesh.
    for (int slot = 0; slot < 4; ++slot)
        renderer->SetMesh(slot, slot == 3 ? gone : mesh);
    EXPECT_EQ(managed->Internal_GetMeshCount(), 4);
    DestroyObjectImmediately(gone, true);
    EXPECT_EQ(managed->Internal_GetMeshCount(), 3) << "a destroyed mesh does not count";
    const ScriptingExceptionPtr raised = enginetests::CatchManaged(
        [] { Call<Count>(icall::ParticleSystemRenderer::Internal_GetMeshCount)(nullptr); });
    EXPECT_EQ(enginetests::ExceptionClassName(raised), "System.NullReferenceException");
    // Destroying the game object takes its renderer along, while the managed wrapper remains and
    // can still be called. From here on neither system nor renderer may be dereferenced.
    DestroyObjectImmediately(system->GetGameObjectPtr(), true);
    const ScriptingExceptionPtr destroyed = enginetests::CatchManaged([managed] { managed->Internal_GetMeshCount(); });
    EXPECT_EQ(enginetests::ExceptionClassName(destroyed), "System.NullReferenceException")
        << "a destroyed renderer";
}
// The managed members reach the bindings: the wrapper's emit calls add their particles, the ones
// passing particle values mark the system as changed by a script.
TEST_F(ParticleBindings, TheManagedEmitCallsReachTheSystem)
{
    ParticleSystem* system = NewSystem("Managed");
    system->Stop(kParticleStopEmittingAndClear);
    auto* managed = static_cast<RazezAraruz::ParticleSystem*>(Wrapper(system));
    ASSERT_EQ(scripting::ObjectGetClass(managed), RazezAraruz::ParticleSystem::ManagedClass());
    managed->Emit(4);
    EXPECT_EQ(system->GetParticleCount(), 4u);
    EXPECT_FALSE(system->GetState().ParticleStateChangedByScript);

    RazezAraruz::ParticleSystemEmitParams parameters{};
    parameters.particle.startLifetime = 3.0f;
    parameters.particle.remainingLifetime = 3.0f;
    // The record is filled field by field, so the flag saying that a start lifetime was given has
    // to be set by hand next to the value.
    parameters.m_StartLifetimeSet = true;
    managed->Emit(parameters, 2);
    EXPECT_EQ(system->GetParticleCount(), 6u);
    EXPECT_TRUE(system->GetState().ParticleStateChangedByScript);

    // The flag stays up once raised. Without this reset the check after the next emit would pass
    // on the value left by the previous one.
    system->GetState().ParticleStateChangedByScript = false;
    RazezAraruz::ParticleSystemParticle particle{};
    particle.startLifetime = 2.0f;
    // 1.5 of 2 seconds remain, so the particle enters the system already partly aged.
    particle.remainingLifetime = 1.5f;
    managed->Emit(particle);
    EXPECT_EQ(system->GetParticleCount(), 7u);
    EXPECT_TRUE(system->GetState().ParticleStateChangedByScript);
}

// The deprecated five-argument Emit's record as the native system keeps it: the position and
// velocity, a uniform start size, the colour, seed 5, zero rotation and spin; a lifetime that is not
// above zero emits nothing.
TEST_F(ParticleBindings, TheFiveArgumentEmitLeavesItsRecordInTheSystem)
{
    ParticleSystem* system = NewSystem("Legacy");
    // Clearing first puts the emitted particle at index 0, the index that the checks below read.
    system->Stop(kParticleStopEmittingAndClear);
    auto* managed = static_cast<RazezAraruz::ParticleSystem*>(Wrapper(system));
    // The arguments are position, velocity, size, lifetime and colour. The components differ from
    // one another, so exchanged axes or exchanged vectors would show.
    managed->Emit(RazezAraruz::Vector3{1.0f, 2.0f, 3.0f}, RazezAraruz::Vector3{-4.0f, 0.5f, 6.0f}, 0.25f,
                  2.0f, RazezAraruz::Color32{10, 20, 30, 40});
    const ParticleStorage& stored = system->GetParticles();
    ASSERT_EQ(stored.GetParticleCount(), 1u);
    const float position[3] = {1.0f, 2.0f, 3.0f};
    const float velocity[3] = {-4.0f, 0.5f, 6.0f};
    for (int axis = 0; axis < 3; ++axis)
    {
        SCOPED_TRACE(axis);
        EXPECT_EQ(stored.position[axis][0], position[axis]);
        EXPECT_EQ(stored.velocity[axis][0], velocity[axis]);
        // The per-axis size, rotation and spin lanes exist only where the system uses them; an
        // absent lane is the uniform size or zero.
        if (axis == 0 || !stored.startSize[axis].empty())
        {
            // Lane 0 is read without an emptiness check because it holds the uniform size. The
            // other two are read only when the system keeps sizes per axis.
            EXPECT_EQ(stored.startSize[axis][0], 0.25f);
        }
        if (!stored.rotation[axis].empty())
        {
            EXPECT_EQ(stored.rotation[axis][0], 0.0f);
        }
        if (!stored.rotationalSpeed[axis].empty())
        {
            EXPECT_EQ(stored.rotationalSpeed[axis][0], 0.0f);
        }
    }
    EXPECT_EQ(stored.randomSeed[0], 5u);
    EXPECT_EQ(stored.color[0].r, 10);
    EXPECT_EQ(stored.color[0].a, 40);
    // The storage keeps the reciprocal of the start lifetime: a lifetime of 2 is stored as 1 / 2 =
    // 0.5. A lifetime of 0 would have no finite reciprocal.
    EXPECT_FLOAT_EQ(stored.invStartLifetime[0], 0.5f);

    for (float lifetime : {0.0f, -1.0f})
    {
        SCOPED_TRACE(lifetime);
        managed->Emit(RazezAraruz::Vector3{}, RazezAraruz::Vector3{}, 1.0f, lifetime, RazezAraruz::Color32{});
        // The one particle is the one from the first emit, so a refused lifetime neither adds a
        // particle nor removes an existing one.
        EXPECT_EQ(system->GetParticleCount(), 1u);
    }
}
} // namespace
