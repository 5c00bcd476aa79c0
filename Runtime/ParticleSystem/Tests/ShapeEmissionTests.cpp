/*
 * Tests how particle shapes place and direct new particles, four lanes at a time. Most emitter
 * tests seed the module's generator, copy its state into Draws, emit, and then replay the same
 * draws through a scalar model. Comparing the final generator states also proves that emitter and
 * model took the same number of steps. Other tests cover the lane maths, the statistical
 * distributions, spawn modes, transforms, direction blending, texture colours and the surface
 * sampling loop. The order of draws is part of the tested behaviour, so a model must change
 * together with its emitter.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/ParticleSystem/ParticleRandom.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"
#include "Runtime/ParticleSystem/modules/ShapeEmission.h"
#include "Runtime/ParticleSystem/modules/ShapeModule.h"

namespace
{
constexpr double kTwoPi = 6.283185307179586;

uint32_t BitsOf(float v)
{
    return std::bit_cast<uint32_t>(v);
}

float FromBits(uint32_t b)
{
    return std::bit_cast<float>(b);
}

// A storage of count particles at the origin with white colours, the optional rotation arrays on request.
struct Storage
{
    explicit Storage(size_t count, bool axes = false, bool rotation3D = false)
        : s(ParticleStorageCreate(kMemParticles))
    {
        if (axes)
            EnableAxisOfRotation(*s);
        if (rotation3D)
            Enable3DRotation(*s);
        // Leaves room for three more particles, because emitters write whole groups of four and
        // the last group can run past the count. With 13 particles the writes reach index 15.
        ParticleStorageReserve(*s, count + 3);
        ParticleStorageResize(*s, count);
        // Fills up to the capacity, not the count, so that the lanes past the last particle also
        // start with a defined colour.
        for (size_t i = 0; i < s->color.capacity(); ++i)
            s->color.data()[i] = ColorRGBA32(255, 255, 255, 255);
    }
    ~Storage() { ParticleStorageRelease(s); }
    ParticleStorage& operator*() { return *s; }
    ParticleStorage* operator->() { return s; }
    ParticleStorage* s;
};

ShapeEmitCall PlainCall(uint32_t count)
{
    // Timing and finishing settings keep their defaults; a test that needs others changes them on
    // the returned call.
    ShapeEmitCall call;
    call.first = 0;
    call.emissionCount = count;
    return call;
}

void Seed(ShapeModule& module, uint32_t seed)
{
    // The generator belongs to the module and advances with each emission that draws, so a test
    // seeds it before copying the state for a model.
    RandomX4Seed(module.random, &seed);
}

// The draws of the generator the emitters use, for a model to replay: one step per call, all four lanes.
struct Draws
{
    // Copies the state, so replaying draws leaves the module's own generator alone.
    explicit Draws(const XorshiftRandomX4& start) : state(start) {}
    std::array<double, 4> Next()
    {
        uint32_t words[4];
        RandomX4Step(state, words);
        std::array<double, 4> r;
        // Keeps the low 23 bits, which a float represents exactly, and multiplies in float before
        // widening, so the model starts from the same rounded value as the emitter.
        for (int j = 0; j < 4; ++j)
            r[j] = double(float(words[j] & 0x7fffffu) * FromBits(kShapeRandomUnitBits));
        return r;
    }
    // Also takes one step, but returns the whole words, for choices made with a remainder such as
    // the box face.
    std::array<uint32_t, 4> Raw()
    {
        std::array<uint32_t, 4> words;
        RandomX4Step(state, words.data());
        return words;
    }
    XorshiftRandomX4 state;
};

// q is the expected position and d the direction. d need not have unit length: the comparison
// divides it by its length.
struct Point
{
    double q[3];
    double d[3];
};

// The cube root as the emitters take it (a logarithm and power polynomial), in double precision.
double ModelCbrt(double w)
{
    // Repeats the approximation because a true cube root can differ by more than the model test
    // tolerates. For w = 1, frexp gives m = 0.5 and e = 1, so g, log2 and f are 0 and the result
    // is exactly 1.
    int e = 0;
    const double m = std::frexp(w, &e); // w = m · 2^e, m in [0.5, 1)
    const double g = 2.0 * m - 1.0;
    // The three coefficients add up to 1, so the logarithm has no visible jump where w crosses a
    // power of two. The two in the return line do the same for the power.
    const double log2 = double(e - 1) + g * (1.4379071 + g * (-0.63228822 + 0.19438113 * g));
    const double y = std::max(log2 / 3.0, -127.0);
    const double i = std::floor(y), f = y - i;
    return std::ldexp(1.0 + f * (0.68227011 + 0.31772992 * f), int(i));
}

// The spawn-mode value of particle k in double precision.
double ModelMode(int mode, double range, double step, double cur, double prev, double burstN, double k,
                 const EmissionTiming& timing, double r)
{
    // The range is first rounded up to whole steps: range 1 and step 0.3 give 1.2. A draw of 0.5
    // then lands on 0.6, and the top value 1.2 needs a draw of exactly 1.
    if (mode == kMultiModeRandom)
    {
        if (step > 0.0)
            return step * std::floor(step * std::ceil(range / step) * r / step);
        return range * r;
    }
    if (mode == kMultiModeBurstSpread)
    {
        // Spaces the particles evenly by their number; the caller's burstN decides whether the
        // last one reaches the end of the range.
        double v = range * k / burstN;
        if (step > 0.0)
            v = step * std::floor(v / step);
        return v;
    }
    // Must come before the walks below, which divide by the range.
    if (range == 0.0)
        return 0.0;
    // Spreads the particles over the frame's movement: f = 0 sits at the current progress and f =
    // 1 at the previous one. The clamp stops particles from running past the previous progress.
    const double f = std::clamp(double(timing.step) * (double(timing.first) + k), 0.0, 1.0);
    double walk = cur + (prev - cur) * f;
    if (step > 0.0)
        walk = step * std::floor(walk / step);
    if (mode == kMultiModeLoop)
    {
        // Wraps the walk into the range: with range 2 a walk of 2.5 gives 0.5. trunc rounds
        // towards zero, so a negative walk leaves a negative rest and needs one range added.
        double v = walk - range * std::trunc(walk / range);
        return v < 0.0 ? v + range : v;
    }
    // Folds the walk into a rise and a fall of one range each: 1.5 ranges give 2 - 1.5 - 0.000001
    // = 0.499999. The small amount keeps the turning point at 0.999999; at exactly 1 the floor
    // below would send it to 0.
    double p = walk / range;
    const double w = std::fabs(p - 2.0 * std::trunc(p / 2.0));
    p = w < 1.0 ? w : 2.0 - w - 0.000001;
    return range * (p - std::floor(p));
}

// A double-precision model of one emitter: four lanes of points from the draws and the particle numbers.
using EmitterModel = std::function<std::array<Point, 4>(const ShapeModule&, Draws&, const double k[4])>;

// One row of the model test: the shape and spawn mode to configure, and the model that predicts
// the result.
struct EmitterCase
{
    const char* name;
    int32_t type;
    int32_t mode;
    // Scale of the shape, for the tolerance.
    double size;
    EmitterModel model;
};

double ArcRange(const ShapeModule& m)
{
    // Converts the arc from degrees to radians; 270 gives three quarters of 2π.
    return double(m.arc.value) / 360.0 * kTwoPi;
}

double ArcBurst(const ShapeModule& m, uint32_t count)
{
    // On a full circle the end coincides with the start, so four particles take steps of 90°. An
    // open arc divides by count - 1 so that the last particle reaches its end: 180° and four
    // particles take steps of 60°. One particle on an open arc would divide by zero, so 1 is
    // returned.
    const double n = m.arc.value == 360.0f ? double(count) : double(count) - 1.0;
    return n <= 0.0 ? 1.0 : n;
}

std::array<double, 4> ArcValues(const ShapeModule& m, Draws& draws, const double k[4], uint32_t count,
                                const EmissionTiming& timing)
{
    const double range = ArcRange(m);
    std::array<double, 4> r{0.0, 0.0, 0.0, 0.0};
    // The other modes take no draw here. Drawing anyway would shift the later values and make the
    // generator states differ.
    if (m.arc.mode == kMultiModeRandom)
        r = draws.Next();
    std::array<double, 4> out;
    // Progress is kept in turns and the spread as a fraction of the arc, so both are converted to
    // radians here.
    for (int j = 0; j < 4; ++j)
        out[j] = ModelMode(m.arc.mode, range, range * m.arc.spread, m.arcProgress * kTwoPi,
                           m.previousArcProgress * kTwoPi, ArcBurst(m, count), k[j], timing, r[j]);
    return out;
}

constexpr uint32_t kModelCount = 10000;
// The step is 1 / 9999 for 10,000 particles, so the walk modes cover the whole way from current to
// previous progress, with the last particle at about f = 1.
const EmissionTiming kModelTiming{1.0f / 9999.0f, 0.0f};

std::array<Point, 4> SphereModel(const ShapeModule& m, Draws& draws, bool hemisphere)
{
    // The declarators are evaluated from left to right, so r1, r2 and r3 are the first, second and
    // third step. Swapping them would pair the draws with the wrong quantities.
    const auto r1 = draws.Next(), r2 = draws.Next(), r3 = draws.Next();
    const double inner = std::max(1.0 - m.radiusThickness, 0.001);
    std::array<Point, 4> p;
    for (int j = 0; j < 4; ++j)
    {
        const double phi = kTwoPi * r1[j];
        // A height drawn uniformly gives directions uniform over the sphere; the hemisphere keeps
        // the draw in 0..1 so that z is not negative.
        const double z = hemisphere ? r2[j] : 2.0 * r2[j] - 1.0;
        const double s = std::sqrt(std::max(1.0 - z * z, 0.0));
        // The thickness acts on the cubed radius, which fills the volume evenly. With a thickness
        // of 0.6 the cubed value runs from 1 down to 0.4, so the smallest radius is about 0.74 of
        // the full one, not 0.4.
        const double rho = m.radius.value * ModelCbrt(1.0 - r3[j] * (1.0 - inner));
        p[j] = {{rho * s * std::cos(phi), rho * s * std::sin(phi), rho * z},
                {s * std::cos(phi), s * std::sin(phi), z}};
    }
    return p;
}

std::array<Point, 4> ConeModel(const ShapeModule& m, Draws& draws, const double k[4], bool volume)
{
    // The order is fixed: the arc draw if the mode needs one, the radius, then either the two
    // direction draws or the one for the length.
    const auto theta = ArcValues(m, draws, k, kModelCount, kModelTiming);
    const auto r = draws.Next();
    std::array<double, 4> r1{}, r2{}, rl{};
    const double a = m.randomDirectionAmount;
    if (!volume && a > 0.0)
    {
        r1 = draws.Next();
        r2 = draws.Next();
    }
    if (volume)
        rl = draws.Next();
    const double inner = std::max(1.0 - m.radiusThickness, 0.001);
    const double alpha = m.angle * kTwoPi / 360.0;
    std::array<Point, 4> p;
    for (int j = 0; j < 4; ++j)
    {
        // The square root spreads points evenly over the disc's area. The lower bound of 0.001
        // leaves a tiny hole of radius 0.0316.
        const double rho = std::sqrt(1.0 - r[j] * (1.0 - inner));
        double lx = rho * std::cos(theta[j]), ly = rho * std::sin(theta[j]);
        Point& o = p[j];
        o.q[0] = m.radius.value * lx;
        o.q[1] = m.radius.value * ly;
        o.q[2] = 0.0;
        if (!volume && a > 0.0)
        {
            // Moves the point that sets the lean towards a random disc point by the amount a. The
            // position was stored before this, so random direction does not move the particle.
            const double rho2 = std::sqrt(1.0 - 0.999 * r2[j]);
            lx += (rho2 * std::cos(kTwoPi * r1[j]) - lx) * a;
            ly += (rho2 * std::sin(kTwoPi * r1[j]) - ly) * a;
        }
        // The lean grows with the distance from the axis: a particle on the rim tilts by the full
        // cone angle and one at the centre goes straight along z.
        o.d[0] = std::sin(alpha) * lx;
        o.d[1] = std::sin(alpha) * ly;
        o.d[2] = std::cos(alpha);
        if (volume)
        {
            // Inside the rim the direction is shorter than 1, so it is normalised first; the
            // travel is then a true distance of up to m.length.
            const double len = std::sqrt(o.d[0] * o.d[0] + o.d[1] * o.d[1] + o.d[2] * o.d[2]);
            for (int c = 0; c < 3; ++c)
                o.q[c] += o.d[c] / len * m.length * rl[j];
        }
    }
    return p;
}

std::array<Point, 4> CircleModel(const ShapeModule& m, Draws& draws, const double k[4])
{
    const auto theta = ArcValues(m, draws, k, kModelCount, kModelTiming);
    const auto r = draws.Next();
    // Here the thickness acts on the radius itself: 0.6 leaves a smallest radius of 0.4. The cone
    // applies it to the squared radius, where 0.6 gives about 0.63.
    const double inner = (1.0 - m.radiusThickness) * (1.0 - m.radiusThickness);
    std::array<Point, 4> p;
    for (int j = 0; j < 4; ++j)
    {
        const double rho = std::sqrt(inner + r[j] * (1.0 - inner));
        p[j] = {{m.radius.value * rho * std::cos(theta[j]), m.radius.value * rho * std::sin(theta[j]), 0.0},
                {std::cos(theta[j]), std::sin(theta[j]), 0.0}};
    }
    return p;
}

std::array<Point, 4> DonutModel(const ShapeModule& m, Draws& draws, const double k[4])
{
    const auto theta = ArcValues(m, draws, k, kModelCount, kModelTiming);
    const auto r1 = draws.Next(), r2 = draws.Next();
    const double inner = std::max(1.0 - m.radiusThickness, 0.001);
    std::array<Point, 4> p;
    for (int j = 0; j < 4; ++j)
    {
        // theta goes around the ring and phi around the tube. w runs linearly from the inner to
        // the outer tube radius, so the points are not even over the tube's section.
        const double phi = kTwoPi * r1[j], w = inner + (1.0 - inner) * r2[j];
        // Distance from the ring's axis: the main radius plus the tube's outward part. The
        // direction points out from the middle of the tube, not from the centre of the donut.
        const double ring = m.radius.value + m.donutRadius * w * std::cos(phi);
        p[j] = {{ring * std::cos(theta[j]), ring * std::sin(theta[j]), m.donutRadius * w * std::sin(phi)},
                {std::cos(theta[j]) * std::cos(phi), std::sin(theta[j]) * std::cos(phi), std::sin(phi)}};
    }
    return p;
}

std::array<Point, 4> EdgeModel(const ShapeModule& m, Draws& draws, const double k[4])
{
    std::array<double, 4> r{};
    if (m.radius.mode == kMultiModeRandom)
        r = draws.Next();
    const double range = m.radius.value;
    // The edge is open, so the divisor is count - 1 and a burst reaches both ends.
    const double burst = std::max(double(kModelCount) - 1.0, 1.0);
    std::array<Point, 4> p;
    for (int j = 0; j < 4; ++j)
    {
        const double x = ModelMode(m.radius.mode, range, range * m.radius.spread, m.radiusProgress,
                                   m.previousRadiusProgress, burst, k[j], kModelTiming, r[j]);
        // The mode works on 0 to radius, and this stretches the result to -radius to +radius. A
        // step of the spread therefore appears twice as long along the edge.
        p[j] = {{2.0 * x - range, 0.0, 0.0}, {0.0, 1.0, 0.0}};
    }
    return p;
}

std::array<Point, 4> BoxModel(Draws& draws)
{
    const auto r1 = draws.Next(), r2 = draws.Next(), r3 = draws.Next();
    std::array<Point, 4> p;
    for (int j = 0; j < 4; ++j)
        p[j] = {{r1[j] - 0.5, r2[j] - 0.5, r3[j] - 0.5}, {0.0, 0.0, 1.0}};
    return p;
}

std::array<Point, 4> BoxSurfaceModel(const ShapeModule& m, Draws& draws, bool edge)
{
    // Seven steps in a fixed order: three coordinates, one raw word for the axis, and three
    // thickness draws. A braced list is evaluated from left to right, so the axis order is
    // guaranteed.
    const std::array<double, 4> c[3] = {draws.Next(), draws.Next(), draws.Next()};
    const auto h = draws.Raw();
    const std::array<double, 4> e[3] = {draws.Next(), draws.Next(), draws.Next()};
    const double b[3] = {m.boxThickness.x, m.boxThickness.y, m.boxThickness.z};
    std::array<Point, 4> p;
    for (int j = 0; j < 4; ++j)
    {
        for (int a = 0; a < 3; ++a)
        {
            // The remainder picks one axis. For a shell that axis is snapped to a side and the
            // other two stay free; for an edge it stays free and the other two are snapped, which
            // is what face != edge selects.
            const bool face = h[j] % 3u == uint32_t(a);
            const double side = c[a][j] >= 0.5 ? 1.0 : 0.0;
            const double base = (face != edge) ? side : c[a][j];
            // Thickness shrinks the coordinate towards -0.5. A base of 1 with thickness 0.25 and a
            // draw of 1 ends at 0.25, while a base of 0 stays at -0.5.
            p[j].q[a] = base * (1.0 - b[a] * e[a][j]) - 0.5;
        }
        p[j].d[0] = p[j].d[1] = 0.0;
        p[j].d[2] = 1.0;
    }
    return p;
}

std::array<Point, 4> RectangleModel(Draws& draws)
{
    const auto r1 = draws.Next(), r2 = draws.Next();
    std::array<Point, 4> p;
    for (int j = 0; j < 4; ++j)
        p[j] = {{r1[j] - 0.5, r2[j] - 0.5, 0.0}, {0.0, 0.0, 1.0}};
    return p;
}

void Configure(ShapeModule& m, int32_t type, int32_t mode)
{
    // Sets every size to a value of its own, so that a model and an emitter using different fields
    // would disagree.
    m.type = type;
    m.radius.value = 2.0f;
    m.radiusThickness = 0.6f;
    m.angle = 30.0f;
    m.length = 3.0f;
    m.donutRadius = 0.5f;
    m.boxThickness = Vector3f(0.25f, 0.5f, 0.75f);
    m.arc.value = 270.0f;
    m.arc.mode = mode;
    m.radius.mode = mode;
    // Current and previous progress differ, so the loop and ping-pong walks cover a real distance.
    // Arc progress is in turns and radius progress in units of length.
    m.arcProgress = 0.3f;
    m.previousArcProgress = 0.1f;
    m.radiusProgress = 1.77f;
    m.previousRadiusProgress = 0.43f;
    // Giving a spread to the loop mode alone covers both the stepped and the smooth path of the
    // mode code.
    if (mode == kMultiModeLoop)
        m.arc.spread = m.radius.spread = 0.05f;
    // The plain cone gets random direction as well, which brings in its two additional draws.
    if (type == kShapeCone)
        m.randomDirectionAmount = 0.4f;
}
} // namespace

// ---- Lane maths ----------------------------------------------------------------------------------------

TEST(ShapeLaneMath, FourLaneFormsEqualTheirReferencesBitForBit)
{
    XorshiftRandom random;
    RandomSeed(random, 77);
    const float inf = std::numeric_limits<float>::infinity();
    // Holds both zeros, denormals, values beyond the 32-bit integer range, the infinities, NaN,
    // and the neighbours of 8388608 (2^23), from where floats have no fraction. These 20 and the
    // 4000 below divide by four, so the group loop leaves none out.
    std::vector<float> inputs = {0.0f,       -0.0f,  1.0f,       -1.0f,
                                 0.001f,     0.5f,   1e-30f,     1e-40f,
                                 3.0e7f,     127.5f, -0.75f,     -1e-40f,
                                 5e9f,       -5e9f,  8388607.5f, -8388607.5f,
                                 8388608.0f, inf,    -inf,       std::numeric_limits<float>::quiet_NaN()};
    for (int i = 0; i < 4000; ++i)
    {
        const float r = RandomFloat01(random);
        // Odd entries are spread over signs and magnitudes by a power of two from 2^-20 to 2^19;
        // even ones stay in the range the emitters draw from.
        inputs.push_back(i % 2 == 0 ? r : (r - 0.5f) * std::ldexp(1.0f, int(RandomStep(random) % 40) - 20));
    }
    // Stays open for the whole loop, so that the lane forms and their scalar references run under
    // the same floating-point mode.
    const LaneFlushToZeroScope flushToZero;
    for (size_t i = 0; i + 4 <= inputs.size(); i += 4)
    {
        const FloatLanes x = _mm_loadu_ps(&inputs[i]);
        // Rotates the lanes by one, so that each input is paired with its neighbour as y for the
        // arctangent; the first group pairs y = -0 with x = 0.
        const FloatLanes y = _mm_shuffle_ps(x, x, _MM_SHUFFLE(0, 3, 2, 1));
        // _mm_store_ps needs addresses that are multiples of 16.
        alignas(16) float sq[4], tr[4], fl[4], cb[4], at[4], ys[4];
        _mm_store_ps(sq, LaneSqrt(x));
        _mm_store_ps(tr, LaneTrunc(x));
        _mm_store_ps(fl, LaneFloor(x));
        _mm_store_ps(cb, LaneCbrt(lane_detail::Abs(x)));
        _mm_store_ps(at, LaneAtan2(y, x));
        _mm_store_ps(ys, y);
        for (int j = 0; j < 4; ++j)
        {
            const float v = inputs[i + j];
            SCOPED_TRACE(testing::Message() << "input " << v << " bits " << std::hex << BitsOf(v));
            // Comparing bits tells -0 from +0 and lets a NaN equal itself, which a float
            // comparison would not.
            EXPECT_EQ(BitsOf(sq[j]), BitsOf(LaneSqrtReference(v)));
            EXPECT_EQ(BitsOf(tr[j]), BitsOf(LaneTruncReference(v)));
            EXPECT_EQ(BitsOf(fl[j]), BitsOf(LaneFloorReference(v)));
            EXPECT_EQ(BitsOf(cb[j]), BitsOf(LaneCbrtReference(std::fabs(v))));
            EXPECT_EQ(BitsOf(at[j]), BitsOf(LaneAtan2Reference(ys[j], v)));
        }
    }
}

TEST(ShapeLaneMath, FormsFollowTheLibraryFunctions)
{
    const LaneFlushToZeroScope flushToZero;
    for (int i = 0; i <= 1000; ++i)
    {
        // Starts at 0.001, the smallest value the inner bound of the sphere and cone models lets
        // through.
        const float w = 0.001f + 0.999f * float(i) / 1000.0f;
        const float cb = _mm_cvtss_f32(LaneCbrt(_mm_set1_ps(w)));
        // The cube root is a coarse form and may be off by 0.6 %; the square root and arctangent
        // are held to about a millionth.
        EXPECT_NEAR(cb, std::cbrt(w), 0.006 * std::cbrt(w)) << w;
        const float sq = _mm_cvtss_f32(LaneSqrt(_mm_set1_ps(w)));
        EXPECT_NEAR(sq, std::sqrt(w), 1e-6f) << w;
        const float angle = float(kTwoPi) * float(i) / 1000.0f - 3.14159f;
        const float y = std::sin(angle), x = std::cos(angle);
        EXPECT_NEAR(_mm_cvtss_f32(LaneAtan2(_mm_set1_ps(y), _mm_set1_ps(x))), std::atan2(y, x), 2e-6)
            << angle;
    }
    // Values the shapes depend on exactly: a cube root of 1 keeps a zero-thickness sphere on its
    // radius, and an arctangent of (0, 0) must be 0, not NaN.
    EXPECT_EQ(_mm_cvtss_f32(LaneCbrt(_mm_set1_ps(1.0f))), 1.0f);
    EXPECT_EQ(_mm_cvtss_f32(LaneSqrt(_mm_set1_ps(0.0f))), 0.0f);
    EXPECT_EQ(_mm_cvtss_f32(LaneAtan2(_mm_set1_ps(0.0f), _mm_set1_ps(0.0f))), 0.0f);
    EXPECT_FLOAT_EQ(_mm_cvtss_f32(LaneAtan2(_mm_set1_ps(0.0f), _mm_set1_ps(-1.0f))), kShapePi);
}

TEST(ShapeEmission, RandomStepMatchesTheGenerator)
{
    XorshiftRandomX4 a, b;
    const uint32_t seed = 12345;
    RandomX4Seed(a, &seed);
    // Both generators start from one state, so a difference in any of the 100 steps comes from the
    // lane version of the step.
    b = a;
    for (int i = 0; i < 100; ++i)
    {
        alignas(16) uint32_t fast[4];
        uint32_t expected[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(fast), ShapeRandomStep(a));
        RandomX4Step(b, expected);
        for (int j = 0; j < 4; ++j)
            ASSERT_EQ(fast[j], expected[j]);
    }
}

// ---- Construction --------------------------------------------------------------------------------------

TEST(ShapeEmission, ConstructionSeedsTheGeneratorAndResetKeepsIt)
{
    ShapeModule m;
    for (int j = 0; j < 4; ++j)
    {
        // The four lanes of a new module hold the same words, so they would draw the same numbers
        // until the generator is seeded.
        EXPECT_EQ(m.random.x[j], 0u);
        EXPECT_EQ(m.random.y[j], 1u);
        EXPECT_EQ(m.random.z[j], 1812433254u);
        EXPECT_EQ(m.random.w[j], 1900727103u);
    }
    EXPECT_TRUE(m.enabled);
    Seed(m, 9);
    const XorshiftRandomX4 seeded = m.random;
    m.arcProgress = 0.5f;
    m.previousRadiusProgress = 0.25f;
    m.type = kShapeBox;
    // A reset returns the settings and the walk progress to their defaults but must not rewind the
    // random sequence, hence the state saved beforehand.
    m.ResetDefaults();
    EXPECT_EQ(std::memcmp(&seeded, &m.random, sizeof seeded), 0);
    EXPECT_EQ(m.arcProgress, 0.0f);
    EXPECT_EQ(m.previousRadiusProgress, 0.0f);
    EXPECT_EQ(m.type, kShapeCone);
    EXPECT_EQ(m.cachedSurface, nullptr);
    EXPECT_EQ(m.cachedTexture, nullptr);
}

TEST(ShapeEmission, UnlinkMeshUserNodeTakesTheModuleOutOfItsRing)
{
    ShapeModule a, b;
    // The ring is linked by hand with a bare node as its head, so the test depends on nothing but
    // UnlinkMeshUserNode.
    ShapeMeshUserNode head;
    // head <-> a <-> b <-> head
    head.next = &a.meshUserNode;
    a.meshUserNode.previous = &head;
    a.meshUserNode.next = &b.meshUserNode;
    b.meshUserNode.previous = &a.meshUserNode;
    b.meshUserNode.next = &head;
    head.previous = &b.meshUserNode;
    a.UnlinkMeshUserNode();
    EXPECT_EQ(head.next, &b.meshUserNode);
    EXPECT_EQ(b.meshUserNode.previous, &head);
    EXPECT_EQ(a.meshUserNode.previous, nullptr);
    EXPECT_EQ(a.meshUserNode.next, nullptr);
    a.UnlinkMeshUserNode(); // not linked: nothing happens
    EXPECT_EQ(head.next, &b.meshUserNode);
    // A copy must not take over the links: the neighbours still point at b, and a second node
    // claiming the same place would damage the ring when unlinked.
    const ShapeModule copy = b;
    EXPECT_EQ(copy.meshUserNode.previous, nullptr);
}

// ---- Dispatch ------------------------------------------------------------------------------------------

TEST(ShapeEmission, TypesWithoutAnEmitterChangeNothing)
{
    // Besides the named types, 21 and -1 stand for numbers without a meaning here and must fall
    // through in the same way.
    const int32_t types[] = {kShapeSphereShell,
                             kShapeHemisphereShell,
                             kShapeConeShell,
                             kShapeConeVolumeShell,
                             kShapeCircleEdge,
                             kShapeMesh,
                             kShapeSprite,
                             kShapeSkinnedMeshRenderer,
                             21,
                             -1};
    for (int32_t type : types)
    {
        SCOPED_TRACE(type);
        ShapeModule m;
        m.type = type;
        Seed(m, 3);
        const XorshiftRandomX4 before = m.random;
        Storage s(8);
        for (size_t i = 0; i < 8; ++i)
        {
            s->position[0][i] = float(i);
            s->velocity[2][i] = 2.0f;
        }
        EmitShape(m, *s, PlainCall(8));
        // An unchanged generator shows that no group was started, which the unchanged arrays alone
        // would not prove.
        EXPECT_EQ(std::memcmp(&before, &m.random, sizeof before), 0);
        for (size_t i = 0; i < 8; ++i)
        {
            EXPECT_EQ(s->position[0][i], float(i));
            EXPECT_EQ(s->velocity[2][i], 2.0f);
        }
    }
}

TEST(ShapeEmission, TwoGroupsFromIndexEightOfThirteen)
{
    ShapeModule m;
    m.type = kShapeBox;
    Seed(m, 5);
    Storage s(13);
    ParticleSystemState state;
    Matrix4x4f identity;
    Matrix4x4fSetIdentity(identity);
    const EmissionTiming timing;
    XorshiftRandomX4 expected = m.random;
    // Five particles from index 8 need two groups, which write slots 8 to 15 although the storage
    // holds 13.
    m.Emit(state, *s, timing, identity, 8, 0, 5);
    // Two groups, three draws each.
    for (int i = 0; i < 6; ++i)
        ShapeRandomStep(expected);
    EXPECT_EQ(std::memcmp(&expected, &m.random, sizeof expected), 0);
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(s->position[0][i], 0.0f);
    // Goes through data() because slots 13 to 15 lie past the count, in the reserved space.
    for (size_t i = 8; i < 16; ++i)
    {
        EXPECT_NE(s->position[0].data()[i], 0.0f) << i;
        EXPECT_EQ(s->velocity[2].data()[i], 1.0f) << i;
    }
    // Nothing at or past the count.
    const XorshiftRandomX4 after = m.random;
    m.Emit(state, *s, timing, identity, 13, 0, 0);
    EXPECT_EQ(std::memcmp(&after, &m.random, sizeof after), 0);
}

// ---- Emitters against a double-precision model ---------------------------------------------------------

TEST(ShapeEmitters, MatchTheirDoublePrecisionModels)
{
    // The lambdas bring models with different parameters to the one signature of EmitterModel and
    // drop what a model does not use.
    const auto sphere = [](const ShapeModule& m, Draws& d, const double*)
    { return SphereModel(m, d, false); };
    const auto hemisphere = [](const ShapeModule& m, Draws& d, const double*)
    { return SphereModel(m, d, true); };
    const auto cone = [](const ShapeModule& m, Draws& d, const double* k)
    { return ConeModel(m, d, k, false); };
    const auto volume = [](const ShapeModule& m, Draws& d, const double* k)
    { return ConeModel(m, d, k, true); };
    const auto box = [](const ShapeModule&, Draws& d, const double*) { return BoxModel(d); };
    const auto shell = [](const ShapeModule& m, Draws& d, const double*)
    { return BoxSurfaceModel(m, d, false); };
    const auto edges = [](const ShapeModule& m, Draws& d, const double*)
    { return BoxSurfaceModel(m, d, true); };
    const auto rectangle = [](const ShapeModule&, Draws& d, const double*) { return RectangleModel(d); };
    std::vector<EmitterCase> cases = {
        {"sphere", kShapeSphere, 0, 2.0, sphere},
        {"hemisphere", kShapeHemisphere, 0, 2.0, hemisphere},
        {"box", kShapeBox, 0, 1.0, box},
        {"box shell", kShapeBoxShell, 0, 1.0, shell},
        {"box edge", kShapeBoxEdge, 0, 1.0, edges},
        {"rectangle", kShapeRectangle, 0, 1.0, rectangle},
    };
    const char* modeNames[] = {"random", "loop", "ping-pong", "burst"};
    // These five shapes use a spawn mode, so they are tested once for each; the shapes listed
    // above ignore it and appear once.
    for (int mode = 0; mode < 4; ++mode)
    {
        cases.push_back({modeNames[mode], kShapeCone, mode, 2.0, cone});
        cases.push_back({modeNames[mode], kShapeConeVolume, mode, 5.0, volume});
        cases.push_back({modeNames[mode], kShapeCircle, mode, 2.0, CircleModel});
        cases.push_back({modeNames[mode], kShapeDonut, mode, 2.5, DonutModel});
        cases.push_back({modeNames[mode], kShapeEdge, mode, 2.0, EdgeModel});
    }
    for (const EmitterCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " " << c.name);
        ShapeModule m;
        Configure(m, c.type, c.mode);
        Seed(m, 2024);
        // Must be copied after seeding and before EmitShape, which advances the module's
        // generator.
        Draws draws(m.random);
        Storage s(kModelCount);
        ShapeEmitCall call = PlainCall(kModelCount);
        call.timing = kModelTiming;
        EmitShape(m, *s, call);
        // Float error grows with the size of the shape, so the limit does too: the cone volume has
        // size 5, its radius of 2 plus its length of 3.
        const double tolerance = 1e-5 * c.size;
        int failures = 0;
        // Gives up after about five mismatches, since one wrong draw spoils the particles after it
        // and would flood the log.
        for (size_t i = 0; i < kModelCount && failures < 5; i += 4)
        {
            const double k[4] = {double(i), double(i + 1), double(i + 2), double(i + 3)};
            const std::array<Point, 4> expected = c.model(m, draws, k);
            for (size_t j = 0; j < 4 && i + j < kModelCount; ++j)
            {
                const Point& e = expected[j];
                const double length = std::sqrt(e.d[0] * e.d[0] + e.d[1] * e.d[1] + e.d[2] * e.d[2]);
                for (int a = 0; a < 3; ++a)
                {
                    const double q = s->position[a][i + j], v = s->velocity[a][i + j];
                    if (std::fabs(q - e.q[a]) > tolerance || std::fabs(v - e.d[a] / length) > 1e-5)
                    {
                        ADD_FAILURE()
                            << "particle " << i + j << " axis " << a << ": position " << q << " model "
                            << e.q[a] << ", direction " << v << " model " << e.d[a] / length;
                        ++failures;
                    }
                }
            }
        }
        // Equal states mean equal numbers of steps. This catches an unused extra draw, which the
        // positions of the last group could not reveal.
        EXPECT_EQ(std::memcmp(&draws.state, &m.random, sizeof draws.state), 0)
            << "the draws differ in number";
    }
}

// ---- Distributions -------------------------------------------------------------------------------------

namespace
{
// The largest distance between the sample's distribution and cdf.
double KolmogorovSmirnov(std::vector<double> sample, const std::function<double(double)>& cdf)
{
    // The sample is taken by value because it is sorted here.
    std::sort(sample.begin(), sample.end());
    double worst = 0.0;
    const double n = double(sample.size());
    for (size_t i = 0; i < sample.size(); ++i)
    {
        const double f = cdf(sample[i]);
        // The sample's distribution jumps from i / n to (i + 1) / n at the i-th value, so the gap
        // is measured on both sides of the jump.
        worst = std::max({worst, std::fabs(f - double(i) / n), std::fabs(double(i + 1) / n - f)});
    }
    return worst;
}

// The critical distance at the 1 % level.
double KolmogorovSmirnovLimit(size_t n)
{
    // For 10,000 values the limit is 1.628 / 100 = 0.0163. The seeds are fixed, so a test either
    // passes on every run or fails on every run.
    return 1.628 / std::sqrt(double(n));
}
} // namespace

TEST(ShapeDistributions, SphereRadiiFollowTheCubeRootLaw)
{
    ShapeModule m;
    m.type = kShapeSphere;
    m.radius.value = 3.0f;
    m.radiusThickness = 1.0f;
    Seed(m, 42);
    Storage s(kModelCount);
    EmitShape(m, *s, PlainCall(kModelCount));
    std::vector<double> radii;
    for (size_t i = 0; i < kModelCount; ++i)
        radii.push_back(std::sqrt(double(s->position[0][i]) * s->position[0][i] +
                                  double(s->position[1][i]) * s->position[1][i] +
                                  double(s->position[2][i]) * s->position[2][i]) /
                        3.0);
    // radius³ is uniform on [0.001, 1]
    const auto cdf = [](double x) { return std::clamp((x * x * x - 0.001) / 0.999, 0.0, 1.0); };
    EXPECT_LT(KolmogorovSmirnov(radii, cdf), KolmogorovSmirnovLimit(radii.size()));
    // The cube root of 0.001 is 0.1; the limit sits slightly lower to allow for the approximate
    // cube root.
    EXPECT_GT(*std::min_element(radii.begin(), radii.end()), 0.0995);
    // A uniform radius is far from the law.
    std::vector<double> uniform;
    // A counter-check that the statistic can reject: evenly spaced radii differ from the law by
    // about 0.34 near 0.6, far above the limit of 0.0163.
    for (size_t i = 0; i < kModelCount; ++i)
        uniform.push_back(0.1 + 0.9 * double(i) / kModelCount);
    EXPECT_GT(KolmogorovSmirnov(uniform, cdf), KolmogorovSmirnovLimit(uniform.size()));
}

TEST(ShapeDistributions, ConeBaseIsAUniformDisc)
{
    ShapeModule m;
    m.type = kShapeCone;
    m.radius.value = 2.0f;
    m.radiusThickness = 1.0f;
    Seed(m, 7);
    Storage s(kModelCount);
    EmitShape(m, *s, PlainCall(kModelCount));
    std::vector<double> area, angle;
    for (size_t i = 0; i < kModelCount; ++i)
    {
        const double x = s->position[0][i] / 2.0, y = s->position[1][i] / 2.0;
        // On an evenly filled disc the squared distance from the centre is uniform, so it can be
        // tested against a straight line.
        area.push_back(x * x + y * y);
        // atan2 returns -π to π; adding π moves the angle into 0 to 2π, as the distribution
        // function below expects.
        angle.push_back(std::atan2(y, x) + kTwoPi / 2.0);
        EXPECT_EQ(s->position[2][i], 0.0f);
    }
    // Area uniform over the disc (with its tiny hole of 0.001) and every angle as likely.
    EXPECT_LT(KolmogorovSmirnov(area, [](double a) { return std::clamp((a - 0.001) / 0.999, 0.0, 1.0); }),
              KolmogorovSmirnovLimit(area.size()));
    EXPECT_LT(KolmogorovSmirnov(angle, [](double a) { return std::clamp(a / kTwoPi, 0.0, 1.0); }),
              KolmogorovSmirnovLimit(angle.size()));
}

TEST(ShapeDistributions, BoxShellFacesAreEquallyLikely)
{
    ShapeModule m;
    m.type = kShapeBoxShell;
    Seed(m, 11);
    Storage s(12000);
    EmitShape(m, *s, PlainCall(12000));
    int faces[6] = {0, 0, 0, 0, 0, 0};
    for (size_t i = 0; i < 12000; ++i)
    {
        int on = 0;
        for (int a = 0; a < 3; ++a)
        {
            const float c = s->position[a][i];
            ASSERT_GE(c, -0.5f);
            ASSERT_LE(c, 0.5f);
            // Exact equality works because a snapped coordinate is 0 or 1 minus 0.5. It needs the
            // default box thickness to be zero.
            if (c == -0.5f || c == 0.5f)
            {
                // Faces are numbered 2 × axis for the lower side and one more for the upper one.
                // With 12,000 particles and six faces about 2000 fall on each.
                ++faces[2 * a + (c > 0.0f ? 1 : 0)];
                ++on;
            }
        }
        EXPECT_GE(on, 1) << i;
    }
    // χ² with 5 degrees of freedom at 1 %: 15.09.
    double chi2 = 0.0;
    for (int f : faces)
        chi2 += (f - 2000.0) * (f - 2000.0) / 2000.0;
    EXPECT_LT(chi2, 15.09);
}

// ---- Edge cases ----------------------------------------------------------------------------------------

namespace
{
float AngleOf(const ParticleStorage& s, size_t i)
{
    // Returns degrees from 0 to 360, so -90 becomes 270. Angles down to -0.001 are left alone, so
    // that a rounding error just below 0 does not turn into nearly 360.
    double a = std::atan2(double(s.position[1][i]), double(s.position[0][i])) * 360.0 / kTwoPi;
    return float(a < -1e-3 ? a + 360.0 : a);
}
} // namespace

TEST(ShapeEmitters, BurstSpreadAndSpreadAngles)
{
    struct Case
    {
        float arc;
        int32_t mode;
        float spread;
        uint32_t count;
        std::vector<float> angles; // empty: every angle a multiple of 90°
    };
    // The full circle takes steps of 360 / 4 = 90°, while the open arc of 180° takes 180 / 3 = 60°
    // and includes its end. The random case has a spread of 0.25, which allows multiples of 90°
    // and nothing between.
    const Case cases[] = {
        {360.0f, kMultiModeBurstSpread, 0.0f, 4, {0.0f, 90.0f, 180.0f, 270.0f}},
        {180.0f, kMultiModeBurstSpread, 0.0f, 4, {0.0f, 60.0f, 120.0f, 180.0f}},
        {360.0f, kMultiModeBurstSpread, 0.0f, 1, {0.0f}},
        {360.0f, kMultiModeRandom, 0.25f, 400, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "arc " << c.arc << " mode " << c.mode << " count " << c.count);
        ShapeModule m;
        m.type = kShapeCircle;
        // Zero thickness puts the particles on the rim, so the angle is never taken from a point
        // close to the centre.
        m.radiusThickness = 0.0f;
        m.arc.value = c.arc;
        m.arc.mode = c.mode;
        m.arc.spread = c.spread;
        Seed(m, 1);
        Storage s(c.count);
        EmitShape(m, *s, PlainCall(c.count));
        for (size_t i = 0; i < c.count; ++i)
        {
            const float angle = AngleOf(*s, i);
            if (!c.angles.empty())
                EXPECT_NEAR(angle, c.angles[i], 1e-3f) << i;
            else
            {
                const float steps = angle / 90.0f;
                EXPECT_NEAR(steps, std::round(steps), 1e-4f) << angle;
            }
        }
    }
}

TEST(ShapeEmitters, EdgeWalks)
{
    struct Case
    {
        int32_t mode;
        float radius;
        float current, previous;
        EmissionTiming timing;
        std::vector<float> positions;
    };
    // In the loop row the walk goes 0.75, 0.625, 0.5 and becomes 2x - 2 = -0.5, -0.75, -1. In the
    // second row 1.5 folds back to 0.499999, hence -0.000002. A walk of 2.5 is 0.5 on its third
    // pass and gives 0.
    const Case cases[] = {
        {kMultiModeLoop, 2.0f, 0.75f, 0.5f, {0.5f, 0.0f}, {-0.5f, -0.75f, -1.0f}},
        {kMultiModePingPong, 1.0f, 1.5f, 1.5f, {0.0f, 0.0f}, {-0.000002f}},
        {kMultiModePingPong, 1.0f, 2.5f, 2.5f, {0.0f, 0.0f}, {0.0f}},
        {kMultiModeBurstSpread, 2.0f, 0.0f, 0.0f, {0.0f, 0.0f}, {-2.0f, 0.0f, 2.0f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " walk " << c.current);
        ShapeModule m;
        m.type = kShapeEdge;
        m.radius.value = c.radius;
        m.radius.mode = c.mode;
        m.radiusProgress = c.current;
        m.previousRadiusProgress = c.previous;
        // No seeding is needed, because an edge takes a draw in the random mode alone and none of
        // the rows uses it.
        Storage s(c.positions.size());
        ShapeEmitCall call = PlainCall(uint32_t(c.positions.size()));
        call.timing = c.timing;
        EmitShape(m, *s, call);
        for (size_t i = 0; i < c.positions.size(); ++i)
        {
            EXPECT_NEAR(s->position[0][i], c.positions[i], 2e-7f) << i;
            EXPECT_EQ(s->velocity[1][i], 1.0f);
        }
    }
}

TEST(ShapeEmitters, ZeroRangeWalksGiveZero)
{
    for (int32_t mode : {kMultiModeLoop, kMultiModePingPong})
    {
        SCOPED_TRACE(mode);
        ShapeModule m;
        m.type = kShapeCircle;
        // With an arc of 0 the walk would be divided by zero. The angle has to come out as 0, not
        // NaN, although the progress values are not zero.
        m.arc.value = 0.0f;
        m.arc.mode = mode;
        m.radiusThickness = 0.0f;
        m.arcProgress = 0.3f;
        m.previousArcProgress = 0.1f;
        Storage s(4);
        ShapeEmitCall call = PlainCall(4);
        call.timing = {0.25f, 0.0f};
        EmitShape(m, *s, call);
        for (size_t i = 0; i < 4; ++i)
        {
            // Angle 0 on the rim of the default radius 1 is the point (1, 0).
            EXPECT_NEAR(s->position[0][i], 1.0f, 1e-6f);
            EXPECT_EQ(s->position[1][i], 0.0f);
        }
    }
}

TEST(ShapeEmitters, RadiusThicknessBounds)
{
    struct Case
    {
        int32_t type;
        float thickness;
        double minimum, maximum; // of the distance from the centre (the disc's in x and y), radius 1
    };
    // The smallest radii at full thickness differ by shape: the cube root of 0.001 is 0.1 for the
    // sphere, its square root 0.0316 for the cone, and the circle reaches 0.
    const Case cases[] = {
        {kShapeSphere, 0.0f, 0.9999, 1.0001}, {kShapeHemisphere, 0.0f, 0.9999, 1.0001},
        {kShapeCone, 0.0f, 0.9999, 1.0001},   {kShapeCircle, 0.0f, 0.9999, 1.0001},
        {kShapeSphere, 1.0f, 0.0995, 1.0001}, {kShapeCone, 1.0f, 0.0315, 1.0001},
        {kShapeCircle, 1.0f, 0.0, 1.0001},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " thickness " << c.thickness);
        ShapeModule m;
        m.type = c.type;
        m.radiusThickness = c.thickness;
        Seed(m, 99);
        Storage s(2000);
        EmitShape(m, *s, PlainCall(2000));
        double lo = 10.0, hi = 0.0;
        for (size_t i = 0; i < 2000; ++i)
        {
            const double x = s->position[0][i], y = s->position[1][i], z = s->position[2][i];
            const double r = std::sqrt(x * x + y * y + z * z);
            lo = std::min(lo, r);
            hi = std::max(hi, r);
            if (c.type == kShapeHemisphere)
            {
                EXPECT_GE(z, 0.0);
            }
        }
        EXPECT_GE(lo, c.minimum);
        EXPECT_LE(hi, c.maximum);
        // Shows that the inner region is really filled. For the sphere about 0.7 % of the volume
        // lies within a radius of 0.2, some 14 of the 2000 particles.
        EXPECT_LT(lo, c.minimum + 0.1);
    }
}

TEST(ShapeEmitters, BoxShellAndEdgeWithoutThickness)
{
    for (int32_t type : {kShapeBoxShell, kShapeBoxEdge})
    {
        ShapeModule m;
        m.type = type;
        Seed(m, 4);
        Storage s(1000);
        EmitShape(m, *s, PlainCall(1000));
        for (size_t i = 0; i < 1000; ++i)
        {
            int on = 0;
            // A coordinate on a side is exactly ±0.5, so it can be counted by equality.
            for (int a = 0; a < 3; ++a)
                on += std::fabs(s->position[a][i]) == 0.5f ? 1 : 0;
            // On a face: at least one coordinate on the box; on an edge: at least two.
            EXPECT_GE(on, type == kShapeBoxShell ? 1 : 2) << i;
        }
    }
}

TEST(ShapeEmission, DirectionBlends)
{
    // Random direction 1 on a sphere: the direction is the uniform draw after the three point draws.
    ShapeModule m;
    m.type = kShapeSphere;
    Seed(m, 8);
    Draws draws(m.random);
    Storage s(4);
    ShapeEmitCall call = PlainCall(4);
    // An amount of 1 replaces the shape's own direction completely, which leaves the uniform draw
    // as the sole source of the velocity.
    call.settings.randomDirectionAmount = 1.0f;
    EmitShape(m, *s, call);
    // Skips the three steps that placed the points; the two that follow belong to the random
    // direction.
    for (int i = 0; i < 3; ++i)
        draws.Next();
    const auto r1 = draws.Next(), r2 = draws.Next();
    for (size_t j = 0; j < 4; ++j)
    {
        const double z = 2.0 * r2[j] - 1.0, sxy = std::sqrt(1.0 - z * z);
        EXPECT_NEAR(s->velocity[0][j], sxy * std::cos(kTwoPi * r1[j]), 1e-5);
        EXPECT_NEAR(s->velocity[1][j], sxy * std::sin(kTwoPi * r1[j]), 1e-5);
        EXPECT_NEAR(s->velocity[2][j], z, 1e-5);
    }
    EXPECT_EQ(std::memcmp(&draws.state, &m.random, sizeof m.random), 0);

    // Spherical direction 1 on a box: from the centre to the particle; at the centre (0, 0, 1).
    ShapeFinishSettings settings;
    settings.sphericalDirectionAmount = 1.0f;
    ShapeBatch batch;
    // Lane 0 lies at the centre, where no direction can be derived and the given one has to stay.
    // Lane 1 has length 0.5, so (0.3, 0.4) becomes (0.6, 0.8).
    batch.position[0] = _mm_setr_ps(0.0f, 0.3f, 0.0f, -0.2f);
    batch.position[1] = _mm_setr_ps(0.0f, 0.4f, 0.0f, 0.0f);
    batch.position[2] = _mm_setr_ps(0.0f, 0.0f, -0.5f, 0.0f);
    for (int a = 0; a < 3; ++a)
        batch.direction[a] = _mm_set1_ps(a == 2 ? 1.0f : 0.0f);
    Storage t(4);
    // Calls the finishing step directly with a hand-made batch, since no seeded emitter would
    // place a particle exactly at the centre.
    FinishShapeBatch(settings, *t, 0, batch, m.random);
    const float expected[4][3] = {{0, 0, 1}, {0.6f, 0.8f, 0}, {0, 0, -1}, {-1, 0, 0}};
    for (size_t j = 0; j < 4; ++j)
        for (int a = 0; a < 3; ++a)
            EXPECT_NEAR(t->velocity[a][j], expected[j][a], 1e-6f) << j << " " << a;
}

TEST(ShapeEmission, RotatedCircleLiesInTheZYPlane)
{
    ShapeModule m;
    m.type = kShapeCircle;
    // A quarter turn about y carries the circle's x axis onto z, so x has to vanish while y and z
    // keep the shape.
    m.m_Rotation = Vector3f(0.0f, 90.0f, 0.0f);
    Seed(m, 21);
    Storage s(100);
    ParticleSystemState state;
    Matrix4x4f identity;
    Matrix4x4fSetIdentity(identity);
    m.Emit(state, *s, EmissionTiming(), identity, 0, 0, 100);
    double spread = 0.0;
    for (size_t i = 0; i < 100; ++i)
    {
        EXPECT_NEAR(s->position[0][i], 0.0f, 1e-6f);
        spread = std::max(spread, double(std::fabs(s->position[2][i])));
    }
    // Without this a shape collapsed to a point would also pass the check on x.
    EXPECT_GT(spread, 0.5);
}

TEST(ShapeEmission, ShapeAndEmitterTransformsAndScale)
{
    ShapeModule m;
    m.type = kShapeRectangle;
    m.m_Position = Vector3f(1.0f, 2.0f, 3.0f);
    m.m_Scale = Vector3f(2.0f, 4.0f, 1.0f);
    Seed(m, 6);
    Draws draws(m.random);
    Storage s(4);
    ParticleSystemState state;
    // Multiplies with the module's own scale: (2, 4, 1) × (1, 0.5, 1) = (2, 2, 1), which is the
    // factor 2 on both axes in the expectations below.
    state.shapeScale = Vector3f(1.0f, 0.5f, 1.0f);
    Matrix4x4f emitter;
    Matrix4x4fSetIdentity(emitter);
    emitter.Get(0, 0) = 0.0f; // x' = y, y' = x, z' = 3z
    emitter.Get(1, 1) = 0.0f;
    emitter.Get(0, 1) = 1.0f;
    emitter.Get(1, 0) = 1.0f;
    emitter.Get(2, 2) = 3.0f;
    emitter.Get(0, 3) = 100.0f; // the translation is not read
    m.Emit(state, *s, EmissionTiming(), emitter, 0, 1, 4);
    const auto r1 = draws.Next(), r2 = draws.Next();
    for (size_t j = 0; j < 4; ++j)
    {
        // The shape's scale and position are applied first, then the emitter matrix, which swaps x
        // and y. A rectangle has z = 0, so z is 0 + 3 from the position and 9 after the emitter's
        // factor of 3.
        const double x = 2.0 * (r1[j] - 0.5) + 1.0, y = 2.0 * (r2[j] - 0.5) + 2.0;
        EXPECT_NEAR(s->position[0][j], y, 1e-5);
        EXPECT_NEAR(s->position[1][j], x, 1e-5);
        EXPECT_NEAR(s->position[2][j], 9.0, 1e-5);
        // The direction (0, 0, 1) passes through the emitter matrix as well and keeps its scale;
        // it is not normalised afterwards.
        EXPECT_NEAR(s->velocity[2][j], 3.0, 1e-5);
    }
}

TEST(ShapeEmission, AlignmentAndRotationAxes)
{
    // A cone of angle 0 points every particle along +z: about y by π, about x by 0.
    ShapeModule m;
    m.type = kShapeCone;
    m.angle = 0.0f;
    Seed(m, 2);
    // The alignment writes to the three-axis rotation and the axis flag to the rotation axes, so
    // both optional arrays must be enabled.
    Storage s(8, true, true);
    ShapeEmitCall call = PlainCall(8);
    call.settings.alignToDirection = true;
    call.settings.rotationAxisFlag = 1;
    EmitShape(m, *s, call);
    for (size_t i = 0; i < 8; ++i)
    {
        EXPECT_EQ(s->velocity[0][i], 0.0f);
        EXPECT_EQ(s->velocity[2][i], 1.0f);
        EXPECT_NEAR(s->rotation[1][i], kShapePi, 1e-6f);
        EXPECT_NEAR(s->rotation[0][i], 0.0f, 1e-6f);
        // The direction has no sideways part: the axis comes from the position turned a quarter.
        const double px = s->position[0][i], py = s->position[1][i];
        const double length = std::sqrt(px * px + py * py);
        // Turning (px, py) by a quarter gives (-py, px), which is perpendicular to the position
        // and has no z part.
        EXPECT_NEAR(s->axisOfRotation[0][i], -py / length, 1e-5);
        EXPECT_NEAR(s->axisOfRotation[1][i], px / length, 1e-5);
        EXPECT_EQ(s->axisOfRotation[2][i], 0.0f);
    }

    // The rectangle never writes axes, even when asked to.
    ShapeModule r;
    r.type = kShapeRectangle;
    Storage t(4, true, false);
    for (size_t i = 0; i < 4; ++i)
        t->axisOfRotation[0][i] = 7.0f;
    EmitShape(r, *t, call);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(t->axisOfRotation[0][i], 7.0f);
}

TEST(ShapeEmission, TextureColourAndClip)
{
    // A 2 × 1 texture: left half half-transparent red, right half opaque green.
    const ColorRGBA32 texels[2] = {ColorRGBA32(255, 0, 0, 100), ColorRGBA32(0, 255, 0, 255)};
    struct Case
    {
        float threshold;
        bool colorAffects;
        ColorRGBA32 left;
        bool leftRemoved;
    };
    // A threshold of 0.5 becomes 128 in texture units. The left texel's alpha of 100 lies below
    // it, so the particle is removed and its alpha set to 0. With colorAffects off the white
    // stays, yet the texel's alpha is still applied.
    const Case cases[] = {
        {0.0f, true, ColorRGBA32(255, 0, 0, 100), false},
        {0.5f, true, ColorRGBA32(255, 0, 0, 0), true},
        {0.0f, false, ColorRGBA32(255, 255, 255, 100), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.threshold);
        ShapeTextureSampler sampler;
        sampler.pixels = texels;
        sampler.width = 2;
        sampler.height = 1;
        // Channel 3 is alpha, so clipping compares the texel's alpha with the threshold.
        sampler.clipChannel = 3;
        sampler.clipThreshold = int32_t(c.threshold * 256.0f);
        sampler.colorAffects = c.colorAffects;
        Storage s(3);
        // The storage holds three particles but the function handles four lanes. Lane 3 reads the
        // left texel too and would be clipped if it counted as a particle.
        s->agePercent.data()[3] = 0.0f;
        const float u[4] = {0.2f, 0.7f, 0.2f, 0.1f};
        const float v[4] = {0.5f, 0.5f, 0.5f, 0.5f};
        ApplyShapeTextureColor(sampler, *s, 0, u, v);
        for (size_t j : {size_t(0), size_t(2)})
        {
            const ColorRGBA32 got = s->color[j];
            EXPECT_EQ(got.r, c.left.r);
            EXPECT_EQ(got.g, c.left.g);
            EXPECT_EQ(got.a, c.left.a);
            // Removal is expressed through the age: above 100 percent a particle counts as
            // expired.
            EXPECT_EQ(s->agePercent[j] > 100.0f, c.leftRemoved) << j;
        }
        EXPECT_EQ(s->color[1].g, 255);
        EXPECT_EQ(s->agePercent[1], 0.0f);
        // Lane 3 lies past the count: never removed.
        EXPECT_EQ(s->agePercent.data()[3], 0.0f);
    }
}

TEST(ShapeEmission, ChannelProductRounds)
{
    struct Case
    {
        uint8_t c, t, expected;
    };
    // 200 × 100 / 255 is 78.4 and gives 78. 255 × 255 has to stay 255, which a division by 256
    // would miss, so a full texel leaves a colour unchanged.
    const Case cases[] = {{255, 255, 255}, {255, 0, 0}, {128, 128, 64}, {200, 100, 78}, {1, 255, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(ShapeMultiplyChannel(c.c, c.t), c.expected) << int(c.c) << " × " << int(c.t);
}

TEST(ShapeEmission, RandomWithSpreadSteps)
{
    XorshiftRandomX4 random;
    const uint32_t seed = 31;
    RandomX4Seed(random, &seed);
    const LaneFlushToZeroScope flushToZero;
    bool sawTop = false;
    for (int i = 0; i < 500; ++i)
    {
        alignas(16) float v[4];
        // Range 1 and step 0.3 allow the values 0, 0.3, 0.6 and 0.9, and at the very top 1.2,
        // which lies above the range.
        _mm_store_ps(v, RandomWithSpread(random, _mm_set1_ps(1.0f), _mm_set1_ps(0.3f)));
        for (float x : v)
        {
            const float steps = x / 0.3f;
            EXPECT_NEAR(steps, std::round(steps), 1e-5f) << x;
            EXPECT_GE(x, 0.0f);
            EXPECT_LE(x, 1.2f + 1e-6f);
            sawTop |= x > 1.0f;
        }
    }
    // 1.2 takes a draw of exactly 1, which 2000 draws are unlikely to give.
    EXPECT_FALSE(sawTop);
}

TEST(ShapeEmission, SurfaceLoopUsesTheSamplerOfThePlacement)
{
    struct Recorder
    {
        static void Sample(const ShapeModule&, const ShapeSurfaceData& surface,
                           const ShapeSurfaceWhite& white, const ShapeTextureSampler*,
                           XorshiftRandomX4& random, ShapeSurfaceSample& out)
        {
            ShapeRandomStep(random);
            const float x = white.colors32 ? 1.0f : 2.0f;
            out.position[0] = _mm_set1_ps(x);
            out.position[1] = _mm_setzero_ps();
            out.position[2] = _mm_set1_ps(*static_cast<const float*>(surface.owner));
            out.normal[0] = _mm_set1_ps(1.0f);
            out.normal[1] = _mm_setzero_ps();
            out.normal[2] = _mm_setzero_ps();
            for (int j = 0; j < 4; ++j)
                out.color[j] = ColorRGBA32(255, 128, 0, j == 1 ? 0 : 255);
        }
    };
    for (bool colors32 : {false, true})
    {
        const float marker = 5.0f;
        ShapeSurfaceData surface;
        surface.colors32 = colors32;
        // The table is indexed by placement mode, so the sampler in slot 2 belongs to the
        // placementMode of 2 set below.
        surface.samplers[2] = &Recorder::Sample;
        surface.owner = &marker;
        ShapeModule m;
        m.type = kShapeMeshRenderer;
        m.placementMode = 2;
        // The module holds just a pointer; the surface is declared before the module and so
        // outlives it.
        m.cachedSurface = &surface;
        Storage s(4);
        // No weights: nothing is emitted.
        EmitShape(m, *s, PlainCall(4));
        EXPECT_EQ(s->position[2][0], 0.0f);
        m.weights.push_back(MeshWeightEntry{1.0f, 0, 0, 0, 0});
        EmitShape(m, *s, PlainCall(4));
        for (size_t j = 0; j < 4; ++j)
        {
            EXPECT_EQ(s->position[0][j], colors32 ? 1.0f : 2.0f);
            EXPECT_EQ(s->position[2][j], 5.0f);
            EXPECT_EQ(s->velocity[0][j], 1.0f);
            EXPECT_EQ(s->color[j].g, 128);
            // Zero alpha in lane 1 marks that particle as expired, while its position and colour
            // are still written.
            EXPECT_EQ(s->agePercent[j] > 100.0f, j == 1);
        }
        // Another placement without a sampler emits nothing.
        m.placementMode = 0;
        Storage t(4);
        EmitShape(m, *t, PlainCall(4));
        EXPECT_EQ(t->position[2][0], 0.0f);
    }
}

TEST(ShapeEmission, TextureSamplingPointAndBilinear)
{
    // (0, 0) black, (1, 0) red, (0, 1) green, (1, 1) yellow; rows from the bottom.
    const ColorRGBA32 texels[4] = {ColorRGBA32(0, 0, 0, 255), ColorRGBA32(255, 0, 0, 255),
                                   ColorRGBA32(0, 255, 0, 255), ColorRGBA32(255, 255, 0, 255)};
    struct Case
    {
        bool bilinear;
        bool alphaAffects;
        float u, v;
        ColorRGBA32 expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Bilinear at (0.5, 0.5) weighs red with 127 of 256 from the two right-hand texels: 255 × 127
    // / 256 = 126.5, cut to 126. Point sampling at (0.75, 0.25) takes column 1 of row 0, which is
    // red.
    const Case cases[] = {
        {false, true, 0.75f, 0.25f, ColorRGBA32(255, 0, 0, 255)},
        {false, true, 1.0f, 1.0f, ColorRGBA32(255, 255, 0, 255)}, // limited to 0.9999
        {false, true, -3.0f, nan, ColorRGBA32(0, 0, 0, 255)},     // out of range and NaN read the first texel
        {true, true, 0.5f, 0.5f, ColorRGBA32(126, 126, 0, 255)},  // fx = fy = 127 of 256
        {true, true, 0.1f, 0.1f, ColorRGBA32(0, 0, 0, 255)},      // below half a texel: the corner
        {true, false, 0.9999f, 0.0f, ColorRGBA32(255, 0, 0, 255)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.u << ", " << c.v << (c.bilinear ? " bilinear" : " point"));
        ShapeTextureSampler sampler;
        sampler.pixels = texels;
        sampler.width = 2;
        sampler.height = 2;
        sampler.bilinear = c.bilinear;
        sampler.alphaAffects = c.alphaAffects;
        // The four lanes get the same coordinates, so checking the first result is enough.
        const float u[4] = {c.u, c.u, c.u, c.u}, v[4] = {c.v, c.v, c.v, c.v};
        ColorRGBA32 out[4];
        SampleTexture(sampler, u, v, out);
        EXPECT_EQ(out[0].r, c.expected.r);
        EXPECT_EQ(out[0].g, c.expected.g);
        EXPECT_EQ(out[0].b, c.expected.b);
        EXPECT_EQ(out[0].a, c.expected.a);
    }
}

TEST(ShapeEmission, NoSamplerWithoutACachedTexture)
{
    ShapeModule m;
    m.texturePixels.push_back(ColorRGBA32(1, 2, 3, 4));
    ShapeTextureSampler sampler;
    // Set to a valid pointer first, so that the null afterwards shows the setup cleared it. Stored
    // pixels alone do not enable sampling; a cached texture is needed too.
    sampler.pixels = m.texturePixels.data();
    SetupTextureSampler(sampler, m);
    EXPECT_EQ(sampler.pixels, nullptr);
}

TEST(ShapeEmission, RandomPositionMovesAlongAUniformDirection)
{
    // A box with random position 0.5: the point of the three box draws plus half the unit direction of
    // the next two.
    ShapeModule m;
    m.type = kShapeBox;
    Seed(m, 12);
    Draws draws(m.random);
    Storage s(4);
    ShapeEmitCall call = PlainCall(4);
    call.settings.randomPositionAmount = 0.5f;
    EmitShape(m, *s, call);
    // Five steps in the order the emitter takes them: three for the point in the box, then two for
    // the direction of the shift.
    const auto r1 = draws.Next(), r2 = draws.Next(), r3 = draws.Next(), a = draws.Next(), b = draws.Next();
    for (size_t j = 0; j < 4; ++j)
    {
        // b gives the height on the unit sphere and a the angle around it, so the shift has length
        // 0.5 for each particle and just its direction varies.
        const double z = 2.0 * b[j] - 1.0, sxy = std::sqrt(1.0 - z * z);
        EXPECT_NEAR(s->position[0][j], r1[j] - 0.5 + 0.5 * sxy * std::cos(kTwoPi * a[j]), 1e-5);
        EXPECT_NEAR(s->position[1][j], r2[j] - 0.5 + 0.5 * sxy * std::sin(kTwoPi * a[j]), 1e-5);
        EXPECT_NEAR(s->position[2][j], r3[j] - 0.5 + 0.5 * z, 1e-5);
        EXPECT_EQ(s->velocity[2][j], 1.0f) << "the direction is not moved";
    }
    EXPECT_EQ(std::memcmp(&draws.state, &m.random, sizeof m.random), 0);
}
