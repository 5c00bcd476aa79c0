/*
 * Checks which optional per-particle arrays a ParticleStorage switches on for given module
 * settings and array requests. Each table case starts from a fresh ParticleModuleSet and storage,
 * applies its setup, runs ParticleSystemUpdateOptionalArrays and compares the twelve uses... flags
 * with the expected set. The other two tests look at the contents of newly made arrays and at
 * repeated updates of one storage, where some flags stay on and others fall back. StorageWith
 * hands out a raw pointer, so each test releases what it takes.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/ParticleSystem/ParticleModuleSet.h"
#include "Runtime/ParticleSystem/ParticleOptionalArrays.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"

namespace
{
// Every flag off unless a case names it.
struct Flags
{
    // The order of these members is part of the contract: FlagsOf fills them by position, and
    // since all are bool a swapped pair would still compile. The designated initialisers in the
    // case table must also name them in this order.
    bool axis = false, rotationalSpeed = false, size = false, rotation3D = false, size3D = false,
         initialVelocity = false, noiseSum = false, noiseImpulse = false, speedMultiplier = false,
         lightBits = false, trails = false, ribbonGroup = false;
};

Flags FlagsOf(const ParticleStorage& s)
{
    // Positional initialisation, so this list has to follow the declaration order of Flags
    // exactly. A new flag goes at the same place in both.
    return Flags{s.usesAxisOfRotation,  s.usesRotationalSpeed, s.usesSize,     s.uses3DRotation,
                 s.uses3DSize,          s.usesInitialVelocity, s.usesNoiseSum, s.usesNoiseImpulse,
                 s.usesSpeedMultiplier, s.usesLightBits,       s.usesTrails,   s.usesRibbonGroup};
}

// Compares all twelve flags, including those the case leaves off, so an array that was switched on
// without need fails just like a missing one. EXPECT rather than ASSERT lets one run report every
// wrong flag.
void ExpectFlags(const ParticleStorage& s, const Flags& e)
{
    const Flags f = FlagsOf(s);
    EXPECT_EQ(f.axis, e.axis);
    EXPECT_EQ(f.rotationalSpeed, e.rotationalSpeed);
    EXPECT_EQ(f.size, e.size);
    EXPECT_EQ(f.rotation3D, e.rotation3D);
    EXPECT_EQ(f.size3D, e.size3D);
    EXPECT_EQ(f.initialVelocity, e.initialVelocity);
    EXPECT_EQ(f.noiseSum, e.noiseSum);
    EXPECT_EQ(f.noiseImpulse, e.noiseImpulse);
    EXPECT_EQ(f.speedMultiplier, e.speedMultiplier);
    EXPECT_EQ(f.lightBits, e.lightBits);
    EXPECT_EQ(f.trails, e.trails);
    EXPECT_EQ(f.ribbonGroup, e.ribbonGroup);
    // Independent of the expected flags: the storage's own summary must agree with the flags it
    // summarises, whichever way they were changed.
    EXPECT_EQ(s.HasOptionalData(), s.AnyOptionalFlag());
}

// A storage holding `count` particles.
ParticleStorage* StorageWith(size_t count)
{
    ParticleStorage* s = ParticleStorageCreate(kMemParticles);
    // Passed to the reserve call and read again afterwards: the commit takes granted, not count,
    // so both steps work with the same number of particles.
    int32_t granted = int32_t(count);
    const size_t start = ReserveNewParticles(*s, 1000, granted);
    CommitNewParticles(*s, start, 0, size_t(granted));
    return s;
}

using ModuleSetup = std::function<void(ParticleModuleSet&, ParticleArrayRequests&)>;
} // namespace

TEST(ParticleOptionalArrays, EachSettingAsksForItsArrays)
{
    // Empty braces pick up the default member initialisers, so this is the "nothing switched on"
    // expectation.
    constexpr Flags kNone{};
    const struct
    {
        const char* name;
        // Each setup receives both inputs of the update, because some arrays follow from module
        // settings and others from requests such as meshRenderMode or the noise streams.
        ModuleSetup setup;
        Flags expected;
    } cases[] = {
        {"defaults", [](ParticleModuleSet&, ParticleArrayRequests&) {}, kNone},
        {"mesh particles", [](ParticleModuleSet&, ParticleArrayRequests& r) { r.meshRenderMode = true; },
         Flags{.axis = true}},
        {"shape aligned to direction",
         [](ParticleModuleSet& m, ParticleArrayRequests&) { m.shape.alignToDirection = true; },
         Flags{.rotation3D = true}},
        {"aligned shape switched off",
         [](ParticleModuleSet& m, ParticleArrayRequests&)
         {
             // The flag that asks for 3D rotation in the previous case is still set here;
             // switching the module off must be enough to cancel it.
             m.shape.alignToDirection = true;
             m.shape.enabled = false;
         },
         kNone},
        {"rotation", [](ParticleModuleSet& m, ParticleArrayRequests&) { m.rotation.enabled = true; },
         Flags{.rotationalSpeed = true}},
        {"rotation on separate axes",
         [](ParticleModuleSet& m, ParticleArrayRequests&)
         { m.rotation.enabled = m.rotation.separateAxes = true; },
         Flags{.rotationalSpeed = true, .rotation3D = true}},
        {"rotation by speed on separate axes",
         [](ParticleModuleSet& m, ParticleArrayRequests&)
         { m.rotationBySpeed.enabled = m.rotationBySpeed.separateAxes = true; },
         Flags{.rotationalSpeed = true, .rotation3D = true}},
        {"separate axes of a switched-off rotation",
         [](ParticleModuleSet& m, ParticleArrayRequests&) { m.rotation.separateAxes = true; }, kNone},
        {"size", [](ParticleModuleSet& m, ParticleArrayRequests&) { m.size.enabled = true; },
         Flags{.size = true}},
        {"size by speed on separate axes",
         [](ParticleModuleSet& m, ParticleArrayRequests&)
         { m.sizeBySpeed.enabled = m.sizeBySpeed.separateAxes = true; },
         Flags{.size = true, .size3D = true}},
        {"main module's 3D start rotation",
         [](ParticleModuleSet& m, ParticleArrayRequests&) { m.initial.rotation3D = true; },
         Flags{.rotation3D = true}},
        {"main module's 3D start size",
         [](ParticleModuleSet& m, ParticleArrayRequests&) { m.initial.size3D = true; },
         Flags{.size3D = true}},
        {"main module's 3D start size with a size module",
         [](ParticleModuleSet& m, ParticleArrayRequests&) { m.initial.size3D = m.size.enabled = true; },
         Flags{.size = true, .size3D = true}},
        {"size on separate axes",
         [](ParticleModuleSet& m, ParticleArrayRequests&) { m.size.enabled = m.size.separateAxes = true; },
         Flags{.size = true, .size3D = true}},
        {"initial inherited velocity over a curve",
         [](ParticleModuleSet& m, ParticleArrayRequests&)
         {
             // The mode is left at its default here, and the expected array shows that this
             // default counts as initial velocity. The case for the current velocity sets m_Mode
             // explicitly.
             m.inheritVelocity.enabled = true;
             MinMaxCurveInit(m.inheritVelocity.m_Curve, kCurveModeCurve, 2.0f);
         },
         Flags{.initialVelocity = true}},
        {"initial inherited velocity between two curves",
         [](ParticleModuleSet& m, ParticleArrayRequests&)
         {
             m.inheritVelocity.enabled = true;
             MinMaxCurveInit(m.inheritVelocity.m_Curve, kCurveModeRandomCurves, 2.0f);
         },
         Flags{.initialVelocity = true}},
        {"constant inherited velocity",
         [](ParticleModuleSet& m, ParticleArrayRequests&)
         {
             // Two constants vary between particles but not over a lifetime, and the expected
             // result treats them like one constant: no stored initial velocity.
             m.inheritVelocity.enabled = true;
             MinMaxCurveInit(m.inheritVelocity.m_Curve, kCurveModeRandomConstants, 2.0f);
         },
         kNone},
        {"current inherited velocity over a curve",
         [](ParticleModuleSet& m, ParticleArrayRequests&)
         {
             m.inheritVelocity.enabled = true;
             m.inheritVelocity.m_Mode = kInheritVelocityCurrent;
             MinMaxCurveInit(m.inheritVelocity.m_Curve, kCurveModeCurve, 2.0f);
         },
         kNone},
        {"noise streams",
         [](ParticleModuleSet& m, ParticleArrayRequests& r)
         {
             // A requested stream counts while the noise module is enabled; a later case makes the
             // same two requests without the module and expects nothing.
             m.noise.enabled = true;
             r.noiseSumStream = r.noiseImpulseStream = true;
         },
         Flags{.noiseSum = true, .noiseImpulse = true}},
        {"noise size amount",
         [](ParticleModuleSet& m, ParticleArrayRequests&)
         {
             // No stream is requested, yet the non-zero size amount alone must bring in both the
             // size array and the noise impulse.
             m.noise.enabled = true;
             MinMaxCurveInit(m.noise.sizeAmount, kCurveModeConstant, 0.5f);
         },
         Flags{.size = true, .noiseImpulse = true}},
        {"negative noise size amount",
         [](ParticleModuleSet& m, ParticleArrayRequests&)
         {
             // A negative amount changes sizes too, so a test for "greater than 0" instead of "not
             // 0" would fail here.
             m.noise.enabled = true;
             MinMaxCurveInit(m.noise.sizeAmount, kCurveModeRandomConstants, -0.5f);
         },
         Flags{.size = true, .noiseImpulse = true}},
        {"noise without a size amount",
         [](ParticleModuleSet& m, ParticleArrayRequests&) { m.noise.enabled = true; }, kNone},
        {"noise streams without noise",
         [](ParticleModuleSet&, ParticleArrayRequests& r) { r.noiseSumStream = r.noiseImpulseStream = true; },
         kNone},
        {"speed modifier of 1",
         [](ParticleModuleSet& m, ParticleArrayRequests&) { m.velocity.enabled = true; }, kNone},
        {"speed modifier of 0.5",
         [](ParticleModuleSet& m, ParticleArrayRequests&)
         {
             // Enabling the velocity module is not enough, as the case before shows: its untouched
             // modifier needs no array, while a constant 0.5 does.
             m.velocity.enabled = true;
             MinMaxCurveInit(m.velocity.speedModifier, kCurveModeConstant, 0.5f);
         },
         Flags{.speedMultiplier = true}},
        {"speed modifier curve at 1",
         [](ParticleModuleSet& m, ParticleArrayRequests&)
         {
             // The value is 1, as in the case that needs no array, but the mode is a curve. The
             // decision therefore has to look at the mode as well as the scalar.
             m.velocity.enabled = true;
             MinMaxCurveInit(m.velocity.speedModifier, kCurveModeCurve, 1.0f);
         },
         Flags{.speedMultiplier = true}},
        {"per-particle trails", [](ParticleModuleSet& m, ParticleArrayRequests&) { m.trail.enabled = true; },
         Flags{.trails = true}},
        {"ribbons split by parent",
         [](ParticleModuleSet& m, ParticleArrayRequests&)
         {
             // Ribbon mode swaps one array for another: ribbonGroup is expected on and trails off,
             // although trail.enabled is true.
             m.trail.enabled = true;
             m.trail.mode = kTrailModeRibbon;
             m.trail.splitSubEmitterRibbons = true;
         },
         Flags{.ribbonGroup = true}},
        {"lights", [](ParticleModuleSet& m, ParticleArrayRequests&) { m.lights.enabled = true; },
         Flags{.lightBits = true}},
        {"forced 3D alone switches nothing on",
         [](ParticleModuleSet&, ParticleArrayRequests& r) { r.forced3DRotation = r.forced3DSize = true; },
         kNone},
    };
    for (const auto& c : cases)
    {
        // Adds the case name to failures raised inside ExpectFlags, whose own lines are the same
        // for every case.
        SCOPED_TRACE(c.name);
        ParticleModuleSet modules(kMemParticles);
        ParticleArrayRequests requests;
        c.setup(modules, requests);
        // A new storage for each case is essential: several flags stay on after later updates, so
        // a shared one would carry arrays from one case into the next.
        ParticleStorage* storage = StorageWith(6);
        ParticleSystemUpdateOptionalArrays(*storage, modules, requests);
        ExpectFlags(*storage, c.expected);
        ParticleStorageRelease(storage);
    }
}

TEST(ParticleOptionalArrays, NewArraysHoldTheirDefaults)
{
    ParticleModuleSet modules(kMemParticles);
    modules.velocity.enabled = true;
    // The modifier is 2 but the new array is expected to hold 1, which tells a neutral start value
    // apart from one copied out of the module.
    MinMaxCurveInit(modules.velocity.speedModifier, kCurveModeConstant, 2.0f);
    modules.size.enabled = modules.size.separateAxes = true;
    ParticleArrayRequests requests;
    requests.meshRenderMode = true;
    ParticleStorage* s = StorageWith(6);
    // Written before the update, because the new size axes are filled from x during it. The values
    // 0.5 to 5.5 differ per particle, so a copy from a wrong index shows, and they are exact in
    // float.
    for (size_t i = 0; i < 6; ++i)
        s->startSize[0][i] = float(i) + 0.5f;
    ParticleSystemUpdateOptionalArrays(*s, modules, requests);
    // The sizes are asserted first because the loop below indexes these arrays up to 5.
    ASSERT_EQ(s->speedMultiplier.size(), 6u);
    ASSERT_EQ(s->axisOfRotation[1].size(), 6u);
    ASSERT_EQ(s->startSize[2].size(), 6u);
    for (size_t i = 0; i < 6; ++i)
    {
        EXPECT_EQ(s->speedMultiplier[i], 1.0f);
        EXPECT_EQ(s->axisOfRotation[0][i], 0.0f);
        EXPECT_EQ(s->axisOfRotation[1][i], 1.0f);
        EXPECT_EQ(s->startSize[2][i], float(i) + 0.5f) << "a new size axis copies x";
    }
    ParticleStorageRelease(s);
}

TEST(ParticleOptionalArrays, OnlyTrailsAndThe3DFlagsGoBackOff)
{
    ParticleModuleSet modules(kMemParticles);
    ParticleArrayRequests requests;
    ParticleStorage* s = StorageWith(5);
    modules.rotation.enabled = modules.rotation.separateAxes = true;
    modules.size.enabled = modules.size.separateAxes = true;
    modules.trail.enabled = true;
    modules.lights.enabled = true;
    ParticleSystemUpdateOptionalArrays(*s, modules, requests);
    ExpectFlags(*s, Flags{.rotationalSpeed = true,
                          .size = true,
                          .rotation3D = true,
                          .size3D = true,
                          .lightBits = true,
                          .trails = true});
    // Taken while trails are on, to compare with the size after they go off.
    const size_t trailSlots = s->trails.newest.size();
    EXPECT_EQ(trailSlots, 5u);

    // Everything switched off: the arrays stay, except trails and the two 3D flags.
    modules.rotation.enabled = modules.size.enabled = modules.lights.enabled = false;
    // trail.enabled stays true; leaving per-particle mode is what drops the trails flag. Ribbons
    // are not split here, so ribbonGroup stays off as well.
    modules.trail.mode = kTrailModeRibbon;
    ParticleSystemUpdateOptionalArrays(*s, modules, requests);
    ExpectFlags(*s, Flags{.rotationalSpeed = true, .size = true, .lightBits = true});
    EXPECT_EQ(s->trails.newest.size(), trailSlots) << "the trail history stays allocated";
    EXPECT_TRUE(s->HasOptionalData());

    // Script emission that forced three components keeps them.
    modules.rotation.enabled = modules.size.enabled = true;
    // The 3D flags were cleared above, and forcing cannot switch them on by itself. This update
    // turns them on again through the modules, so that the next one has something to keep.
    ParticleSystemUpdateOptionalArrays(*s, modules, requests);
    requests.forced3DRotation = requests.forced3DSize = true;
    modules.rotation.enabled = modules.size.enabled = false;
    ParticleSystemUpdateOptionalArrays(*s, modules, requests);
    EXPECT_TRUE(s->uses3DRotation && s->uses3DSize);
    // The two forces act separately: dropping the one for size clears 3D size while 3D rotation
    // stays.
    requests.forced3DSize = false;
    ParticleSystemUpdateOptionalArrays(*s, modules, requests);
    EXPECT_TRUE(s->uses3DRotation);
    EXPECT_FALSE(s->uses3DSize);
    ParticleStorageRelease(s);

    // With nothing asked for, the flag that says whether any optional data exists is clear again.
    ParticleStorage* t = StorageWith(3);
    ParticleModuleSet aligned(kMemParticles);
    aligned.shape.alignToDirection = true;
    ParticleSystemUpdateOptionalArrays(*t, aligned, ParticleArrayRequests());
    EXPECT_TRUE(t->HasOptionalData());
    aligned.shape.alignToDirection = false;
    ParticleSystemUpdateOptionalArrays(*t, aligned, ParticleArrayRequests());
    EXPECT_FALSE(t->HasOptionalData());
    ParticleStorageRelease(t);
}
