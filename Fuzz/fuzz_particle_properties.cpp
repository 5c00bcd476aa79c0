// Feeds arbitrary bytes to the particle module values' managed properties on a live system: each
// step's bytes choose a property (of every module value with a kept range, plus flags, codes and
// curves and colours in every mode) and a value (NaN, both infinities, +-1e30, the range's edges or a
// grid, any 32-bit code), write it through the property, read it back and hold the read to this
// target's own model of the native clamp (a float kept within lo..hi, NaN as lo; a code within its
// range; a space code 1 as world and anything else as local; a tile count of at least 1; a cycle
// count kept as a float and read back truncated). Curves and colours are written in any mode (codes
// out of range included) with null or native-less curve and gradient objects, then read back. After
// the steps the system is simulated one frame. Any crash, sanitizer report, managed exception (none
// is due on a live system), hang or broken model is a finding.
//
// PARTICLE_PROPERTIES_SEED_DIR=DIR writes the seed corpus into DIR and exits: a step on every row
// with each special value, and a curve and colour step in every mode.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "Fuzz/FuzzEntry.h"
#include "Fuzz/LevelFuzzEngine.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCurves.h"
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemModule.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemManager.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Finalizers.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ObjectTypes.h"
#include "ScriptingRuntime/Runtime.h"

// Drives one live particle system per input through a byte-coded list of property writes and
// checks what reads back. RunOne builds the system and calls Step until the bytes or the step
// limit run out. Step uses Reader to pick a row from the float, code or flag table, or hands over
// to CurveStep or GradientStep. The tables pair a property's setter and getter with its limits,
// and the Kept functions turn those limits into the expected read. Table order and the order of
// Reader calls together form the input format, which WriteSeeds spells out by hand, so a change to
// either must be matched there.
extern "C" const char* __asan_default_options()
{
    // The collector scans thread stacks; fake stacks would hide locals from it.
    return "detect_stack_use_after_return=0";
}

