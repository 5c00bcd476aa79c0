// The 2D solver's geometry on shapes and poses from the bytes: two shapes of any kind (points,
// radii, chain neighbours, any float bit pattern), their children through every contact class's
// manifold route and the world manifold, overlap, GJK distance, time of impact, ray casts, point
// tests, bounds and mass. Nothing may crash, hang or read past an array; for finite inputs of a
// sane size every output is finite.
//
// Input: five header bytes (kind A, kind B, point count A, point count B, flags: bit 0 closes a
// chain, bits 1 to 4 give edges and chains their neighbours), then up to kFloatCount floats (missing
// bytes read as zero). Seeds (SOLVER2D_SEED_DIR): every kind pair at touching poses.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "Fuzz/FuzzEntry.h"
#include "Modules/Physics2D/Solver/BodyRecords.h"
#include "Modules/Physics2D/Solver/CapsuleShape.h"
#include "Modules/Physics2D/Solver/ChainShape.h"
#include "Modules/Physics2D/Solver/CircleShape.h"
#include "Modules/Physics2D/Solver/Contact.h"
#include "Modules/Physics2D/Solver/Distance.h"
#include "Modules/Physics2D/Solver/EdgeShape.h"
#include "Modules/Physics2D/Solver/PolygonShape.h"
#include "Modules/Physics2D/Solver/SmallBlockAllocator.h"
#include "Modules/Physics2D/Solver/SolverMemory.h"
#include "Modules/Physics2D/Solver/TimeOfImpact.h"

using namespace Solver2D;

namespace
{
// Largest point count a side can carry. A closed chain may report one child more than this, which
// is the slack RunShape's child check leaves.
constexpr int kMaxPoints = 12;
// Per side: radius, points (2 each), neighbours before and after (2 each); then the two poses, the
// two sweeps, a ray and a density.
constexpr int kSideFloats = 1 + 2 * kMaxPoints + 4;
// With kMaxPoints at 12 a side takes 1 + 24 + 4 = 29 floats, so the total is 58 + 6 + 18 + 5 + 1 =
// 88 floats, or 352 bytes after the header.
constexpr int kFloatCount = 2 * kSideFloats + 2 * 3 + 2 * 9 + 5 + 1;
constexpr size_t kHeaderSize = 5;

// One decoded input. The zero initialisers matter: a short input overwrites a prefix of f and the
// rest must read as zero. The struct can hold padding between flags and f, so the header bytes are
// copied one by one rather than as a block.
struct Input
{
    uint8_t kind[2] = {0, 0};
    uint8_t count[2] = {0, 0};
    uint8_t flags = 0;
    float f[kFloatCount] = {};

