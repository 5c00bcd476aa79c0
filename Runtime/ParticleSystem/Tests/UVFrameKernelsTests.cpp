/*
 * Checks the kernels that turn particle ages and seeds into texture sheet frames against a model
 * written in double precision. For each particle the model forms start + frame × cycles, keeps the
 * fractional part and, for the one-row group, squeezes it into that row's share of [0, 1). Storage
 * and output array come from a small owner type that fills them from a seed, so a failure can be
 * repeated. Further tests pin down hand-computed edge cases, how far the kernels write and which
 * groups share a kernel.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/Tests/ParticleModelCurve.h"
#include "Runtime/ParticleSystem/Tests/ParticleReference.h"
#include "Runtime/ParticleSystem/modules/UVFrameKernels.h"

namespace
{
using namespace particle_reference;

// Lies outside the range of expected outputs, so a slot that still holds it was not written.
constexpr float kMarker = -7.0f;

// A storage of `count` particles with random ages and seeds, and an output array padded past the
// kernels' groups of four so writes beyond them show.
struct FrameWorld
{
    FrameWorld(size_t count, uint32_t seed) : storage(ParticleStorageCreate(kMemParticles))
    {
        // A constructor cannot use ASSERT, which returns from the function, so this is an EXPECT.
        EXPECT_TRUE(ParticleStorageResize(*storage, count));
        RefRandom random(seed);
        for (size_t i = 0; i < count; ++i)
        {
            storage->agePercent[i] = float(100.0 * random.Next01());
            storage->randomSeed[i] = random.Next();
        }
        out.assign(count + 8, kMarker);
    }
    ~FrameWorld() { ParticleStorageRelease(storage); }
    // The storage is owned through a raw pointer, and a copy would release it a second time.
    FrameWorld(const FrameWorld&) = delete;
    FrameWorld& operator=(const FrameWorld&) = delete;

    ParticleStorage* storage;
    std::vector<float> out;
};

// The three streams' offsets written out, not taken from the kernels' header: a particle keeps its
// frames and rows from one version to the next only while these stay as they are.
constexpr uint32_t kModelFrameStream = 0x13740583u;
// Each stream is added to the particle's seed, so changing one offset changes that draw for every
// particle and leaves the other two alone.
constexpr uint32_t kModelStartFrameStream = 0x56B3DBB0u;
constexpr uint32_t kModelRowStream = 0xAF502044u;

// Takes just the first number of a generator seeded with seed + stream. The sum wraps modulo 2^32,
// which is intended to match 32-bit seed arithmetic.
double Draw(uint32_t seed, uint32_t stream)
{
    RefRandom random(seed + stream);
    return random.Next01();
}

// The unwrapped value v = start + frame × cycles of one particle, in double precision.
double ModelUnwrapped(const ModelCurve& frame, const ModelCurve& start, double cycles, double age,
                      uint32_t seed)
{
    // Ages are percentages, curves run over [0, 1]. The start curve below is read at time 0
    // whatever the age, so a particle's start frame stays fixed for life.
    const double f = ModelValue(frame, age * 0.01, Draw(seed, kModelFrameStream));
    const double s = ModelValue(start, 0.0, Draw(seed, kModelStartFrameStream));
    return s + f * cycles;
}

// The row a one-row particle runs along: its start and share of [0, 1).
void ModelRow(const UVFrameRow& row, uint32_t seed, double& rowStart, double& share)
{
    share = 1.0 / double(row.tilesY);
    const double last = double(row.tilesY - 1);
    // A fixed row is clamped to the sheet: with 4 rows, index 7 becomes 3 and starts at 0.75, and
    // a negative index becomes 0. tilesX plays no part.
    const double k = row.rowIndex < 0 ? 0.0 : std::min(double(row.rowIndex), last);
    // The random draw is not clamped. When it is exactly 1, the floor below gives tilesY and the
    // row starts at 1, just past the sheet.
    const double q = row.randomRow ? Draw(seed, kModelRowStream) : k * share;
    rowStart = std::floor(double(row.tilesY) * q) * share;
}

// got is the fractional part of v (mapped into [rowStart, rowStart + share)) within 1e-5 relative
// to max(1, |v|); the distance is measured around the circle, as a value next to a whole number may
// round to either end of [0, 1).
void ExpectFrame(double got, double v, double rowStart, double share, size_t i, const char* what)
{
    ASSERT_GE(got, rowStart - 1e-6) << what << " particle " << i;
    ASSERT_LE(got, rowStart + share + 1e-6) << what << " particle " << i;
    const double p = (got - rowStart) / share;
    // Floor, not truncation, so negative values wrap upwards: -0.25 becomes 0.75.
    const double want = v - std::floor(v);
    double distance = std::fabs(p - want);
    // A result of 0.999999 against a wanted 0.000001 differs by 0.999998 on the line but by
    // 0.000002 around the circle.
    distance = std::min(distance, 1.0 - distance);
    // The allowance grows with |v| because a float has fewer bits left for the fraction as its
    // whole part grows.
    EXPECT_LE(distance, 1e-5 * std::max(1.0, std::fabs(v)))
        << what << " particle " << i << " got " << p << " want " << want << " v " << v;
}

struct GroupCase
{
    const char* name;
    UVFrameGroup group;
    UVFrameRow row;
};

// Every member (each layout group, each pair of forms, both row variants) through its dispatcher and
// through the kernel itself, over 10,000 particles, against the double-precision model.
TEST(UVFrameKernels, EveryMemberAgainstTheDoubleModel)
{
    // Not a multiple of four, so the last group is only partly filled and the padding behaviour is
    // covered as well.
    constexpr size_t kCount = 10001;
    const GroupCase groups[] = {
        {"sprite list", UVFrameGroup::SpriteList, {}},
        {"whole sheet", UVFrameGroup::WholeSheet, {}},
        {"one row, random", UVFrameGroup::OneRow, {true, 4, 3, 0}},
        {"one row, fixed", UVFrameGroup::OneRow, {false, 5, 4, 2}},
    };
    uint32_t seed = 29;
    for (const GroupCase& g : groups)
        for (CurveForm frameForm : kAllCurveForms)
            for (CurveForm startForm : kAllCurveForms)
            {
                SCOPED_TRACE(testing::Message() << g.name << " frame form " << int(frameForm)
                                                << " start form " << int(startForm));
                // Each combination gets its own particles, and its curves come from a second
                // generator, so the two sets of random numbers are separate.
                FrameWorld world(kCount, ++seed);
                RefRandom random(seed * 7919u);
                const ModelCurve frame = RandomModelCurve(random, frameForm, 1, -1.5, 2.0);
                const ModelCurve start = RandomModelCurve(random, startForm, 0, -0.5, 1.0);
                MinMaxCurve frameCurve, startCurve;
                ApplyModelCurve(frameCurve, frame);
                ApplyModelCurve(startCurve, start);
                // Makes sure the curve really has the form under test; otherwise the kernel picked
                // by form below would be given a curve of another kind.
                ASSERT_EQ(ChooseCurveForm(frameCurve), frameForm);
                ASSERT_EQ(ChooseCurveForm(startCurve), startForm);
                const float cycles = float(0.5 + 3.0 * random.Next01());

                // The dispatcher is chosen by group and frame form only and has to find the start
                // form from the curve it is called with. The kernel is looked up with both forms.
                const UVFrameFunction dispatch = UVFrameDispatch(g.group, frameForm);
                const UVFrameFunction kernel = UVFrameKernel(g.group, frameForm, startForm);
                ASSERT_NE(dispatch, nullptr);
                ASSERT_NE(kernel, nullptr);
                dispatch(cycles, frameCurve, startCurve, *world.storage, world.out.data(), g.row);
                std::vector<float> direct(world.out.size(), kMarker);
                kernel(cycles, frameCurve, startCurve, *world.storage, direct.data(), g.row);
                // Released before the per-particle checks, which may return early. From here on
                // only the model curves are needed.
                MinMaxCurveDestroy(frameCurve);
                MinMaxCurveDestroy(startCurve);

                const ParticleStorage& s = *world.storage;
                const bool oneRow = g.group == UVFrameGroup::OneRow;
                for (size_t i = 0; i < kCount; ++i)
                {
                    double rowStart = 0.0, share = 1.0;
                    if (oneRow)
                        ModelRow(g.row, s.randomSeed[i], rowStart, share);
                    const double v = ModelUnwrapped(frame, start, cycles, s.agePercent[i], s.randomSeed[i]);
                    ExpectFrame(world.out[i], v, rowStart, share, i, "dispatched");
                    // Compared bit for bit: both calls should end in the same kernel, so not even
                    // a rounding difference is allowed.
                    ASSERT_EQ(std::memcmp(&world.out[i], &direct[i], sizeof(float)), 0)
                        << "the dispatcher and the kernel differ at " << i;
                    // A failed ASSERT inside ExpectFrame returns from that helper only. Stopping
                    // here also avoids thousands of messages for one broken kernel.
                    if (HasFailure())
                        return;
                }
                // The last group ends at (10001 + 3) & ~3 = 10004. Slots 10001 to 10003 may be
                // written and are not checked; those from 10004 on must keep the marker.
                for (size_t i = (kCount + 3) & ~size_t(3); i < world.out.size(); ++i)
                    ASSERT_EQ(world.out[i], kMarker) << "written past the last group at " << i;
            }
}

// The first seed whose first row draw has all 23 low bits set (the draw is then exactly 1).
uint32_t SeedOfLargestRowDraw()
{
    // If the low bits are evenly spread, about one seed in 2^23 fits, so the limit of 2^28 leaves
    // room for some 32 hits.
    for (uint32_t seed = 0; seed < (1u << 28); ++seed)
    {
        RefRandom random(seed + kModelRowStream);
        if ((random.Next() & 0x7FFFFFu) == 0x7FFFFFu)
            return seed;
    }
    ADD_FAILURE() << "no seed found";
    return 0;
}

struct CurveSpec
{
    uint16_t state;
    float scalar, minScalar;
    LinearKeys keys;
};

void ApplySpec(MinMaxCurve& curve, const CurveSpec& spec)
{
    ModelCurve model;
    model.state = spec.state;
    model.scalar = spec.scalar;
    model.minScalar = spec.minScalar;
    // Only the upper keys are passed on, so a spec cannot describe a curve drawn between two key
    // sets.
    model.maxKeys = spec.keys;
    ApplyModelCurve(curve, model);
}

struct EdgeCase
{
    const char* name;
    UVFrameGroup group;
    // false: frameOverTime as the module's default (0.9999 × the unit ramp)
    bool frameGiven;
    CurveSpec frame;
    CurveSpec start;
    float cycles;
    UVFrameRow row;
    float age;
    bool largestRowDraw;
    double want;
};

TEST(UVFrameKernels, EdgeCases)
{
    const LinearKeys none;
    // Rises from 0.3 at time 0 to 0.9 at time 1. Reading it at the particle's age of 80 percent
    // would give 0.78 in place of the wanted 0.3.
    const LinearKeys rising{{0.0, 1.0}, {0.3, 0.9}};
    const CurveSpec zero{kCurveModeConstant, 0.0f, 0.0f, none};
    const CurveSpec half{kCurveModeConstant, 0.5f, 0.5f, none};
    // Some values traced: three cycles give 0.25 + 0.5 × 3 = 1.75, hence 0.75. A v of -0.25 wraps
    // to 0.75, and in row 0 of 2 that is 0.75 × 0.5 = 0.375. Row 3 of 4 gives 0.75 + 0.5 × 0.25 =
    // 0.875. The largest draw starts its row at 1 and gives 1 + 0.5 × 0.5 = 1.25. In the last case
    // the product of the tile counts, 2^40, would not fit 32 bits.
    const EdgeCase cases[] = {
        {"defaults at half the life",
         UVFrameGroup::WholeSheet,
         false,
         {},
         zero,
         1.0f,
         {},
         50.0f,
         false,
         0.49995},
        {"three cycles of constants",
         UVFrameGroup::SpriteList,
         true,
         half,
         {kCurveModeConstant, 0.25f, 0.25f, none},
         3.0f,
         {},
         10.0f,
         false,
         0.75},
        {"negative v, constants",
         UVFrameGroup::WholeSheet,
         true,
         {kCurveModeConstant, -0.25f, -0.25f, none},
         zero,
         1.0f,
         {},
         10.0f,
         false,
         0.75},
        {"negative v, two constants",
         UVFrameGroup::WholeSheet,
         true,
         {kCurveModeRandomConstants, -0.25f, -0.25f, none},
         zero,
         1.0f,
         {},
         10.0f,
         false,
         0.75},
        {"negative v, one row",
         UVFrameGroup::OneRow,
         true,
         {kCurveModeRandomConstants, -0.25f, -0.25f, none},
         zero,
         1.0f,
         {false, 4, 2, 0},
         10.0f,
         false,
         0.375},
        {"start curve read at time 0",
         UVFrameGroup::SpriteList,
         true,
         zero,
         {kCurveModeCurve, 1.0f, 1.0f, rising},
         1.0f,
         {},
         80.0f,
         false,
         0.3},
        {"one row 4 x 2, row 1",
         UVFrameGroup::OneRow,
         true,
         half,
         zero,
         1.0f,
         {false, 4, 2, 1},
         10.0f,
         false,
         0.75},
        {"row 7 of 4 uses row 3",
         UVFrameGroup::OneRow,
         true,
         half,
         zero,
         1.0f,
         {false, 4, 4, 7},
         10.0f,
         false,
         0.875},
        {"negative row uses row 0",
         UVFrameGroup::OneRow,
         true,
         half,
         zero,
         1.0f,
         {false, 4, 4, -3},
         10.0f,
         false,
         0.125},
        {"largest row draw ends the sheet",
         UVFrameGroup::OneRow,
         true,
         half,
         zero,
         1.0f,
         {true, 4, 2, 0},
         10.0f,
         true,
         1.25},
        {"huge tile counts stay finite",
         UVFrameGroup::OneRow,
         true,
         half,
         zero,
         1.0f,
         {false, 1 << 20, 1 << 20, 0},
         10.0f,
         false,
         0.5 / double(1 << 20)},
    };
    // Found once before the loop, as the search may go through millions of seeds.
    const uint32_t largest = SeedOfLargestRowDraw();
    for (const EdgeCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        FrameWorld world(3, 5);
        // The case is set on particle 1, inside a group, while its neighbours keep random ages and
        // seeds; a kernel that mixed up lanes would show.
        world.storage->agePercent[1] = c.age;
        if (c.largestRowDraw)
            world.storage->randomSeed[1] = largest;
        MinMaxCurve frame, start;
        if (c.frameGiven)
            ApplySpec(frame, c.frame);
        else
            MinMaxCurveInit(frame, kCurveModeCurve, kParticleFrameCurveLimit);
        ApplySpec(start, c.start);
        UVFrameRun(c.group, c.cycles, frame, start, *world.storage, world.out.data(), c.row);
        EXPECT_NEAR(world.out[1], c.want, 1e-6);
        EXPECT_TRUE(std::isfinite(world.out[1]));
        MinMaxCurveDestroy(frame);
        MinMaxCurveDestroy(start);
    }
}

// The kernels write whole groups of four from index 0: a count of 5 writes eight slots, 0 none.
TEST(UVFrameKernels, WritesWholeGroupsOfFour)
{
    const LinearKeys none;
    struct CountCase
    {
        size_t count;
        size_t written;
    };
    const CountCase counts[] = {{0, 0}, {5, 8}, {8, 8}};
    const UVFrameGroup groups[] = {UVFrameGroup::WholeSheet, UVFrameGroup::OneRow};
    const uint16_t frameStates[] = {kCurveModeConstant, kCurveModeRandomConstants};
    for (const CountCase& c : counts)
        for (UVFrameGroup group : groups)
            for (uint16_t state : frameStates)
            {
                SCOPED_TRACE(testing::Message()
                             << "count " << c.count << " group " << int(group) << " state " << state);
                FrameWorld world(c.count, 17);
                // Sixteen slots replace the usual padding so that even a count of 8 leaves two
                // whole groups to check.
                world.out.assign(16, kMarker);
                MinMaxCurve frame, start;
                // Both bounds are 0.5, so the random state gives 0.5 whatever the draw. The
                // padding lanes therefore have a known result, although their ages and seeds are
                // never set here.
                ApplySpec(frame, {state, 0.5f, 0.5f, none});
                ApplySpec(start, {kCurveModeConstant, 0.0f, 0.0f, none});
                UVFrameRun(group, 1.0f, frame, start, *world.storage, world.out.data(), {false, 2, 2, 0});
                // Row 0 of 2 covers the lower half, so 0.5 becomes 0.5 × 0.5 = 0.25.
                const float want = group == UVFrameGroup::OneRow ? 0.25f : 0.5f;
                for (size_t i = 0; i < world.out.size(); ++i)
                    EXPECT_EQ(world.out[i], i < c.written ? want : kMarker) << "slot " << i;
                MinMaxCurveDestroy(frame);
                MinMaxCurveDestroy(start);
            }
}

// The sprite-list and whole-sheet groups share their kernels; the one-row group has its own.
TEST(UVFrameKernels, SheetGroupsShareKernels)
{
    for (CurveForm frameForm : kAllCurveForms)
        for (CurveForm startForm : kAllCurveForms)
        {
            EXPECT_EQ(UVFrameKernel(UVFrameGroup::SpriteList, frameForm, startForm),
                      UVFrameKernel(UVFrameGroup::WholeSheet, frameForm, startForm));
            EXPECT_NE(UVFrameKernel(UVFrameGroup::OneRow, frameForm, startForm),
                      UVFrameKernel(UVFrameGroup::WholeSheet, frameForm, startForm));
        }
    // A group or form without a kernel gives null, which a caller has to check before calling
    // through the pointer.
    EXPECT_EQ(UVFrameDispatch(UVFrameGroup(7), CurveForm::Constant), nullptr);
    EXPECT_EQ(UVFrameKernel(UVFrameGroup::OneRow, CurveForm(9), CurveForm::Constant), nullptr);
}
} // namespace
