// The managed value types nested in ParticleSystem match the layouts the calls read and write: the
// curve and gradient values field by field, the particle as the engine's exchange record and the
// emit parameters as the record and its flags; each is a value type nested in ParticleSystem, and so
// is each module struct, with its one field and one member per call of its class.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemModule.h"
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemValues.h"
#include "Runtime/Export/Particles/ParticleSystemScriptBindings.h"
#include "Runtime/Export/Particles/Tests/ParticleCallTexts.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/modules/InitialModuleStart.h"
#include "ScriptingRuntime/Classes.h"

namespace
{
using RazezAraruz::ParticleSystemEmitParams;
using RazezAraruz::ParticleSystemMinMaxCurve;
using RazezAraruz::ParticleSystemMinMaxGradient;
using RazezAraruz::ParticleSystemParticle;

// Both sides must be standard-layout structs, since offsetof is used on each. The check compares
// offsets alone, not field types or widths, so it relies on the size check placed before each
// group of rows. The managed and engine names differ, so each pair is spelled out, and the managed
// name becomes the compiler's message when a pair drifts apart.
#define SAME_FIELD(Managed, managedField, Native, nativeField)                                               \
    static_assert(offsetof(Managed, managedField) == offsetof(Native, nativeField), #managedField)

// A curve crosses a call as a pointer to ScriptingMinMaxCurve, so the managed struct is read and
// written in place with no conversion step. Equal size catches a field added at the end of one
// side, which the offset rows cannot see.
static_assert(sizeof(ParticleSystemMinMaxCurve) == sizeof(ScriptingMinMaxCurve));
SAME_FIELD(ParticleSystemMinMaxCurve, m_Mode, ScriptingMinMaxCurve, mode);
SAME_FIELD(ParticleSystemMinMaxCurve, m_CurveMultiplier, ScriptingMinMaxCurve, curveMultiplier);
// The two curve references, like the two constants below, form a pair in which an exchange of
// minimum and maximum would leave the total size unchanged. The offset rows are what stop such a
// swap from compiling.
SAME_FIELD(ParticleSystemMinMaxCurve, m_CurveMin, ScriptingMinMaxCurve, minCurve);
SAME_FIELD(ParticleSystemMinMaxCurve, m_CurveMax, ScriptingMinMaxCurve, maxCurve);
SAME_FIELD(ParticleSystemMinMaxCurve, m_ConstantMin, ScriptingMinMaxCurve, constantMin);
SAME_FIELD(ParticleSystemMinMaxCurve, m_ConstantMax, ScriptingMinMaxCurve, constantMax);

// The gradient is held to the same two conditions as the curve: equal total size, then equal
// offset for its mode, its two gradient references and its two colours.
static_assert(sizeof(ParticleSystemMinMaxGradient) == sizeof(ScriptingMinMaxGradient));
SAME_FIELD(ParticleSystemMinMaxGradient, m_Mode, ScriptingMinMaxGradient, mode);
SAME_FIELD(ParticleSystemMinMaxGradient, m_GradientMin, ScriptingMinMaxGradient, minGradient);
SAME_FIELD(ParticleSystemMinMaxGradient, m_GradientMax, ScriptingMinMaxGradient, maxGradient);
SAME_FIELD(ParticleSystemMinMaxGradient, m_ColorMin, ScriptingMinMaxGradient, minColor);
SAME_FIELD(ParticleSystemMinMaxGradient, m_ColorMax, ScriptingMinMaxGradient, maxColor);

// Equal size matters most for arrays of particles: one differing byte would shift the second
// element and the ones after it, even if the first still read correctly.
static_assert(sizeof(ParticleSystemParticle) == sizeof(ParticleRecord));
SAME_FIELD(ParticleSystemParticle, position, ParticleRecord, position);
// The names on the two sides do not match here, so pair fields by meaning when editing:
// angularSpeed3D lies over rotationalSpeed, and startSize3D over startSize. Renaming a field on
// either side stops the build at its row.
SAME_FIELD(ParticleSystemParticle, angularSpeed3D, ParticleRecord, rotationalSpeed);
SAME_FIELD(ParticleSystemParticle, startSize3D, ParticleRecord, startSize);
SAME_FIELD(ParticleSystemParticle, startColor, ParticleRecord, color);
SAME_FIELD(ParticleSystemParticle, randomSeed, ParticleRecord, randomSeed);
SAME_FIELD(ParticleSystemParticle, remainingLifetime, ParticleRecord, remainingLifetime);
SAME_FIELD(ParticleSystemParticle, startLifetime, ParticleRecord, startLifetime);
// This pins the first accumulator against the engine's record. accumulatorB has no row here; its
// place, 4 bytes further on, is checked by name in the field offset test below.
SAME_FIELD(ParticleSystemParticle, accumulatorA, ParticleRecord, emitAccumulator);

// The emit parameters hold a particle record and flags telling which values were set. Flags of the
// same width could trade places without changing the size, so a few of them are pinned by offset
// as well.
static_assert(sizeof(ParticleSystemEmitParams) == sizeof(ParticleEmitParameters));
SAME_FIELD(ParticleSystemEmitParams, hasPosition, ParticleEmitParameters, positionSet);
SAME_FIELD(ParticleSystemEmitParams, m_AngularVelocitySet, ParticleEmitParameters, rotationalSpeedSet);
SAME_FIELD(ParticleSystemEmitParams, m_StartColorSet, ParticleEmitParameters, colorSet);
SAME_FIELD(ParticleSystemEmitParams, shapeOnPosition, ParticleEmitParameters, applyShapeToPosition);
#undef SAME_FIELD

// Each class record is looked up from its C++ type and then checked from the managed side. The
// name must be the short one, without the outer type, and the declaring type must be the very
// record that ParticleSystem::ManagedClass returns, because the comparison is by pointer.
TEST(ParticleManagedValues, AreValueTypesNestedInTheSystem)
{
    struct Row
    {
        scripting::ClassRecord* klass;
        const char* name;
    };
    const Row rows[] = {
        {scripting::ManagedClassOf<ParticleSystemMinMaxCurve>::Get(), "MinMaxCurve"},
        {scripting::ManagedClassOf<ParticleSystemMinMaxGradient>::Get(), "MinMaxGradient"},
        {scripting::ManagedClassOf<ParticleSystemParticle>::Get(), "Particle"},
        {scripting::ManagedClassOf<ParticleSystemEmitParams>::Get(), "EmitParams"},
    };
    for (const Row& row : rows)
    {
        // The fatal form is needed: the next lines read the name and declaring type from this
        // record, so a null class has to end the test here. Rows after it are then not tried.
        ASSERT_NE(row.klass, nullptr) << row.name;
        // Wrapping the runtime's name in std::string makes this a comparison of text. Two plain
        // character pointers would be compared by address.
        EXPECT_EQ(std::string(scripting::ClassGetName(row.klass)), row.name);
        EXPECT_EQ(scripting::ClassGetDeclaringType(row.klass), RazezAraruz::ParticleSystem::ManagedClass());
    }
}

// The particle's private fields are found by their managed names at the exchanged offsets (eight
// vectors of 12 bytes, then the 4-byte colour, seed, lifetimes and the two accumulators).
TEST(ParticleManagedValues, TheParticleFieldsAreNamedAtTheirExchangedOffsets)
{
    struct Row
    {
        const char* name;
        std::size_t offset;
    };
    // The offsets follow from the field sizes. startSize3D is the eighth vector, so it starts at 7
    // * 12 = 84 and ends at 96, where startColor begins. From there each field takes 4 bytes: 100,
    // 104, 108, 112 and 116, which puts the end of the record at 120.
    const Row rows[] = {
        {"position", 0},         {"linearVelocity", 12},    {"addedVelocity", 24},  {"emitterVelocity", 36},
        {"rotationAxis", 48},    {"rotation3D", 60},        {"angularSpeed3D", 72}, {"startSize3D", 84},
        {"startColor", 96},      {"randomSeed", 100},       {"remainingLifetime", 104},
        {"startLifetime", 108},  {"accumulatorA", 112},     {"accumulatorB", 116},
    };
    scripting::ClassRecord* klass = scripting::ManagedClassOf<ParticleSystemParticle>::Get();
    ASSERT_NE(klass, nullptr);
    scripting::FieldRecord* first = scripting::ClassGetFieldFromName(klass, "position");
    ASSERT_NE(first, nullptr);
    // Offsets are measured from position, so the table holds whatever point the runtime counts
    // field offsets from, such as the start of a boxed object. The position row is therefore 0 by
    // construction, and the other rows carry the check.
    const std::size_t base = scripting::FieldGetOffset(first);
    for (const Row& row : rows)
    {
        scripting::FieldRecord* field = scripting::ClassGetFieldFromName(klass, row.name);
        ASSERT_NE(field, nullptr) << row.name;
        // The subtraction is unsigned. A field placed before position would wrap to a huge number
        // and fail the comparison instead of giving a small negative one.
        EXPECT_EQ(scripting::FieldGetOffset(field) - base, row.offset) << row.name;
    }
    // Here a null result is the passing one, the reverse of the loop above: these spellings must
    // not resolve on the managed particle.
    for (const char* old : {"m_Position", "m_Lifetime", "m_EmitAccumulator0", "m_EmitAccumulator1"})
        EXPECT_EQ(scripting::ClassGetFieldFromName(klass, old), nullptr) << old;
}

// The calls of a module struct's class in the list: rows whose text starts with the class's name.
size_t CallsOfClass(const std::string& className)
{
    size_t count = 0;
// The test for ':' makes the match end exactly at the class name, so a longer name that begins
// with the same letters is not counted. It is also safe at the end of the text: the character is
// read only after strncmp has matched the whole class name, so the index reaches the terminator at
// most. The comparison adds 1 or 0 to the count.
#define PARTICLE_COUNT_ROW(Class, member, text)                                                              \
    count += std::strncmp(text, className.c_str(), className.size()) == 0 && text[className.size()] == ':';
    // The list macro applies the counting macro to its rows, so a call added to the list raises
    // the expected member count without an edit here.
    PARTICLE_ALL_CALLS(PARTICLE_COUNT_ROW)
#undef PARTICLE_COUNT_ROW
    return count;
}

// The read-write properties of each module value, in declaration order.
struct ModuleProperties
{
    const char* module;
    // Names are looked up exactly as cut, so a doubled, leading or trailing space would produce an
    // empty name and fail the accessor lookups. Where a list is split over several literals, the
    // compiler joins them with nothing between, so the piece before a break has to end in a space.
    const char* names; // separated by single spaces
};
// A name listed here promises both a getter and a setter, and adds two to the member count
// expected of its module. A repeated name would therefore be counted twice and break the total.
// The order of names is not checked. SubEmittersModule has no row, so its further members come
// from ExtraMembersOf. MainModule is the one row without enabled.
const ModuleProperties kModuleProperties[] = {
    {"CollisionModule",
     "enabled type mode dampen dampenMultiplier bounce bounceMultiplier lifetimeLoss lifetimeLossMultiplier "
     "minKillSpeed maxKillSpeed collidesWith enableDynamicColliders maxCollisionShapes quality voxelSize "
     "radiusScale sendCollisionMessages"},
    {"ColorBySpeedModule", "enabled color range"},
    {"ColorOverLifetimeModule", "enabled color"},
    {"EmissionModule",
     "enabled rateOverTime rateOverTimeMultiplier rateOverDistance rateOverDistanceMultiplier"},
    {"ExternalForcesModule", "enabled multiplier"},
    {"ForceOverLifetimeModule", "enabled x y z xMultiplier yMultiplier zMultiplier space randomized"},
    {"InheritVelocityModule", "enabled mode curve curveMultiplier"},
    {"LightsModule", "enabled ratio useRandomDistribution light useParticleColor sizeAffectsRange "
                     "alphaAffectsIntensity range rangeMultiplier intensity intensityMultiplier maxLights"},
    {"LimitVelocityOverLifetimeModule", "enabled limitX limitXMultiplier limitY limitYMultiplier limitZ "
                                        "limitZMultiplier limit limitMultiplier dampen separateAxes space"},
    {"MainModule",
     "duration loop prewarm startDelay startDelayMultiplier startLifetime startLifetimeMultiplier startSpeed "
     "startSpeedMultiplier startSize3D startSize startSizeMultiplier startSizeX startSizeXMultiplier "
     "startSizeY startSizeYMultiplier startSizeZ startSizeZMultiplier startRotation3D startRotation "
     "startRotationMultiplier startRotationX startRotationXMultiplier startRotationY "
     "startRotationYMultiplier startRotationZ startRotationZMultiplier randomizeRotationDirection startColor "
     "gravityModifier gravityModifierMultiplier simulationSpace customSimulationSpace simulationSpeed "
     "scalingMode playOnAwake maxParticles"},
    {"NoiseModule",
     "enabled separateAxes strength strengthMultiplier strengthX strengthXMultiplier strengthY "
     "strengthYMultiplier strengthZ strengthZMultiplier frequency damping octaveCount octaveMultiplier "
     "octaveScale quality scrollSpeed scrollSpeedMultiplier remapEnabled remap remapMultiplier remapX "
     "remapXMultiplier remapY remapYMultiplier remapZ remapZMultiplier"},
    {"RotationBySpeedModule", "enabled x xMultiplier y yMultiplier z zMultiplier separateAxes range"},
    {"RotationOverLifetimeModule", "enabled x xMultiplier y yMultiplier z zMultiplier separateAxes"},
    {"ShapeModule", "enabled shapeType randomDirectionAmount sphericalDirectionAmount alignToDirection "
                    "radius angle length meshShapeType mesh meshRenderer skinnedMeshRenderer "
                    "useMeshMaterialIndex meshMaterialIndex useMeshColors normalOffset arc box"},
    {"SizeBySpeedModule",
     "enabled size sizeMultiplier x xMultiplier y yMultiplier z zMultiplier separateAxes range"},
    {"SizeOverLifetimeModule",
     "enabled size sizeMultiplier x xMultiplier y yMultiplier z zMultiplier separateAxes"},
    {"TextureSheetAnimationModule",
     "enabled numTilesX numTilesY animation useRandomRow frameOverTime frameOverTimeMultiplier startFrame "
     "startFrameMultiplier cycleCount rowIndex uvChannelMask flipU flipV"},
    {"TrailModule", "enabled ratio lifetime lifetimeMultiplier minVertexDistance textureMode worldSpace "
                    "dieWithParticles sizeAffectsWidth sizeAffectsLifetime inheritParticleColor "
                    "colorOverLifetime widthOverTrail widthOverTrailMultiplier colorOverTrail"},
    {"TriggerModule", "enabled inside outside enter exit radiusScale"},
    {"VelocityOverLifetimeModule", "enabled x y z xMultiplier yMultiplier zMultiplier space"},
};
// The module is given by its short name, such as "NoiseModule", and must match a row exactly. A
// name without a row gives an empty list, not a failure, which is the path SubEmittersModule
// takes.
std::vector<std::string> PropertiesOf(const std::string& module)
{
    std::vector<std::string> names;
    for (const ModuleProperties& row : kModuleProperties)
        if (module == row.module)
        {
            std::string word;
            // The loop has no end condition because the terminator is also treated as a separator;
            // otherwise the last name would be lost. With "enabled color", the space stores
            // "enabled" and the terminator stores "color" before the break. That break leaves only
            // this inner loop, and the search through the rows goes on.
            for (const char* p = row.names;; ++p)
            {
                if (*p == ' ' || *p == '\0')
                {
                    names.push_back(word);
                    word.clear();
                    if (*p == '\0')
                        break;
                }
                else
                    word += *p;
            }
        }
    return names;
}
// The static members a module adds over its by-reference vector calls (GetRange and SetRange,
// GetScale and SetScale), and SubEmittersModule's members over its calls.
size_t ExtraMembersOf(const std::string& module)
{
    // These two members are counted on top of the calls and the property accessors.
    // ColorBySpeedModule, for example, has three properties, so its class must hold its calls plus
    // 6 accessors plus 2.
    if (module == "ColorBySpeedModule" || module == "RotationBySpeedModule" ||
        module == "SizeBySpeedModule" || module == "ShapeModule")
        return 2;
    // With no property row for this module, its total is its calls plus these 7.
    if (module == "SubEmittersModule")
        return 7;
    return 0;
}

// The method count is an exact equality, so the test works in both directions: a missing member
// fails its lookup or the count, and an unexpected one fails the count. Adding a property to a
// module means editing its row in kModuleProperties, and adding a call means a row in the call
// list.
TEST(ParticleManagedValues, ModuleStructsAreNestedWithOneFieldAndOneMemberPerCall)
{
    struct Row
    {
        scripting::ClassRecord* klass;
        const char* name;
    };
    // A module is checked only if it stands in this table. A new one needs a row here, its
    // properties in kModuleProperties, and an entry in ExtraMembersOf if it has members beyond
    // calls and accessors.
    const Row rows[] = {
        {scripting::ManagedClassOf<RazezAraruz::ParticleSystemColorOverLifetimeModule>::Get(),
         "ColorOverLifetimeModule"},
        {scripting::ManagedClassOf<RazezAraruz::ParticleSystemColorBySpeedModule>::Get(),
         "ColorBySpeedModule"},
        {scripting::ManagedClassOf<RazezAraruz::ParticleSystemSizeOverLifetimeModule>::Get(),
         "SizeOverLifetimeModule"},
        {scripting::ManagedClassOf<RazezAraruz::ParticleSystemSizeBySpeedModule>::Get(), "SizeBySpeedModule"},
        {scripting::ManagedClassOf<RazezAraruz::ParticleSystemRotationOverLifetimeModule>::Get(),
         "RotationOverLifetimeModule"},
        {scripting::ManagedClassOf<RazezAraruz::ParticleSystemRotationBySpeedModule>::Get(),
         "RotationBySpeedModule"},
        {scripting::ManagedClassOf<RazezAraruz::ParticleSystemNoiseModule>::Get(), "NoiseModule"},
        {scripting::ManagedClassOf<RazezAraruz::ParticleSystemCollisionModule>::Get(), "CollisionModule"},
        {scripting::ManagedClassOf<RazezAraruz::ParticleSystemTriggerModule>::Get(), "TriggerModule"},
        {scripting::ManagedClassOf<RazezAraruz::ParticleSystemTextureSheetAnimationModule>::Get(),
         "TextureSheetAnimationModule"},
        {scripting::ManagedClassOf<RazezAraruz::ParticleSystemSubEmittersModule>::Get(), "SubEmittersModule"},
        {scripting::ManagedClassOf<RazezAraruz::ParticleSystemLightsModule>::Get(), "LightsModule"},
        {scripting::ManagedClassOf<RazezAraruz::ParticleSystemTrailModule>::Get(), "TrailModule"},
        {scripting::ManagedClassOf<RazezAraruz::ParticleSystemMainModule>::Get(), "MainModule"},
        {scripting::ManagedClassOf<RazezAraruz::ParticleSystemEmissionModule>::Get(), "EmissionModule"},
        {scripting::ManagedClassOf<RazezAraruz::ParticleSystemShapeModule>::Get(), "ShapeModule"},
        {scripting::ManagedClassOf<RazezAraruz::ParticleSystemVelocityOverLifetimeModule>::Get(),
         "VelocityOverLifetimeModule"},
        {scripting::ManagedClassOf<RazezAraruz::ParticleSystemLimitVelocityOverLifetimeModule>::Get(),
         "LimitVelocityOverLifetimeModule"},
        {scripting::ManagedClassOf<RazezAraruz::ParticleSystemInheritVelocityModule>::Get(),
         "InheritVelocityModule"},
        {scripting::ManagedClassOf<RazezAraruz::ParticleSystemForceOverLifetimeModule>::Get(),
         "ForceOverLifetimeModule"},
        {scripting::ManagedClassOf<RazezAraruz::ParticleSystemExternalForcesModule>::Get(),
         "ExternalForcesModule"},
    };
    for (const Row& row : rows)
    {
        // The trace adds the module's name to failures in this pass of the loop, so the checks
        // below need no message of their own.
        SCOPED_TRACE(row.name);
        ASSERT_NE(row.klass, nullptr);
        EXPECT_EQ(std::string(scripting::ClassGetName(row.klass)), row.name);
        EXPECT_EQ(scripting::ClassGetDeclaringType(row.klass), RazezAraruz::ParticleSystem::ManagedClass());
        EXPECT_TRUE(scripting::ClassIsValueType(row.klass));
        // The single field is the reference to the owning system, which the module tests read as
        // m_ParticleSystem and hand to the static calls.
        EXPECT_EQ(scripting::ClassGetFieldCount(row.klass), 1u);
        // Call texts spell a nested class with a slash after the outer type, as in
        // "RazezAraruz.ParticleSystem/NoiseModule", while the class record gives the short name
        // alone. The prefix is added here to bridge the two.
        const size_t calls = CallsOfClass(std::string("RazezAraruz.ParticleSystem/") + row.name);
        // A count of zero would mean that the composed name matches no call text. Checking it
        // separately tells a naming mismatch apart from a wrong number of members.
        EXPECT_GT(calls, 0u);
        const std::vector<std::string> properties = PropertiesOf(row.name);
        for (const std::string& property : properties)
        {
            // The lookup takes the parameter count as well as the name: 0 for the getter here and
            // 1 for the setter below, so an accessor with another signature does not pass.
            EXPECT_NE(scripting::ClassGetMethodFromName(row.klass, ("get_" + property).c_str(), 0), nullptr)
                << property;
            EXPECT_NE(scripting::ClassGetMethodFromName(row.klass, ("set_" + property).c_str(), 1), nullptr)
                << property;
        }
        // One member per call, two per property, and the members named above: nothing else.
        EXPECT_EQ(scripting::ClassGetMethodCount(row.klass),
                  calls + 2 * properties.size() + ExtraMembersOf(row.name));
    }
}

// Unlike the module structs, these enumerations are looked for as types of the RazezAraruz
// namespace, and their full names carry the ParticleSystem prefix themselves. A class that
// resolves but is not registered as an enumeration fails the last check.
TEST(ParticleManagedValues, TheModuleEnumerationsAreRegistered)
{
    struct Row
    {
        scripting::ClassRecord* klass;
        const char* name;
    };
    const Row rows[] = {
        {scripting::ManagedClassOf<RazezAraruz::ParticleSystemCollisionType>::Get(),
         "ParticleSystemCollisionType"},
        {scripting::ManagedClassOf<RazezAraruz::ParticleSystemCollisionMode>::Get(),
         "ParticleSystemCollisionMode"},
        {scripting::ManagedClassOf<RazezAraruz::ParticleSystemOverlapAction>::Get(),
         "ParticleSystemOverlapAction"},
        {scripting::ManagedClassOf<RazezAraruz::ParticleSystemAnimationType>::Get(),
         "ParticleSystemAnimationType"},
        {scripting::ManagedClassOf<RazezAraruz::ParticleSystemTrailTextureMode>::Get(),
         "ParticleSystemTrailTextureMode"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        ASSERT_NE(row.klass, nullptr);
        EXPECT_EQ(std::string(scripting::ClassGetName(row.klass)), row.name);
        EXPECT_EQ(std::string(scripting::ClassGetNamespace(row.klass)), "RazezAraruz");
        EXPECT_TRUE(scripting::ClassIsEnum(row.klass));
    }
}
} // namespace