    // The accessors index f in the order kFloatCount adds its parts: sides at 0 and 29, poses at
    // 58 and 61, sweeps at 64 and 73, the ray at 82, the density at 87. Changing one part's size
    // means changing the offsets of those behind it and WriteSeeds.
    const float* Side(int s) const { return f + s * kSideFloats; }
    const float* Pose(int s) const { return f + 2 * kSideFloats + 3 * s; }
    const float* Sweep(int s) const { return f + 2 * kSideFloats + 6 + 9 * s; }
    const float* Ray() const { return f + 2 * kSideFloats + 6 + 18; }
    float Density() const { return f[kFloatCount - 1]; }
};

// Builds side s without rejecting anything: degenerate points, negative or NaN radii and a zero
// count all reach the shape. Every branch returns an object, so the caller dereferences the result
// without a test.
std::unique_ptr<b2Shape> BuildShape(const Input& in, int s)
{
    const float* d = in.Side(s);
    // The modulo keeps the count in 0 to 12, so a byte of 12 stays 12 and 13 becomes 0; the
    // builders therefore never read beyond points.
    int count = in.count[s] % (kMaxPoints + 1);
    b2Vector2 points[kMaxPoints];
    // All twelve points are filled whatever the count, because circles, edges and capsules read
    // the first one or two even when the count is 0.
    for (int i = 0; i < kMaxPoints; ++i)
        points[i] = {d[1 + 2 * i], d[2 + 2 * i]};
    b2Vector2 before{d[1 + 2 * kMaxPoints], d[2 + 2 * kMaxPoints]};
    b2Vector2 after{d[3 + 2 * kMaxPoints], d[4 + 2 * kMaxPoints]};
    // Side 0 takes bits 1 and 2, side 1 bits 3 and 4. Flags of 0x0A (bits 1 and 3) give both sides
    // a neighbour before and none after.
    bool hasBefore = (in.flags >> (1 + 2 * s)) & 1;
    bool hasAfter = (in.flags >> (2 + 2 * s)) & 1;
    switch (in.kind[s] % kShapeTypeCount)
    {
        case kCircleShape:
        {
            auto circle = std::make_unique<b2CircleShape>();
            circle->center = points[0];
            circle->radius = d[0];
            return circle;
        }
        case kEdgeShape:
        {
            auto edge = std::make_unique<b2EdgeShape>();
            edge->start = points[0];
            edge->end = points[1];
            edge->before = before;
            edge->after = after;
            edge->hasBefore = hasBefore;
            edge->hasAfter = hasAfter;
            edge->radius = d[0];
            return edge;
        }
        case kPolygonShape:
        {
            auto polygon = std::make_unique<b2PolygonShape>();
            polygon->SetFromPoints(points, count);
            // Set after the points, so the radius from the bytes is the one that stands.
            polygon->radius = d[0];
            return polygon;
        }
        case kChainShape:
        {
            auto chain = std::make_unique<b2ChainShape>();
            if ((in.flags & 1) != 0)
                chain->MakeClosedLoop(points, count);
            else
                chain->MakeOpenChain(points, count);
            // Only an open chain takes its neighbours from the bytes; a closed loop keeps whatever
            // MakeClosedLoop set.
            if ((in.flags & 1) == 0)
            {
                chain->before = before;
                chain->after = after;
                chain->hasBefore = hasBefore;
                chain->hasAfter = hasAfter;
            }
            chain->radius = d[0];
            return chain;
        }
        default:
        {
            auto capsule = std::make_unique<b2CapsuleShape>();
            capsule->start = points[0];
            capsule->end = points[1];
            capsule->radius = d[0];
            return capsule;
        }
    }
}

// Decides whether the finite-output checks apply. The caller passes all the floats at once, so a
// single NaN or a value beyond 1000 in a field the shapes do not even use turns those checks off
// for the whole input. The range checks through FuzzRequire still run.
bool Sane(const float* values, int count)
{
    for (int i = 0; i < count; ++i)
        if (!std::isfinite(values[i]) || std::fabs(values[i]) > 1000.0f)
            return false;
    return true;
}

b2Pose ToPose(const float* p)
{
    return {{p[0], p[1]}, b2Rotation::FromAngle(p[2])};
}

// Reads nine floats. The start fraction is folded into range: -2.75 gives fmod -0.75 and then
// 0.75. The finite test comes first because fmod of an infinity is NaN.
b2MotionSweep ToSweep(const float* s)
{
    b2MotionSweep sweep;
    sweep.localCenter = {s[0], s[1]};
    sweep.startCenter = {s[2], s[3]};
    sweep.endCenter = {s[4], s[5]};
    sweep.startAngle = s[6];
    sweep.endAngle = s[7];
    // A start fraction in [0, 1) as the world keeps it.
    sweep.startFraction = std::isfinite(s[8]) ? std::fabs(std::fmod(s[8], 1.0f)) : 0.0f;
    return sweep;
}

// A non-finite output of finite input names its check before the abort.
void RequireFinite(bool finiteInput, bool finiteOutput, const char* what)
{
    if (finiteInput && !finiteOutput)
    {
        std::fprintf(stderr, "fuzz_solver2d_geometry: %s is not finite\n", what);
        std::abort();
    }
}
// A macro so that the failing expression itself becomes the message text through the # operator.
#define Require(finiteInput, finiteOutput) RequireFinite(finiteInput, finiteOutput, #finiteOutput)

bool FiniteVector(const b2Vector2& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y);
}