namespace particlepropertiesfuzz
{
namespace RA = RazezAraruz;
using Managed = RA::ParticleSystem;

constexpr const char* kProgram = "fuzz_particle_properties";
// Bounds the work of one input; bytes after the 64th step are not read. The seeds write one step
// for each float or code row and two for each flag row, so tables of 25, 21 and 12 rows still fit.
// A flag table of more than 32 rows would have its last seed steps ignored.
constexpr std::size_t kMaxSteps = 64;
constexpr float kInf = std::numeric_limits<float>::infinity();

// Walks the input without copying it, so the bytes must outlive the reader. Past the end Byte
// gives 0 instead of failing, so a step cut off in the middle still runs to its end on zeros.
class Reader
{
public:
    Reader(const std::uint8_t* bytes, std::size_t size) : m_Bytes(bytes), m_Size(size) {}
    bool More() const { return m_At < m_Size; }
    std::uint8_t Byte() { return m_At < m_Size ? m_Bytes[m_At++] : 0; }
    // Takes the high byte first: 7F FF FF FF becomes 2147483647, which one of the seeds relies on.
    // The shifting is done unsigned so that a set top bit does not overflow a signed value.
    std::int32_t Int()
    {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value = value << 8 | Byte();
        return static_cast<std::int32_t>(value);
    }
    // The special values, the range's edges and just outside them, or a grid.
    float Real(float lo, float hi)
    {
        // One byte is used whatever the outcome, so the steps' lengths do not depend on the number
        // chosen.
        const std::uint8_t b = Byte();
        switch (b)
        {
            case 0xFF:
                return kInf;
            case 0xFE:
                return -kInf;
            case 0xFD:
                return std::numeric_limits<float>::quiet_NaN();
            case 0xFC:
                return 1e30f;
            case 0xFB:
                return -1e30f;
            case 0xFA:
                return lo;
            case 0xF9:
                // A row without an upper limit has no finite edge, and 0xFF already stands for
                // infinity, so a large finite number is used instead.
                return std::isfinite(hi) ? hi : 250000.0f;
            case 0xF8:
                // The nearest float below the lower edge. For a lower edge of 0 this is the
                // smallest negative float, which the property must still raise to 0.
                return std::nextafter(lo, -kInf);
            default:
                // The remaining bytes, 0 to 0xF7, give an even grid from -37 to about 54.39, with
                // byte 100 as exactly 0. Byte 0x10 gives (16 - 100) * 0.37 = -31.08.
                return (static_cast<int>(b) - 100) * 0.37f;
        }
    }

private:
    const std::uint8_t* m_Bytes;
    std::size_t m_Size;
    std::size_t m_At = 0;
};

// This target's model of the native clamps.
float KeptFloat(float value, float lo, float hi)
{
    // The comparison is negated on purpose: NaN fails every comparison, so it lands here and
    // becomes lo. Written as value < lo, NaN would slip through and come out as hi on the next
    // line.
    if (!(value >= lo))
        return lo;
    return value < hi ? value : hi;
}
std::int32_t KeptCode(std::int32_t value, std::int32_t lo, std::int32_t hi)
{
    // Both ends are inclusive. With hi at the largest 32-bit value this is a lower limit alone.
    return value < lo ? lo : value > hi ? hi : value;
}
// Follows the count through the float it is kept in, so large counts lose their low bits: 16777217
// is expected back as 16777216. Zero and negative counts become 1.
std::int32_t KeptCycles(std::int32_t value)
{
    const float stored = static_cast<float>(value) > 1.0f ? static_cast<float>(value) : 1.0f;
    // 2147483647 rounds up to 2147483648 as a float, which no longer fits 32 bits; casting it
    // would be undefined, so the largest integer is the expected read.
    return stored >= 2147483648.0f ? std::numeric_limits<std::int32_t>::max()
                                   : static_cast<std::int32_t>(stored);
}

// One float property: its name for failure messages, its accessors and its limits.
struct FloatRow
{
    const char* name;
    std::function<void(Managed&, float)> set;
    std::function<float(Managed&)> get;
    // These limits serve twice: Reader::Real aims values at them, and KeptFloat predicts the read
    // from them. An infinite hi means no upper limit.
    float lo, hi;
};
// How a code row's written value maps to the expected read. KeptCodeOf has one case for each rule,
// so a new rule needs a case there as well.
enum class CodeRule
{
    kRange,  // within lo..hi
    kTiles,  // 0 or less becomes 1
    kCycles, // at least 1, kept as a float
    kSpace,  // 1 is world space, anything else local
    // No clamp at all: whatever 32 bits are written must come back unchanged.
    kAsGiven,
};
struct CodeRow
{
    const char* name;
    std::function<void(Managed&, std::int32_t)> set;
    std::function<std::int32_t(Managed&)> get;
    CodeRule rule;
    // Used by kRange rows alone; rows of the other rules pass 0 for both.
    std::int32_t lo, hi;
};
struct FlagRow
{
    const char* name;
    std::function<void(Managed&, bool)> set;
    std::function<bool(Managed&)> get;
};

// Pastes the names into accessor calls, so main and duration become get_main().set_duration(v) and
// the label "main.duration". The getter fetches the module value from the system again instead of
// reusing the one written through, so a write that stayed in a temporary would show up as a wrong
// read.
#define FLOAT_ROW(Module, property, lo, hi)                                                                  \
    FloatRow                                                                                                 \
    {                                                                                                        \
#Module "." #property,                                                                               \
            [](Managed & m, float v) { m.get_##Module().set_##property(v); }, [](Managed & m)                \
        { return m.get_##Module().get_##property(); }, lo, hi                                                \
    }
// Works like FLOAT_ROW, but carries the value as a 32-bit integer and casts it to the property's
// own type and back, so enum and integer properties share one table.
#define CODE_ROW(Module, property, Type, rule, lo, hi)                                                       \
    CodeRow                                                                                                  \
    {                                                                                                        \
#Module "." #property, [](Managed & m, std::int32_t v)                                               \
        { m.get_##Module().set_##property(static_cast<Type>(v)); }, [](Managed & m)                          \
        { return static_cast<std::int32_t>(m.get_##Module().get_##property()); }, rule, lo, hi               \
    }
#define FLAG_ROW(Module, property)                                                                           \
    FlagRow                                                                                                  \
    {                                                                                                        \
#Module "." #property, [](Managed & m, bool v) { m.get_##Module().set_##property(v); },              \
                                                                                             [](Managed & m) \
        { return m.get_##Module().get_##property(); }                                                        \
    }

// The limit on both sides for the signed multipliers, and the range CurveStep passes for its
// numbers.
constexpr float kSigned = 100000.0f;

// Built on the first call and shared afterwards. Step picks a row by index modulo the row count,
// so with 25 rows index 27 means row 2. Adding, removing or moving a row changes which property
// existing inputs reach.
const std::vector<FloatRow>& FloatRows()
{
    static const std::vector<FloatRow> rows = {
        FLOAT_ROW(main, duration, 0.05f, 100000.0f),
        FLOAT_ROW(main, simulationSpeed, 0.0f, 100.0f),
        FLOAT_ROW(main, randomizeRotationDirection, 0.0f, 1.0f),
        FLOAT_ROW(noise, frequency, 0.0001f, 100000.0f),
        FLOAT_ROW(noise, octaveMultiplier, 0.0f, 1.0f),
        FLOAT_ROW(noise, octaveScale, 1.0f, 4.0f),
        FLOAT_ROW(noise, strengthXMultiplier, -kSigned, kSigned),
        FLOAT_ROW(noise, strengthYMultiplier, -kSigned, kSigned),
        FLOAT_ROW(noise, scrollSpeedMultiplier, -kSigned, kSigned),
        FLOAT_ROW(noise, remapXMultiplier, -kSigned, kSigned),
        FLOAT_ROW(shape, randomDirectionAmount, 0.0f, 1.0f),
        FLOAT_ROW(shape, sphericalDirectionAmount, 0.0f, 1.0f),
        FLOAT_ROW(shape, radius, 0.0001f, kInf),
        FLOAT_ROW(shape, angle, 0.0f, 90.0f),
        FLOAT_ROW(shape, length, 0.0f, kInf),
        FLOAT_ROW(shape, arc, 0.0f, 360.0f),
        FLOAT_ROW(textureSheetAnimation, frameOverTimeMultiplier, 0.0f, 0.9999f),
        FLOAT_ROW(textureSheetAnimation, startFrameMultiplier, 0.0f, 0.9999f),
        FLOAT_ROW(textureSheetAnimation, flipU, 0.0f, 1.0f),
        FLOAT_ROW(textureSheetAnimation, flipV, 0.0f, 1.0f),
        FLOAT_ROW(trails, ratio, 0.0f, 1.0f),
        FLOAT_ROW(trails, lifetimeMultiplier, 0.0f, 1.0f),
        FLOAT_ROW(trails, minVertexDistance, 0.0f, kInf),
        FLOAT_ROW(trails, widthOverTrailMultiplier, 0.0f, kInf),
        FLOAT_ROW(trigger, radiusScale, 0.0001f, kInf),
    };
    return rows;
}

const std::vector<CodeRow>& CodeRows()
{
    // As an upper limit this lets every non-negative code through, leaving a clamp at 0 only.
    constexpr std::int32_t kMost = std::numeric_limits<std::int32_t>::max();
    using Space = RA::ParticleSystemSimulationSpace;
    static const std::vector<CodeRow> rows = {
        CODE_ROW(main, maxParticles, std::int32_t, CodeRule::kRange, 0, kMost),
        CODE_ROW(noise, octaveCount, std::int32_t, CodeRule::kRange, 1, 4),
        CODE_ROW(noise, quality, std::int32_t, CodeRule::kRange, 0, 2),
        CODE_ROW(collision, type, RA::ParticleSystemCollisionType, CodeRule::kRange, 0, 1),
        CODE_ROW(collision, mode, RA::ParticleSystemCollisionMode, CodeRule::kRange, 0, 1),
        CODE_ROW(collision, quality, std::int32_t, CodeRule::kRange, 0, 2),
        CODE_ROW(shape, shapeType, RA::ParticleSystemShapeType, CodeRule::kRange, 0, 20),
        CODE_ROW(shape, meshShapeType, RA::ParticleSystemMeshShapeType, CodeRule::kRange, 0, 2),
        CODE_ROW(shape, meshMaterialIndex, std::int32_t, CodeRule::kRange, 0, kMost),
        CODE_ROW(textureSheetAnimation, numTilesX, std::int32_t, CodeRule::kTiles, 0, 0),
        CODE_ROW(textureSheetAnimation, numTilesY, std::int32_t, CodeRule::kTiles, 0, 0),
        CODE_ROW(textureSheetAnimation, animation, RA::ParticleSystemAnimationType, CodeRule::kRange, 0, 1),
        CODE_ROW(textureSheetAnimation, cycleCount, std::int32_t, CodeRule::kCycles, 0, 0),
        CODE_ROW(textureSheetAnimation, rowIndex, std::int32_t, CodeRule::kAsGiven, 0, 0),
        CODE_ROW(textureSheetAnimation, uvChannelMask, std::int32_t, CodeRule::kAsGiven, 0, 0),
        CODE_ROW(trails, textureMode, RA::ParticleSystemTrailTextureMode, CodeRule::kRange, 0, 3),
        CODE_ROW(trigger, inside, RA::ParticleSystemOverlapAction, CodeRule::kRange, 0, 2),
        CODE_ROW(trigger, exit, RA::ParticleSystemOverlapAction, CodeRule::kRange, 0, 2),
        CODE_ROW(velocityOverLifetime, space, Space, CodeRule::kSpace, 0, 0),
        CODE_ROW(forceOverLifetime, space, Space, CodeRule::kSpace, 0, 0),
        CODE_ROW(limitVelocityOverLifetime, space, Space, CodeRule::kSpace, 0, 0),
    };
    return rows;
}

// Flags need no limits, since Step expects the very value written.
const std::vector<FlagRow>& FlagRows()
{
    static const std::vector<FlagRow> rows = {
        FLAG_ROW(main, loop),
        FLAG_ROW(emission, enabled),
        FLAG_ROW(shape, enabled),
        FLAG_ROW(noise, enabled),
        FLAG_ROW(collision, enabled),
        FLAG_ROW(trails, enabled),
        FLAG_ROW(lights, enabled),
        FLAG_ROW(colorOverLifetime, enabled),
        FLAG_ROW(sizeBySpeed, separateAxes),
        FLAG_ROW(trigger, enabled),
        FLAG_ROW(rotationBySpeed, enabled),
        FLAG_ROW(forceOverLifetime, randomized),
    };
    return rows;
}

// Gives the read a code row must show after value was written. For the shape type row, limited to
// 0..20, a written 119 is expected back as 20.
std::int32_t KeptCodeOf(const CodeRow& row, std::int32_t value)
{
    switch (row.rule)
    {
        case CodeRule::kRange:
            return KeptCode(value, row.lo, row.hi);
        case CodeRule::kTiles:
            return value < 1 ? 1 : value;
        case CodeRule::kCycles:
            return KeptCycles(value);
        case CodeRule::kSpace:
            return value == 1 ? 1 : 0;
        case CodeRule::kAsGiven:
            return value;
    }
    return value;
}

// Equality also accepts matching infinities and treats 0 and -0 as the same. Two NaNs count as
// equal, but KeptFloat turns NaN into a row's lower limit, so a NaN read is reported as a
// mismatch.
bool SameFloat(float a, float b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

// The managed curve and gradient objects a value may carry: none, a managed one without its native
// object, or a real one.
RA::AnimationCurve* CurveObject(std::uint8_t choice)
{
    switch (choice % 3)
    {
        case 1:
            // The object is allocated but not constructed, which leaves it without a native part.
            return static_cast<RA::AnimationCurve*>(scripting::ObjectNew(RA::AnimationCurve::ManagedClass()));
        case 2:
            return RA::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
        default:
            return nullptr;
    }
}
RA::Gradient* GradientObject(std::uint8_t choice)
{
    switch (choice % 3)
    {
        case 1:
            return static_cast<RA::Gradient*>(scripting::ObjectNew(RA::Gradient::ManagedClass()));
        case 2:
        {
            auto* gradient = static_cast<RA::Gradient*>(scripting::ObjectNew(RA::Gradient::ManagedClass()));
            // This call is the one difference from case 1: it gives the gradient its native
            // object.
            gradient->Construct();
            return gradient;
        }
        default:
            return nullptr;
    }
}

// Reads seven bytes: mode, multiplier, two object choices, two constants and the target module.
// The reads are separate statements, which fixes their order, and the curve seeds list their bytes
// in the same order.
void CurveStep(Managed& managed, Reader& reader)
{
    RA::ParticleSystemMinMaxCurve curve{};
    curve.m_Mode = static_cast<RA::ParticleSystemCurveMode>(reader.Byte() % 6);
    curve.m_CurveMultiplier = reader.Real(-kSigned, kSigned);
    // While the second object is being allocated, the first is held by this local alone. The
    // collector finds it by scanning the stack, which is why fake stacks are switched off at the
    // top.
    curve.m_CurveMin = CurveObject(reader.Byte());
    curve.m_CurveMax = CurveObject(reader.Byte());
    curve.m_ConstantMin = reader.Real(-kSigned, kSigned);
    curve.m_ConstantMax = reader.Real(-kSigned, kSigned);
    // Targets 0, 1 and 3 discard the read, so for them the test is that writing and reading back
    // finish without a crash or exception. The other two also check a limit.
    switch (reader.Byte() % 5)
    {
        case 0:
            managed.get_main().set_startLifetime(curve);
            (void)managed.get_main().get_startLifetime();
            break;
        case 1:
            managed.get_noise().set_strengthX(curve);
            (void)managed.get_noise().get_strengthX();
            break;
        case 2:
            managed.get_textureSheetAnimation().set_frameOverTime(curve);
            // The same upper limit as this property's row in FloatRows. A NaN multiplier fails the
            // comparison too, so it cannot pass unnoticed.
            FuzzRequire(managed.get_textureSheetAnimation().get_frameOverTimeMultiplier() <= 0.9999f);
            break;
        case 3:
            managed.get_velocityOverLifetime().set_x(curve);
            (void)managed.get_velocityOverLifetime().get_x();
            break;
        default:
            managed.get_trails().set_widthOverTrail(curve);
            // The lower limit from FloatRows; this property has no upper one. As above, NaN fails
            // the check.
            FuzzRequire(managed.get_trails().get_widthOverTrailMultiplier() >= 0.0f);
            break;
    }
}

// Reads six bytes: mode, two object choices, one channel for each colour, and the target.
void GradientStep(Managed& managed, Reader& reader)
{
    RA::ParticleSystemMinMaxGradient gradient{};
    gradient.m_Mode = static_cast<RA::ParticleSystemGradientMode>(reader.Byte() % 7);
    gradient.m_GradientMin = GradientObject(reader.Byte());
    gradient.m_GradientMax = GradientObject(reader.Byte());
    // One channel in each colour comes from the input and the rest are fixed. The 0 and 1 passed
    // here only place the edge values and do not clamp: byte 0x80 gives 10.36, and 0xFD puts NaN
    // in the colour.
    gradient.m_ColorMin = RA::Color{reader.Real(0.0f, 1.0f), 0.5f, 0.25f, 1.0f};
    gradient.m_ColorMax = RA::Color{1.0f, reader.Real(0.0f, 1.0f), 0.0f, 1.0f};
    // An even byte writes the start colour, an odd one the colour over lifetime.
    if (reader.Byte() % 2 == 0)
    {
        managed.get_main().set_startColor(gradient);
        (void)managed.get_main().get_startColor();
    }
    else
    {
        managed.get_colorOverLifetime().set_color(gradient);
        (void)managed.get_colorOverLifetime().get_color();
    }
}

// Runs one write and its check. The length of a step depends on its kind, so a wrong number of
// reads in one branch would shift the meaning of all the bytes after it.
void Step(Managed& managed, Reader& reader)
{
    const std::uint8_t kind = reader.Byte() % 5;
    // Read for every kind, although curve and gradient steps do not use it; their seeds therefore
    // carry a filler 0 in second place.
    const std::uint8_t index = reader.Byte();
    switch (kind)
    {
        case 0:
        {
            const FloatRow& row = FloatRows()[index % FloatRows().size()];
            const float value = reader.Real(row.lo, row.hi);
            row.set(managed, value);
            const float read = row.get(managed);
            if (!SameFloat(read, KeptFloat(value, row.lo, row.hi)))
            {
                // Names the property and both numbers before failing, since the bare check that
                // follows cannot tell which row broke.
                std::fprintf(stderr, "%s: %s wrote %g, read %g\n", kProgram, row.name, double(value),
                             double(read));
                FuzzRequire(false);
            }
            break;
        }
        case 1:
        {
            const CodeRow& row = CodeRows()[index % CodeRows().size()];
            const std::uint8_t pick = reader.Byte();
            // A byte below 0x80 gives a small code from -8 to 119, close to the limits of most
            // enums: 0x00 is -8, 0x08 is 0 and 0x0D is 5. From 0x80 up, four more bytes supply a
            // full 32-bit code.
            const std::int32_t value = pick < 0x80 ? static_cast<std::int32_t>(pick) - 8 : reader.Int();
            row.set(managed, value);
            const std::int32_t read = row.get(managed);
            if (read != KeptCodeOf(row, value))
            {
                std::fprintf(stderr, "%s: %s wrote %d, read %d\n", kProgram, row.name, value, read);
                FuzzRequire(false);
            }
            break;
        }
        case 2:
        {
            const FlagRow& row = FlagRows()[index % FlagRows().size()];
            const bool value = reader.Byte() % 2 != 0;
            row.set(managed, value);
            FuzzRequire(row.get(managed) == value);
            break;
        }
        case 3:
            CurveStep(managed, reader);
            break;
        default:
            GradientStep(managed, reader);
            break;
    }
}

// Plays one input on a system of its own. Settings from earlier steps stay in place for later
// ones, so the closing simulation runs on their combination.
void RunOne(const std::uint8_t* data, std::size_t size)
{
    Reader reader(data, size);
    ::GameObject* gameObject = levelfuzz::NewGameObject("Properties", true);
    // The code below dereferences the object without another check, so it relies on Fail not
    // returning.
    if (gameObject == nullptr)
        levelfuzz::Fail(kProgram, "no game object");
    core::string error;
    auto* system = static_cast<ParticleSystem*>(
        AddComponent(*gameObject, ParticleSystem::GetClassRuntimeType(), nullptr, &error));
    if (system == nullptr)
        levelfuzz::Fail(kProgram, "no particle system");
    auto* managed = static_cast<Managed*>(ManagedObjectForNative(system));
    try
    {
        // A single leftover byte still makes a whole step. The one-byte input 0 selects float row
        // 0 and writes -37 to main.duration, which must read back as 0.05.
        for (std::size_t step = 0; step < kMaxSteps && reader.More(); ++step)
            Step(*managed, reader);
        // Runs after all the writes, and for an empty input too, where it simulates the defaults.
        managed->Simulate(1.0f / 60.0f, true, false, true);
    }
    catch (const scripting::Ra2DizExceptionWrapper&)
    {
        std::fprintf(stderr, "%s: a managed exception on a live system\n", kProgram);
        FuzzRequire(false);
    }
    SyncAllSystems();
    // Takes the component down with its game object, so nothing set by this input carries over
    // into the next system.
    DestroyGameObjectHierarchy(*gameObject);
    // The curves and gradients the reads made (and this target's own) give their native blocks back
    // only in their finalizers: collected and finalized after each input, as the engine does between
    // frames, so the leak check at exit sees only what an input really kept.
    scripting::CollectGarbage();
    // Must come after the collection, which is what finds the dead objects whose finalizers are
    // due.
    scripting::FinalizersRun();
}

// Writes one corpus file, replacing any of the same name. A failed open or a short write ends the
// process with status 1, so an incomplete corpus does not look like success.
void WriteSeed(const char* folder, int number, const std::vector<std::uint8_t>& bytes)
{
    const std::string path = std::string(folder) + "/seed" + std::to_string(number);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size())
    {
        std::fprintf(stderr, "%s: cannot write %s\n", kProgram, path.c_str());
        std::exit(1);
    }
    std::fclose(file);
}

// Each row with each special value, then curves and colours in every mode with every kind of object.
void WriteSeeds(const char* folder)
{
    // Numbers run on through all the groups below: 0 to 8 floats, 9 to 13 small codes, 14 the
    // large code, 15 flags, 16 to 21 curves and 22 to 28 gradients.
    int number = 0;
    // The first eight are the special bytes of Reader::Real; 0x10 adds an ordinary grid value,
    // -31.08.
    for (std::uint8_t special : {0xFF, 0xFE, 0xFD, 0xFC, 0xFB, 0xFA, 0xF9, 0xF8, 0x10})
    {
        std::vector<std::uint8_t> bytes;
        for (std::size_t i = 0; i < FloatRows().size(); ++i)
            bytes.insert(bytes.end(), {0, std::uint8_t(i), special});
        WriteSeed(folder, number++, bytes);
    }
    // After Step subtracts 8 these are the codes -8, 0, 1, 5 and 119: below, at, inside and above
    // the small ranges.
    for (std::uint8_t pick : {0x00, 0x08, 0x09, 0x0D, 0x7F})
    {
        std::vector<std::uint8_t> bytes;
        for (std::size_t i = 0; i < CodeRows().size(); ++i)
            bytes.insert(bytes.end(), {1, std::uint8_t(i), pick});
        WriteSeed(folder, number++, bytes);
    }
    {
        std::vector<std::uint8_t> bytes;
        // 0x80 switches Step to the four-byte form, and the bytes after it spell 2147483647. On
        // the cycle count row this reaches the case where the float no longer fits an integer.
        for (std::size_t i = 0; i < CodeRows().size(); ++i)
            bytes.insert(bytes.end(), {1, std::uint8_t(i), 0x80, 0x7F, 0xFF, 0xFF, 0xFF});
        WriteSeed(folder, number++, bytes);
    }
    {
        std::vector<std::uint8_t> bytes;
        // Each flag is written true and then false, so a setter that ignores its argument fails at
        // one of the two.
        for (std::size_t i = 0; i < FlagRows().size(); ++i)
            bytes.insert(bytes.end(), {2, std::uint8_t(i), 1, 2, std::uint8_t(i), 0});
        WriteSeed(folder, number++, bytes);
    }
    // The mode count must match the modulo in CurveStep. Over the five targets the object pairs
    // cycle through none with native-less, native-less with real, and real with none. The
    // multiplier is the lower edge, -100000, and the constants are -25.16 and 1e30.
    for (std::uint8_t mode = 0; mode < 6; ++mode)
    {
        std::vector<std::uint8_t> bytes;
        for (std::uint8_t target = 0; target < 5; ++target)
            bytes.insert(bytes.end(), {3, 0, mode, 0xFA, std::uint8_t(target % 3),
                                       std::uint8_t((target + 1) % 3), 0x20, 0xFC, target});
        WriteSeed(folder, number++, bytes);
    }
    // Matches the modulo 7 in GradientStep. Here the object pair changes with the mode, not the
    // target, and both targets get the same one. The colours receive NaN and 10.36.
    for (std::uint8_t mode = 0; mode < 7; ++mode)
    {
        std::vector<std::uint8_t> bytes;
        for (std::uint8_t target = 0; target < 2; ++target)
            bytes.insert(bytes.end(), {4, 0, mode, std::uint8_t(mode % 3), std::uint8_t((mode + 1) % 3), 0xFD,
                                       0x80, target});
        WriteSeed(folder, number++, bytes);
    }
}

void Start()
{
    // Set before the engine starts, so the hook is already in place for anything logged during
    // startup.
    SetConsoleHook(&FuzzQuietConsole);
    levelfuzz::StartGameEngine(kProgram, {RA::kParticleSystemModuleFileName});
}
} // namespace particlepropertiesfuzz

// libFuzzer calls this once, before the first input. The engine started here stays up for the
// whole run, which is why RunOne has to clean up after itself.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    particlepropertiesfuzz::Start();
    FuzzWriteSeedsIfAsked("PARTICLE_PROPERTIES_SEED_DIR", &particlepropertiesfuzz::WriteSeeds);
    return 0;
}

// Returning at all means the input passed, as a broken check does not come back here; 0 is
// libFuzzer's normal result.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    particlepropertiesfuzz::RunOne(data, size);
    return 0;
}
