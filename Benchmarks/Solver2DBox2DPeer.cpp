// bench_solver2d's peer: Debian's Box2D on the same cases as the engine's rows, called through its
// public headers from this translation unit alone, which includes nothing of ours. The cases arrive
// as plain float records (the layouts are in bench_solver2d.cpp); each Prepare builds the package's
// shapes before the timed loop, each Run does the timed work once and returns a checksum.

#include <box2d/b2_time_of_impact.h>
#include <box2d/box2d.h>

#include <vector>

namespace
{
struct PairShapes
{
    b2PolygonShape box;
    b2PolygonShape otherBox;
    b2CircleShape circle;
    bool otherIsCircle = false;
    b2Transform xfA;
    b2Transform xfB;
};

void Build(PairShapes& p, const float* r)
{
    p.box.SetAsBox(r[0], r[1]);
    p.otherIsCircle = r[2] == 0.0f;
    if (p.otherIsCircle)
        p.circle.m_radius = r[3];
    else
        p.otherBox.SetAsBox(r[3], r[4]);
    p.xfA.Set(b2Vec2(r[5], r[6]), r[7]);
    p.xfB.Set(b2Vec2(r[8], r[9]), r[10]);
}

struct ImpactCase
{
    PairShapes shapes;
    b2TOIInput input;
};

b2Sweep Sweep(const float* s)
{
    b2Sweep sweep;
    sweep.localCenter.Set(s[0], s[1]);
    sweep.c0.Set(s[2], s[3]);
    sweep.c.Set(s[4], s[5]);
    sweep.a0 = s[6];
    sweep.a = s[7];
    sweep.alpha0 = s[8];
    return sweep;
}

struct TreeCase
{
    b2DynamicTree tree;
    std::vector<b2AABB> queries;
};

struct CountingQuery
{
    long long hits = 0;
    bool QueryCallback(int32)
    {
        ++hits;
        return true;
    }
};
} // namespace

// Pair record (11 floats): box A half extents; B kind (0 circle, 1 box); B radius or half extents;
// pose A (x, y, angle); pose B.
extern "C" void* Box2DPeerPreparePairs(const float* records, int count)
{
    auto* pairs = new std::vector<PairShapes>(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        Build((*pairs)[i], records + 11 * i);
    return pairs;
}

extern "C" long long Box2DPeerRunManifolds(void* prepared)
{
    long long points = 0;
    for (const PairShapes& p : *static_cast<std::vector<PairShapes>*>(prepared))
    {
        b2Manifold manifold;
        if (p.otherIsCircle)
            b2CollidePolygonAndCircle(&manifold, &p.box, p.xfA, &p.circle, p.xfB);
        else
            b2CollidePolygons(&manifold, &p.box, p.xfA, &p.otherBox, p.xfB);
        points += manifold.pointCount;
    }
    return points;
}

extern "C" void Box2DPeerFreePairs(void* prepared)
{
    delete static_cast<std::vector<PairShapes>*>(prepared);
}

// Impact record (29 floats): a pair record, then sweep A and sweep B (9 floats each: local centre,
// start centre, end centre, start angle, end angle, start fraction).
extern "C" void* Box2DPeerPrepareImpacts(const float* records, int count)
{
    auto* cases = new std::vector<ImpactCase>(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        ImpactCase& c = (*cases)[i];
        const float* r = records + 29 * i;
        Build(c.shapes, r);
        c.input.proxyA.Set(&c.shapes.box, 0);
        if (c.shapes.otherIsCircle)
            c.input.proxyB.Set(&c.shapes.circle, 0);
        else
            c.input.proxyB.Set(&c.shapes.otherBox, 0);
        c.input.sweepA = Sweep(r + 11);
        c.input.sweepB = Sweep(r + 20);
        c.input.tMax = 1.0f;
    }
    return cases;
}

extern "C" double Box2DPeerRunImpacts(void* prepared)
{
    double sum = 0.0;
    for (const ImpactCase& c : *static_cast<std::vector<ImpactCase>*>(prepared))
    {
        b2TOIOutput output;
        b2TimeOfImpact(&output, &c.input);
        sum += output.t;
    }
    return sum;
}

extern "C" void Box2DPeerFreeImpacts(void* prepared)
{
    delete static_cast<std::vector<ImpactCase>*>(prepared);
}

// Boxes as lower x, y, upper x, y: the proxies, then the queries.
extern "C" void* Box2DPeerPrepareTree(const float* proxies, int proxyCount, const float* queries,
                                      int queryCount)
{
    auto* c = new TreeCase;
    for (int i = 0; i < proxyCount; ++i)
    {
        b2AABB box;
        box.lowerBound.Set(proxies[4 * i], proxies[4 * i + 1]);
        box.upperBound.Set(proxies[4 * i + 2], proxies[4 * i + 3]);
        c->tree.CreateProxy(box, nullptr);
    }
    for (int i = 0; i < queryCount; ++i)
    {
        b2AABB box;
        box.lowerBound.Set(queries[4 * i], queries[4 * i + 1]);
        box.upperBound.Set(queries[4 * i + 2], queries[4 * i + 3]);
        c->queries.push_back(box);
    }
    return c;
}

extern "C" long long Box2DPeerRunTreeQueries(void* prepared)
{
    auto* c = static_cast<TreeCase*>(prepared);
    CountingQuery counter;
    for (const b2AABB& box : c->queries)
        c->tree.Query(&counter, box);
    return counter.hits;
}

extern "C" void Box2DPeerFreeTree(void* prepared)
{
    delete static_cast<TreeCase*>(prepared);
}