void RunShape(const b2Shape& shape, const b2Pose& pose, const Input& in, bool sane)
{
    b2ShapeMass mass;
    shape.ComputeShapeMass(mass, in.Density());
    Require(sane,
            std::isfinite(mass.mass) && std::isfinite(mass.rotationalInertia) && FiniteVector(mass.center));
    const float* r = in.Ray();
    // The sign is dropped from the fifth ray float, so no negative value reaches the query; a NaN
    // passes through.
    b2RayQuery ray{{r[0], r[1]}, {r[2], r[3]}, std::fabs(r[4])};
    // The answer is discarded: either result is acceptable, and only a crash or hang would matter
    // here.
    shape.ContainsPoint(pose, ray.from);
    int children = shape.CountChildren();
    FuzzRequire(children >= 0 && children <= kMaxPoints + 1);
    // Starts one below and ends one past the valid children on purpose, so bounds and ray casts
    // also meet bad indices. A shape with 4 children is tried with -1 to 4.
    for (int child = -1; child <= children; ++child)
    {
        b2Bounds bounds;
        shape.ComputeBounds(bounds, pose, child, (child & 1) != 0);
        // Bounds of an out-of-range child carry no promise, so they are not checked.
        if (child >= 0 && child < children)
            Require(sane, FiniteVector(bounds.lower) && FiniteVector(bounds.upper));
        b2RayHit hit;
        if (shape.CastRay(hit, ray, pose, child))
            Require(sane, std::isfinite(hit.fraction) && FiniteVector(hit.normal));
    }
}

// Both bodies and body shapes are locals that the contact points to, so it has to be released
// before this function returns.
void RunPair(const b2Shape& a, int childA, const b2Shape& b, int childB, const Input& in, bool sane,
             b2SmallBlockAllocator& allocator)
{
    b2Pose poseA = ToPose(in.Pose(0)), poseB = ToPose(in.Pose(1));
    b2RigidBody bodyA, bodyB;
    bodyA.type = kDynamicBody;
    bodyA.pose = poseA;
    bodyB.pose = poseB;
    b2BodyShape shapeA, shapeB;
    shapeA.body = &bodyA;
    shapeA.shape = const_cast<b2Shape*>(&a);
    shapeB.body = &bodyB;
    shapeB.shape = const_cast<b2Shape*>(&b);
    // Flag bits 6 and 7 are used too: bit 6 makes the second shape a sensor, bit 7 makes the
    // distance query count the radii.
    shapeB.isSensor = (in.flags & 0x40) != 0;
    // Make can return null; the manifold part is then skipped and the queries below still run.
    if (b2Contact* contact = b2Contact::Make(&shapeA, childA, &shapeB, childB, allocator))
    {
        contact->Refresh(nullptr);
        const b2ContactManifold& m = contact->manifold;
        // Checked before the loop below uses the count as an index limit.
        FuzzRequire(m.pointCount >= 0 && m.pointCount <= 2);
        b2WorldContactManifold world;
        // Poses are taken through the contact's own shapes, not from poseA and poseB, so each pose
        // stays matched with its radius whichever shape the contact holds first.
        world.Build(m, contact->bodyShapeA->body->pose, contact->radiusA, contact->bodyShapeB->body->pose,
                    contact->radiusB);
        for (int i = 0; i < m.pointCount; ++i)
            Require(sane, FiniteVector(world.points[i]) && std::isfinite(world.separations[i]) &&
                              FiniteVector(world.normal));
        b2Contact::Release(contact, allocator);
    }

    b2ShapesOverlap(a, childA, b, childB, poseA, poseB);
    b2DistanceQuery query;
    query.shapeA.Bind(a, childA);
    query.shapeB.Bind(b, childB);
    query.poseA = poseA;
    query.poseB = poseB;
    query.useRadii = (in.flags & 0x80) != 0;
    b2WitnessCache cache;
    b2DistanceResult result;
    b2GjkDistance(result, cache, query);
    FuzzRequire(result.iterations <= kGjkMaxIterations && cache.count <= 3);
    // A proxy bound to no points has no closest point, so finiteness is asked for only when both
    // sides have some.
    if (query.shapeA.count > 0 && query.shapeB.count > 0)
        Require(sane,
                std::isfinite(result.distance) && FiniteVector(result.pointA) && FiniteVector(result.pointB));

    b2ImpactQuery impact;
    impact.shapeA = query.shapeA;
    impact.shapeB = query.shapeB;
    // Copying the proxy copies its points pointer too. If that pointed into the query's own
    // buffer, it is moved to the copy's buffer; a pointer to storage elsewhere is kept.
    if (impact.shapeA.points == query.shapeA.buffer)
        impact.shapeA.points = impact.shapeA.buffer;
    if (impact.shapeB.points == query.shapeB.buffer)
        impact.shapeB.points = impact.shapeB.buffer;
    impact.sweepA = ToSweep(in.Sweep(0));
    impact.sweepB = ToSweep(in.Sweep(1));
    impact.maxFraction = 1.0f;
    b2ImpactResult toi;
    b2ComputeImpactTime(toi, impact);
    FuzzRequire(toi.state >= kImpactUnknown && toi.state <= kImpactSeparated);
    Require(sane, std::isfinite(toi.fraction));
}

void WriteSeeds(const char* folder)
{
    int index = 0;
    for (int ka = 0; ka < kShapeTypeCount; ++ka)
        for (int kb = 0; kb < kShapeTypeCount; ++kb)
        {
            Input in;
            in.kind[0] = static_cast<uint8_t>(ka);
            in.kind[1] = static_cast<uint8_t>(kb);
            in.count[0] = 4;
            in.count[1] = 5;
            // The running index goes through the low five flag bits, so seeds vary loops and
            // neighbours while bits 6 and 7 stay off. Index 7, for instance, closes chains and
            // gives side 0 both neighbours.
            in.flags = static_cast<uint8_t>(index & 0x1F);
            for (int s = 0; s < 2; ++s)
            {
                float* d = in.f + s * kSideFloats;
                d[0] = s == 0 ? 0.3f : 0.01f;
                // Five corners, a unit square and an apex: side 0 with count 4 uses the square,
                // side 1 with count 5 also takes (0, 0.9).
                const float square[10] = {-0.5f, -0.5f, 0.5f, -0.5f, 0.5f, 0.5f, -0.5f, 0.5f, 0.0f, 0.9f};
                std::memcpy(d + 1, square, sizeof(square));
                d[1 + 2 * kMaxPoints] = -1.5f;
                d[3 + 2 * kMaxPoints] = 1.5f;
            }
            float* poses = in.f + 2 * kSideFloats;
            const float placed[6] = {0.0f, 0.0f, 0.0f, 0.3f, 0.6f, 0.4f};
            std::memcpy(poses, placed, sizeof(placed));
            // Shape A travels from x = -3 to x = 3 while turning by 1 radian; shape B rests at (0,
            // 0.5) in its way.
            const float sweeps[18] = {0, 0, -3, 0, 3, 0, 0, 1, 0, 0, 0, 0, 0.5f, 0, 0.5f, 0, 0, 0};
            std::memcpy(poses + 6, sweeps, sizeof(sweeps));
            const float ray[5] = {-3.0f, 0.1f, 3.0f, 0.2f, 1.0f};
            std::memcpy(poses + 24, ray, sizeof(ray));
            in.f[kFloatCount - 1] = 1.0f;
            std::vector<uint8_t> bytes(kHeaderSize + sizeof(in.f));
            bytes[0] = in.kind[0];
            bytes[1] = in.kind[1];
            bytes[2] = in.count[0];
            bytes[3] = in.count[1];
            bytes[4] = in.flags;
            std::memcpy(bytes.data() + kHeaderSize, in.f, sizeof(in.f));
            FuzzWriteSeedBytes(folder, index++, bytes);
        }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzWriteSeedsIfAsked("SOLVER2D_SEED_DIR", WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    if (size < kHeaderSize)
        return 0;
    Input in;
    in.kind[0] = bytes[0];
    in.kind[1] = bytes[1];
    in.count[0] = bytes[2];
    in.count[1] = bytes[3];
    in.flags = bytes[4];
    // Clamped at both ends: extra bytes are ignored, and a tail that stops inside a float fills
    // only part of that float.
    size_t floatBytes = size - kHeaderSize < sizeof(in.f) ? size - kHeaderSize : sizeof(in.f);
    std::memcpy(in.f, bytes + kHeaderSize, floatBytes);
    bool sane = Sane(in.f, kFloatCount);

    std::unique_ptr<b2Shape> a = BuildShape(in, 0), b = BuildShape(in, 1);
    RunShape(*a, ToPose(in.Pose(0)), in, sane);
    RunShape(*b, ToPose(in.Pose(1)), in, sane);
    b2SmallBlockAllocator allocator(kSolverLabel);
    // A shape without children yields no pairs, so it is exercised by RunShape alone.
    for (int childA = 0; childA < a->CountChildren(); ++childA)
        for (int childB = 0; childB < b->CountChildren(); ++childB)
            RunPair(*a, childA, *b, childB, in, sane, allocator);
    return 0;
}
