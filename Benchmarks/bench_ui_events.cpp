// The interface's pointer casts against a plain baseline, in one run:
//   BM_CollectHits1000/Engine: one pointer cast by the event system (CollectHits) over an overlay
//     canvas of 1,000 images with its graphic raycaster, 500 of them under the pointer, against
//     /PlainSameWork: the work the cast must do, in plain structures: each graphic's flags, depth
//     and cull; the point against its rect placed by a world matrix composed up its parents (the
//     transforms keep none); the raycast filters up its hierarchy behind virtual calls; the hits
//     sorted by depth, reversed ones dropped, the records sorted by layer, order, depth, distance
//     and index; checked against the engine's hits before the cases run. Goal: within 3x.
//     /PlainRectLoop (the point against precomputed world rects, the hits sorted by depth: all but
//     the rect test and the sort skipped) stays for comparison.
//   BM_TapToClick/Engine: one touch pressed and released over a button (two event-system updates
//     through its standalone input module, its input from a source that hands the touch over, the
//     button found by its canvas's graphic raycaster) to the button's click listener, against
//     /PlainSameWork: the same two updates in plain structures (the touch read through virtual
//     calls, the selection's update, the cast, enter, down, the click and drag receivers looked up,
//     up, click and exit delivered over the objects' component lists, the pointer record made at
//     the press and freed at the release). Goal: within 25x. /DirectInvoke (the listener called
//     directly, none of that work) stays for comparison.
//
// Where the time goes (perf, Release, g++ -O2):
//   CollectHits: the graphic's own raycast, its filters asked through a component query of each
//     object up to the canvas, about 35%; the point-in-rect test, the world matrix composed from
//     the transforms on every cast, about 30%; the record sort by the event system's comparer, 7%;
//     the reversed-graphic test (the world rotation), 5%; the rest are the per-graphic engine calls
//     (liveness, depth, cull). Levers taken: a component query keeps its finds on the stack (it
//     allocated per object), a class asked against an interface skips the walk of its bases (10%),
//     the last list class a query filled is remembered (its name was compared every time).
//   TapToClick: the handler collection of each delivery (a component query of the object and an
//     interface test per component), about 30%; the two casts, 25%; the pointer record the press
//     makes on the collected heap (the module forgets a touch's record at its release), 5%; the
//     hover walk, 9%. The same levers apply.
// Measured (medians of 5, one build, load 53-55 on 15 cores): before the levers CollectHits 421.0
// us against 65.2 (6.5x; 118x against the rect loop), the tap 7.79 us against 265 ns (29x; 1970x
// against the direct call); after, 401.4 us against 63.2 (6.4x) and 5.95 us against 250 ns (24x),
// and in a later run at load 19, with the record order's lever too, 337.3 us against 65.0 (5.2x)
// and 6.04 us against 231 ns (26x): the tap sits at its goal within the noise of the machine.
// A tap allocates 496 bytes on the collected heap ("alloc_bytes"): the pointer record and its lists
// that the press makes, as the input module forgets a touch's record at its release; the rule costs
// the allocation and its share of the collections. Medians of 5 this round (load 24-29): the tap
// 3.08 us against 120 ns (26x) before and 2.86 us against 122 ns (23x) after; the cast 185.0 us
// against 35.0 us (5.3x) before and 173.7 us against 33.9 us (5.1x) after (no lever of this round
// touches either; the spread is the machine's).
// The cast's remaining gap is the per-graphic crossing into the engine for each property the
// rules read (liveness, raycast target, depth, renderer, cull, rect, rotation) and the component
// query per object of the filter walk, which the plain form reads from its own arrays.
// Later round (perf, medians of 5, load 8-21): the point-in-rect test was 41% of the cast, of it
// the world matrix 19% (each level's rotation built as a 3x3, copied into a 4x4, then scaled) and
// the quad test 12% (four edge distances with square roots for every point outside, half the
// graphics here). Levers taken: a point clear of the corners' box by more than any rounding is
// refused before the edge distances (which are compared squared), each level's matrix is built
// in one pass with the same terms, and the hit sort is skipped when the hits already come in
// order (one raycaster gives them nearest first). Cast 178.4 us against 35.1 us (5.1x) before,
// 155.5 us against 33.5 us (4.6x) after; tap 3.13 us against 123 ns (25.5x) before, 2.99 us
// against 125 ns (23.9x) after. What remains of the cast, by its perf share after: the filter
// walk's component query per object and level (28%), the world matrices still composed per
// graphic with no cache in the transforms (13%), the per-graphic engine property reads and the
// reversed test's world rotation (about 20%).
// Levers taken since: the graphics of one cast share their ancestors' part of the filter walk (each
// ancestor's canvases and filters, and its parent, read once per cast; the first filter not of the
// framework's read-only kinds ends the sharing, as its code may change the hierarchy), and the rect
// test picks its largest corner coordinate by compares instead of a library fmax. Medians of 5
// (load 10-14): 158.4 us against 35.3 us (4.49x) before, 132.7 us against 36.4 us (3.65x) after.
// What remains, by perf share after: the rect test 42%, of it the world matrix composed level by
// level through the transform access for every graphic 21% (the plain form composes it too, from
// its own arrays) and the quad test 12%, the rect read behind its pending-change check 6%; the
// filter walk 28%, of it the component query of the graphic's own object 10% (its rule: every
// component of each object on the way is listed, in order, and the graphic's own object is shared
// by no other graphic); the reversed test's world rotation 6%; the per-graphic crossings into the
// engine for depth, renderer and cull about 8%. These keep the cast above 3x.
// Later round: the component query kept, per thread and per queried class, what the class is (an
// engine class, a script class or an interface) and, for each script class or engine type met,
// whether it is of that class, both dropped when the class tables or the native-type maps change;
// the components are still read afresh per query. Side by side (medians of 5, load 15-20): the
// cast 161.2 us against 36.3 us (4.4x) before, 157.5 us against 35.7 us (4.4x) after; the tap
// 3.10 us against 129 ns (24.0x; 731x against the direct call's 4.24 ns) before, 3.06 us against
// 129 ns (23.7x; 698x against 4.39 ns) after. The query is now 15% of the tap (perf): a quarter of
// it the stores of the found wrappers into the result list, the rest the walk of the components;
// what it classified before was about 4%. The tap's larger shares are elsewhere: the handler
// collection (22%, of it the interface test of each component against each handler interface,
// about 11%), the two casts (30%) and the hover walk (9%). Against the direct call the tap stays
// hundreds of times slower by what a tap must do: two event-system updates, a cast, and enter,
// down, up, click and exit each delivered through a handler search of the objects' components.
// Later round: each thread keeps the level matrix it built for each step above a walk's start,
// keyed by every bit of that level's local values, so the images under one canvas build the
// canvas's level once per cast, not once per image; the product is still formed level by level, so
// every matrix keeps its bits. A rect read skips its pending-change walk when its hierarchy has
// nothing pending (the hierarchy's combined changed mask lacks the rect system's bit). A plain form
// that keeps its levels the same way measured slower (40.5 us against 38.6 us: its level matrix
// costs less to build than to look up), so the plain form goes on building every level. Side by
// side (medians of 5, load 20-34): the cast 140.5 us against 38.2 us (3.68x) and 132.8 us against
// 35.9 us (3.70x) before, 127.1 us against 37.2 us (3.42x) and 127.2 us against 38.1 us (3.33x)
// after; the tap 3.09 us against 133 ns (23.2x; 999x against the direct call's 3.09 ns) and 3.33 us
// against 136 ns (24.5x; 1095x) before, 3.33 us against 138 ns (24.1x; 1077x) and 3.44 us against
// 139 ns (24.8x; 1075x) after (neither lever is on the tap's path in any measurable amount). By
// perf share after, the cast: the rect test 38% (the world matrix composed through the transform
// access 15%: the graphic's own level matrix 5.5%, the multiply 6.2%, the walk 3.4%; the corners
// and the quad test 14%; the rect read 6%, of it the pending-change step with the queueing of the
// hierarchy that every read ends with 4.7%); the graphic's own raycast 25%, of it the listing of
// the graphic's own object's components 9%; the reversed test's world rotation 7%; liveness tests
// 4%. What keeps the cast above 3x: every component of the graphic's own object is listed through
// the engine's component query on every cast (no other graphic shares that object); the world
// matrix is composed from the levels on every call (the transforms keep no world values); every
// rect read applies the pending changes and queues its hierarchy. The tap: the handler search of
// each delivery lists every component of the target and tests each against the kind's receiver
// interface, 21% (a per-class memo of those interface answers measured no gain, 3.39 us against
// 3.36 us and 3.33 us against 3.79 us, within the machine's noise, and was not kept); the two
// casts 31%; the hover walk 9%.
//
// The engine is set up once as the player has it when scripts run (BenchManagedScene.h); the canvas
// is updated once, so every image has its draw depth, before the cases run. main runs every case on
// the main thread (the collector scans its stack).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

#include "Benchmarks/BenchManagedScene.h"
#include "Benchmarks/BenchmarkMain.h"
#include "Benchmarks/LazyBenchmarkFixture.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleQuaternion.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRectTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.UI/Controls/UISelectables.h"
#include "Managed/RazezAraruz.UI/Core/MaskUtilities.h"
#include "Managed/RazezAraruz.UI/Core/UIGraphics.h"
#include "Managed/RazezAraruz.UI/EventSystem/EventSystem.h"
#include "Managed/RazezAraruz.UI/EventSystem/GraphicRaycaster.h"
#include "Managed/RazezAraruz.UI/EventSystem/InputSource.h"
#include "Managed/RazezAraruz.UI/EventSystem/StandaloneInputModule.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/HeapStatistics.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace uieventsbench
{
inline constexpr const char* kBenchAssembly = "UIEventsBench.dll";
inline constexpr int kImageCount = 1000;
inline constexpr int kUnderPointer = 500;

using RazezAraruz::Vector2;
using RazezAraruz::Vector3;
namespace es = RazezAraruz::EventSystems;

// One image's screen rectangle and depth, for the baseline.
struct PlainRect
{
    float xMin, yMin, xMax, yMax;
    std::int32_t depth;
};

// ---- The same work in plain structures ----
// An object with its local placement and components, a graphic with its flags, draw depth and rect,
// a filter behind a virtual call: what the event system reads of each image, held as plain data.

struct PlainFilter
{
    virtual ~PlainFilter() = default;
    virtual bool Accepts(Vector2 point) const = 0;
};

// An image's alpha test: every point passes at the default threshold of 0.
struct PlainAlphaFilter final : PlainFilter
{
    float threshold = 0.0f;
    bool Accepts(Vector2) const override { return threshold <= 0.0f; }
};

// Event kinds of the plain tap, one bit each.
enum PlainEvent : std::uint32_t
{
    kPlainEnter = 1u << 0,
    kPlainExit = 1u << 1,
    kPlainDown = 1u << 2,
    kPlainUp = 1u << 3,
    kPlainClick = 1u << 4,
    kPlainDrag = 1u << 5,
    kPlainUpdateSelected = 1u << 6,
};

struct PlainPointer
{
    Vector2 position{};
    int entered = -1, pressed = -1, dragTarget = -1;
    bool eligible = false;
};

// A component that takes some of the events, behind a virtual call.
struct PlainHandler
{
    virtual ~PlainHandler() = default;
    virtual std::uint32_t Kinds() const = 0;
    virtual void Handle(PlainEvent kind, PlainPointer& pointer) = 0;
};

struct PlainComponent
{
    const PlainFilter* filter = nullptr; // null: not a raycast filter
    PlainHandler* handler = nullptr;     // null: takes no events
    bool overrideSorting = false;        // a canvas that stops the filter walk above it
};

struct PlainObject
{
    int parent = -1;
    float position[3] = {};
    float rotation[4] = {0.0f, 0.0f, 0.0f, 1.0f}; // x y z w
    float scale[3] = {1.0f, 1.0f, 1.0f};
    std::vector<PlainComponent> components;
};

struct PlainGraphic
{
    int object = 0;
    bool enabled = true, raycastTarget = true, culled = false;
    std::int32_t depth = -1;
    float rect[4] = {}; // x, y, width, height in the object's space
};

// A 3x4 affine matrix, rows of (x y z | t).
struct PlainMatrix
{
    float m[3][4];
};

PlainMatrix PlainTRS(const PlainObject& o)
{
    const float x = o.rotation[0], y = o.rotation[1], z = o.rotation[2], w = o.rotation[3];
    const float r[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)},
                           {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)},
                           {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)}};
    PlainMatrix out{};
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
            out.m[i][j] = r[i][j] * o.scale[j];
        out.m[i][3] = o.position[i];
    }
    return out;
}

PlainMatrix PlainMultiply(const PlainMatrix& a, const PlainMatrix& b)
{
    PlainMatrix out{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j)
            out.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] +
                          (j == 3 ? a.m[i][3] : 0.0f);
    return out;
}

// The object's local-to-world matrix, composed up its parent chain (nothing cached, as the
// transforms do not cache it either).
PlainMatrix PlainWorld(const std::vector<PlainObject>& objects, int index)
{
    PlainMatrix world = PlainTRS(objects[size_t(index)]);
    for (int p = objects[size_t(index)].parent; p >= 0; p = objects[size_t(p)].parent)
        world = PlainMultiply(PlainTRS(objects[size_t(p)]), world);
    return world;
}

// The point in the quad of four corners, by the crossing rule.
bool PlainInQuad(Vector2 p, const Vector2 (&c)[4])
{
    bool inside = false;
    for (int i = 0, j = 3; i < 4; j = i++)
        if ((c[i].y > p.y) != (c[j].y > p.y) &&
            p.x < (c[j].x - c[i].x) * (p.y - c[i].y) / (c[j].y - c[i].y) + c[i].x)
            inside = !inside;
    return inside;
}

struct PlainHit
{
    const PlainGraphic* graphic;
    std::int32_t sortingLayer, sortingOrder, depth;
    float distance, index;
};

// One pointer cast as the event system makes it: each graphic's flags, depth and cull, the point
// tested against its rect placed by its world matrix, the filters up its hierarchy, the hits sorted
// by depth, the reversed ones dropped, the records sorted by layer, order, depth, distance and index.
void PlainCast(const std::vector<PlainObject>& objects, const std::vector<PlainGraphic>& graphics,
               Vector2 point, std::vector<std::pair<std::int32_t, std::int32_t>>& candidates,
               std::vector<PlainHit>& hits)
{
    candidates.clear();
    hits.clear();
    for (std::size_t g = 0; g < graphics.size(); ++g)
    {
        const PlainGraphic& graphic = graphics[g];
        if (!graphic.enabled || !graphic.raycastTarget || graphic.depth == -1 || graphic.culled)
            continue;
        const PlainMatrix world = PlainWorld(objects, graphic.object);
        const float xs[4] = {graphic.rect[0], graphic.rect[0], graphic.rect[0] + graphic.rect[2],
                             graphic.rect[0] + graphic.rect[2]};
        const float ys[4] = {graphic.rect[1], graphic.rect[1] + graphic.rect[3],
                             graphic.rect[1] + graphic.rect[3], graphic.rect[1]};
        Vector2 corners[4];
        for (int k = 0; k < 4; ++k)
            corners[k] = Vector2{world.m[0][0] * xs[k] + world.m[0][1] * ys[k] + world.m[0][3],
                                 world.m[1][0] * xs[k] + world.m[1][1] * ys[k] + world.m[1][3]};
        if (!PlainInQuad(point, corners))
            continue;
        bool accepted = true, keepWalking = true;
        for (int o = graphic.object; accepted && o >= 0; o = keepWalking ? objects[size_t(o)].parent : -1)
            for (const PlainComponent& component : objects[size_t(o)].components)
            {
                keepWalking = keepWalking && !component.overrideSorting;
                if (component.filter != nullptr && !component.filter->Accepts(point))
                {
                    accepted = false;
                    break;
                }
            }
        if (accepted)
            candidates.emplace_back(graphic.depth, static_cast<std::int32_t>(g));
    }
    std::sort(candidates.begin(), candidates.end(),
              [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& candidate : candidates)
    {
        const PlainGraphic& graphic = graphics[size_t(candidate.second)];
        // Facing the viewer: the world rotation's forward against the screen's.
        const PlainMatrix world = PlainWorld(objects, graphic.object);
        if (!(world.m[2][2] > 0.0f))
            continue;
        hits.push_back(PlainHit{&graphic, 0, 0, graphic.depth, 0.0f, static_cast<float>(hits.size())});
    }
    std::sort(hits.begin(), hits.end(),
              [](const PlainHit& a, const PlainHit& b)
              {
                  if (a.sortingLayer != b.sortingLayer)
                      return a.sortingLayer > b.sortingLayer;
                  if (a.sortingOrder != b.sortingOrder)
                      return a.sortingOrder > b.sortingOrder;
                  if (a.depth != b.depth)
                      return a.depth > b.depth;
                  if (a.distance != b.distance)
                      return a.distance < b.distance;
                  return a.index < b.index;
              });
}

// A button: pressed and released over it, it invokes its click listener.
struct PlainButton final : PlainHandler
{
    RazezAraruz::Events::EngineDelegate<>* listener = nullptr;
    bool pointerInside = false, pointerDown = false;
    std::uint32_t Kinds() const override
    {
        return kPlainEnter | kPlainExit | kPlainDown | kPlainUp | kPlainClick;
    }
    void Handle(PlainEvent kind, PlainPointer&) override
    {
        switch (kind)
        {
            case kPlainEnter:
                pointerInside = true;
                break;
            case kPlainExit:
                pointerInside = false;
                break;
            case kPlainDown:
                pointerDown = true;
                break;
            case kPlainUp:
                pointerDown = false;
                break;
            case kPlainClick:
                listener->Invoke();
                break;
            default:
                break;
        }
    }
};

// The touch source behind a virtual call, as the module reads it.
struct PlainTouchSource
{
    virtual ~PlainTouchSource() = default;
    virtual std::int32_t TouchCount() const;
    virtual std::int32_t PhaseOf(std::int32_t) const;
    virtual Vector2 PositionOf(std::int32_t) const;
};

// The tap as the module makes it, in plain structures: each update reads the touch, sends the
// selection its update, casts the pointer (PlainCast) and delivers the events over the objects'
// component lists (a press: enter up the chain, down up the chain, the click and drag receivers
// looked up; a release: up, the click receiver looked up and clicked, exit up the chain). A
// press makes its pointer record on the heap and the release frees it, as the module does.
struct PlainTap
{
    std::vector<PlainObject> objects; // 0: the canvas, 1: the button
    std::vector<PlainGraphic> graphics;
    PlainButton button;
    PlainTouchSource* source = nullptr;
    PlainPointer* pointer = nullptr;
    int selected = 1;
    std::vector<std::pair<std::int32_t, std::int32_t>> candidates;
    std::vector<PlainHit> hits;
    std::vector<PlainHandler*> receivers;

    // The object's handlers of the kind, called in order; whether there were any.
    bool Send(int object, PlainEvent kind, PlainPointer& record)
    {
        if (object < 0)
            return false;
        receivers.clear();
        for (const PlainComponent& component : objects[size_t(object)].components)
            if (component.handler != nullptr && (component.handler->Kinds() & kind) != 0)
                receivers.push_back(component.handler);
        for (PlainHandler* handler : receivers)
            handler->Handle(kind, record);
        return !receivers.empty();
    }
    bool Has(int object, PlainEvent kind) const
    {
        for (const PlainComponent& component : objects[size_t(object)].components)
            if (component.handler != nullptr && (component.handler->Kinds() & kind) != 0)
                return true;
        return false;
    }
    int SendUpward(int object, PlainEvent kind, PlainPointer& record)
    {
        for (int o = object; o >= 0; o = objects[size_t(o)].parent)
            if (Send(o, kind, record))
                return o;
        return -1;
    }
    int FindUpward(int object, PlainEvent kind) const
    {
        for (int o = object; o >= 0; o = objects[size_t(o)].parent)
            if (Has(o, kind))
                return o;
        return -1;
    }
    void Update()
    {
        PlainPointer selection;
        Send(selected, kPlainUpdateSelected, selection);
        for (std::int32_t i = 0; i < source->TouchCount(); ++i)
        {
            const std::int32_t phase = source->PhaseOf(i);
            if (pointer == nullptr)
                pointer = new PlainPointer{};
            pointer->position = source->PositionOf(i);
            PlainCast(objects, graphics, pointer->position, candidates, hits);
            const int over = hits.empty() ? -1 : hits.front().graphic->object;
            if (phase == es::kTouchPhaseBegan)
            {
                pointer->eligible = true;
                // The finger enters its object (and every parent) at the press.
                for (int o = over; o >= 0; o = objects[size_t(o)].parent)
                    Send(o, kPlainEnter, *pointer);
                pointer->entered = over;
                int pressed = SendUpward(over, kPlainDown, *pointer);
                if (pressed < 0)
                    pressed = FindUpward(over, kPlainClick);
                pointer->pressed = pressed;
                pointer->dragTarget = FindUpward(over, kPlainDrag);
            }
            else if (phase == es::kTouchPhaseEnded)
            {
                Send(pointer->pressed, kPlainUp, *pointer);
                if (pointer->pressed == FindUpward(over, kPlainClick) && pointer->eligible)
                    Send(pointer->pressed, kPlainClick, *pointer);
                SendUpward(pointer->entered, kPlainExit, *pointer);
                delete pointer;
                pointer = nullptr;
            }
        }
    }
};

// The touch the tap case hands to the module: none, or finger 0 at `position` in `phase`.
struct TapTouch
{
    bool down = false;
    RazezAraruz::Vector2 position{};
    std::int32_t phase = es::kTouchPhaseBegan;
};
inline TapTouch g_TapTouch;

std::int32_t PlainTouchSource::TouchCount() const
{
    return g_TapTouch.down ? 1 : 0;
}
std::int32_t PlainTouchSource::PhaseOf(std::int32_t) const
{
    return g_TapTouch.phase;
}
Vector2 PlainTouchSource::PositionOf(std::int32_t) const
{
    return g_TapTouch.position;
}

// An input source with a touch screen and no mouse, its one touch from g_TapTouch.
struct TapTouchSource : es::InputSource
{
    SCRIPTING_OBJECT(TapTouchSource, es::InputSource)

#define SCRIPTING_MEMBERS_DECLARE
#include "Benchmarks/TapTouchSource.members.inc"
};

inline bool TapTouchSource::MousePresent()
{
    return false;
}
inline bool TapTouchSource::TouchSupported()
{
    return true;
}
inline std::int32_t TapTouchSource::TouchCount()
{
    return g_TapTouch.down ? 1 : 0;
}
inline RazezAraruz::Touch TapTouchSource::TouchAt(std::int32_t)
{
    RazezAraruz::Touch touch{};
    touch.m_Position = g_TapTouch.position;
    touch.m_RawPosition = g_TapTouch.position;
    touch.m_Phase = g_TapTouch.phase;
    touch.m_TapCount = 1;
    return touch;
}

// The button's click listener.
struct ClickCounter : scripting::Object
{
    SCRIPTING_OBJECT(ClickCounter, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Benchmarks/ClickCounter.members.inc"
};

inline void ClickCounter::Clicked()
{
    ++m_Clicks;
}

struct BenchEngine
{
    // Held by its script component; the cases make their record and hit list on their own stack
    // (this fixture is on the native heap, which the collector does not scan).
    es::EventSystem* system = nullptr;
    std::vector<PlainRect> rects;
    // The same canvas as plain data: object 0 is the canvas, object i + 1 image i's.
    std::vector<PlainObject> plainObjects;
    std::vector<PlainGraphic> plainGraphics;
    PlainAlphaFilter alphaFilter;
    PlainTap plainTap;
    PlainTouchSource plainSource;
    Vector2 pointer{};
    // The tap case's button on a canvas of its own, with the click listener; while the case runs
    // only the button's raycaster is on, at other times only the images'.
    RazezAraruz::UI::GraphicRaycaster* imageRaycaster = nullptr;
    RazezAraruz::UI::GraphicRaycaster* buttonRaycaster = nullptr;
    es::StandaloneInputModule* module = nullptr;
    Vector2 buttonCentre{};

    static GameObject* NewObject(const char* name, bool rect)
    {
        GameObject* native = CreateGameObjectWithComponentsFlags(name, true, 0, "Transform", nullptr);
        core::string error(kMemString);
        if (native != nullptr && rect &&
            AddComponent(*native, UI::RectTransform::GetClassRuntimeType(), nullptr, &error) == nullptr)
            return nullptr;
        return native;
    }
    static PlainObject PlainOf(RazezAraruz::Transform* transform, int parent)
    {
        PlainObject object;
        object.parent = parent;
        const Vector3 position = transform->get_localPosition();
        const RazezAraruz::Quaternion rotation = transform->get_localRotation();
        const Vector3 scale = transform->get_localScale();
        object.position[0] = position.x, object.position[1] = position.y, object.position[2] = position.z;
        object.rotation[0] = rotation.x, object.rotation[1] = rotation.y;
        object.rotation[2] = rotation.z, object.rotation[3] = rotation.w;
        object.scale[0] = scale.x, object.scale[1] = scale.y, object.scale[2] = scale.z;
        return object;
    }
    static RazezAraruz::GameObject* Wrap(GameObject* native)
    {
        return static_cast<RazezAraruz::GameObject*>(ManagedObjectForNative(native));
    }
    template <class T>
    static T* AddScript(GameObject& native)
    {
        MonoBehaviour* behaviour = AddScriptBehaviourOfClass(native, T::ManagedClass());
        return behaviour != nullptr ? static_cast<T*>(behaviour->GetInstance()) : nullptr;
    }

    // A root object with an overlay canvas and its graphic raycaster (null when one was not made).
    static RazezAraruz::UI::GraphicRaycaster* NewOverlayCanvas(const char* name,
                                                               RazezAraruz::GameObject*& canvas)
    {
        GameObject* canvasObject = NewObject(name, true);
        core::string error(kMemString);
        if (canvasObject == nullptr ||
            AddComponent(*canvasObject, UI::Canvas::GetClassRuntimeType(), nullptr, &error) == nullptr)
            return nullptr;
        canvas = Wrap(canvasObject);
        canvas->GetComponent<RazezAraruz::Canvas>()->set_renderMode(
            RazezAraruz::RenderMode::ScreenSpaceOverlay);
        return AddScript<RazezAraruz::UI::GraphicRaycaster>(*canvasObject);
    }

    bool Start()
    {
        if (!StartManagedBenchmarkScene(
                {RazezAraruz::kUIModuleFileName, RazezAraruz::kUIFileName, kBenchAssembly}))
            return false;
        RazezAraruz::GameObject* canvas = nullptr;
        imageRaycaster = NewOverlayCanvas("Canvas", canvas);
        if (imageRaycaster == nullptr)
            return false;
        core::string error(kMemString);
        std::vector<RazezAraruz::UI::Image*> images;
        for (int i = 0; i < kImageCount; ++i)
        {
            GameObject* native = NewObject("Image", true);
            if (native == nullptr ||
                AddComponent(*native, UI::CanvasRenderer::GetClassRuntimeType(), nullptr, &error) == nullptr)
                return false;
            RazezAraruz::GameObject* gameObject = Wrap(native);
            gameObject->get_transform()->SetParent(canvas->get_transform(), false);
            auto* rect = static_cast<RazezAraruz::RectTransform*>(gameObject->get_transform());
            rect->set_sizeDelta(Vector2{100.0f, 100.0f});
            // Every other image away from the pointer at the canvas's centre.
            rect->set_anchoredPosition(i % 2 == 0 ? Vector2{0.0f, 0.0f} : Vector2{300.0f, 0.0f});
            auto* image = AddScript<RazezAraruz::UI::Image>(*native);
            if (image == nullptr)
                return false;
            images.push_back(image);
        }
        GameObject* systemObject = NewObject("EventSystem", false);
        system = systemObject != nullptr ? AddScript<es::EventSystem>(*systemObject) : nullptr;
        if (system == nullptr || !AddTapButton(*systemObject))
            return false;
        // Meshes, then the batches that number the draw depths.
        UI::CanvasUpdateCanvases();
        scripting::Array* corners = RazezAraruz::UI::NewCorners();
        for (RazezAraruz::UI::Image* image : images)
        {
            image->get_rectTransform()->GetWorldCorners(corners);
            const Vector3* c = scripting::ArrayData<Vector3>(corners);
            rects.push_back(PlainRect{c[0].x, c[0].y, c[2].x, c[2].y, image->get_depth()});
        }
        pointer = Vector2{(rects[0].xMin + rects[0].xMax) / 2.0f, (rects[0].yMin + rects[0].yMax) / 2.0f};
        plainObjects.push_back(PlainOf(canvas->get_transform(), -1));
        // The canvas's own components: its rect transform, the canvas (no override), the raycaster.
        plainObjects.back().components.resize(3);
        for (RazezAraruz::UI::Image* image : images)
        {
            plainObjects.push_back(PlainOf(image->get_transform(), 0));
            // The rect transform, the canvas renderer, the image (an alpha-test filter).
            plainObjects.back().components = {PlainComponent{}, PlainComponent{},
                                              PlainComponent{&alphaFilter}};
            PlainGraphic graphic;
            graphic.object = static_cast<int>(plainObjects.size() - 1);
            graphic.depth = image->get_depth();
            const RazezAraruz::Rect r = image->get_rectTransform()->get_rect();
            graphic.rect[0] = r.m_XMin;
            graphic.rect[1] = r.m_YMin;
            graphic.rect[2] = r.m_Width;
            graphic.rect[3] = r.m_Height;
            plainGraphics.push_back(graphic);
        }
        es::PointerEventRecord* record = NewRecord();
        auto* hits = scripting::List<es::RaycastResult>::New();
        system->CollectHits(record, hits);
        if (rects[0].depth < 0 || hits->m_Size != kUnderPointer)
        {
            std::fprintf(stderr, "bench_ui_events: %d hits (depth %d), not %d\n", hits->m_Size,
                         rects[0].depth, kUnderPointer);
            return false;
        }
        // The plain cast finds the same hits in the same order.
        std::vector<std::pair<std::int32_t, std::int32_t>> candidates;
        std::vector<PlainHit> plainHits;
        PlainCast(plainObjects, plainGraphics, pointer, candidates, plainHits);
        bool same = plainHits.size() == static_cast<std::size_t>(hits->m_Size);
        for (std::size_t i = 0; same && i < plainHits.size(); ++i)
            same = plainHits[i].depth == hits->Data()[i].depth;
        if (!same)
        {
            std::fprintf(stderr, "bench_ui_events: the plain cast found %zu hits, not the engine's %d\n",
                         plainHits.size(), hits->m_Size);
            return false;
        }
        return true;
    }
    // A canvas with a graphic raycaster and one button image, the standalone module on the
    // system's object with the touch source as its input.
    bool AddTapButton(GameObject& systemObject)
    {
        RazezAraruz::GameObject* canvas = nullptr;
        buttonRaycaster = NewOverlayCanvas("TapCanvas", canvas);
        if (buttonRaycaster == nullptr)
            return false;
        core::string error(kMemString);
        // Only the tap case casts against the button.
        buttonRaycaster->set_enabled(false);
        GameObject* native = NewObject("Button", true);
        if (native == nullptr ||
            AddComponent(*native, UI::CanvasRenderer::GetClassRuntimeType(), nullptr, &error) == nullptr)
            return false;
        RazezAraruz::GameObject* gameObject = Wrap(native);
        gameObject->get_transform()->SetParent(canvas->get_transform(), false);
        auto* rect = static_cast<RazezAraruz::RectTransform*>(gameObject->get_transform());
        rect->set_sizeDelta(Vector2{100.0f, 60.0f});
        rect->set_anchoredPosition(Vector2{0.0f, 0.0f});
        if (AddScript<RazezAraruz::UI::Image>(*native) == nullptr)
            return false;
        auto* button = AddScript<RazezAraruz::UI::Button>(*native);
        module = AddScript<es::StandaloneInputModule>(systemObject);
        auto* source = AddScript<TapTouchSource>(systemObject);
        if (button == nullptr || module == nullptr || source == nullptr)
            return false;
        module->set_inputSourceOverride(source);
        // No tint: its fade runs as a coroutine, which this fixture has no delayed-call manager for.
        button->set_transition(RazezAraruz::UI::TransitionKind::None);
        auto* counter = static_cast<ClickCounter*>(scripting::ObjectNew(ClickCounter::ManagedClass()));
        scripting::MethodRecord* method =
            scripting::ClassFindMethod(counter->m_Class, "Clicked", 0, scripting::kFindInstanceOnly);
        auto* listener = static_cast<RazezAraruz::Events::EngineDelegate<>*>(scripting::DelegateNew(
            RazezAraruz::Events::EngineDelegate<>::ManagedClass(), counter, method, nullptr));
        button->get_onClick()->AddListener(listener);
        // Kept by strong handles (this fixture is on the native heap, which the collector does not scan).
        AcquireStrongGCHandle(m_Counter, counter);
        AcquireStrongGCHandle(m_Listener, listener);
        UI::CanvasUpdateCanvases();
        scripting::Array* corners = RazezAraruz::UI::NewCorners();
        rect->GetWorldCorners(corners);
        const Vector3* c = scripting::ArrayData<Vector3>(corners);
        buttonCentre = Vector2{(c[0].x + c[2].x) / 2.0f, (c[0].y + c[2].y) / 2.0f};
        plainTap.objects.push_back(PlainOf(canvas->get_transform(), -1));
        plainTap.objects.back().components.resize(3);
        plainTap.objects.push_back(PlainOf(rect, 0));
        // The rect transform, the canvas renderer, the image, the button.
        plainTap.objects.back().components = {PlainComponent{}, PlainComponent{},
                                              PlainComponent{&alphaFilter},
                                              PlainComponent{nullptr, &plainTap.button}};
        PlainGraphic graphic;
        graphic.object = 1;
        graphic.depth = 0;
        const RazezAraruz::Rect r = rect->get_rect();
        graphic.rect[0] = r.m_XMin, graphic.rect[1] = r.m_YMin, graphic.rect[2] = r.m_Width,
        graphic.rect[3] = r.m_Height;
        plainTap.graphics.push_back(graphic);
        plainTap.source = &plainSource;
        return true;
    }
    ClickCounter* Counter() { return static_cast<ClickCounter*>(GetGCHandleTarget(m_Counter)); }
    RazezAraruz::Events::EngineDelegate<>* Listener()
    {
        return static_cast<RazezAraruz::Events::EngineDelegate<>*>(GetGCHandleTarget(m_Listener));
    }
    // One press and release of the touch over the button: two updates of the event system.
    void TapOnce()
    {
        g_TapTouch = {true, buttonCentre, es::kTouchPhaseBegan};
        system->Update();
        g_TapTouch.phase = es::kTouchPhaseEnded;
        system->Update();
        g_TapTouch.down = false;
    }
    ScriptingGCHandle m_Counter;
    ScriptingGCHandle m_Listener;

    es::PointerEventRecord* NewRecord()
    {
        es::PointerEventRecord* record = es::PointerEventRecord::New(system);
        record->set_position(pointer);
        return record;
    }
};

void BM_CollectHits1000_Engine(benchmark::State& state)
{
    BenchEngine* engine = LazyBenchmarkFixture<BenchEngine>(state, "the engine did not start");
    if (engine == nullptr)
        return;
    es::PointerEventRecord* record = engine->NewRecord();
    auto* hits = scripting::List<es::RaycastResult>::New();
    for (auto _ : state)
    {
        engine->system->CollectHits(record, hits);
        benchmark::DoNotOptimize(hits->m_Size);
    }
    state.SetItemsProcessed(state.iterations() * kImageCount);
}
BENCHMARK(BM_CollectHits1000_Engine)->Name("BM_CollectHits1000/Engine");

void BM_CollectHits1000_PlainRectLoop(benchmark::State& state)
{
    BenchEngine* engine = LazyBenchmarkFixture<BenchEngine>(state, "the engine did not start");
    if (engine == nullptr)
        return;
    std::vector<const PlainRect*> under;
    under.reserve(engine->rects.size());
    const Vector2 p = engine->pointer;
    for (auto _ : state)
    {
        under.clear();
        for (const PlainRect& rect : engine->rects)
            if (p.x >= rect.xMin && p.x <= rect.xMax && p.y >= rect.yMin && p.y <= rect.yMax)
                under.push_back(&rect);
        std::sort(under.begin(), under.end(),
                  [](const PlainRect* a, const PlainRect* b) { return a->depth > b->depth; });
        benchmark::DoNotOptimize(under.data());
    }
    state.SetItemsProcessed(state.iterations() * kImageCount);
}
BENCHMARK(BM_CollectHits1000_PlainRectLoop)->Name("BM_CollectHits1000/PlainRectLoop");

void BM_CollectHits1000_PlainSameWork(benchmark::State& state)
{
    BenchEngine* engine = LazyBenchmarkFixture<BenchEngine>(state, "the engine did not start");
    if (engine == nullptr)
        return;
    std::vector<std::pair<std::int32_t, std::int32_t>> candidates;
    std::vector<PlainHit> hits;
    candidates.reserve(engine->plainGraphics.size());
    hits.reserve(engine->plainGraphics.size());
    for (auto _ : state)
    {
        PlainCast(engine->plainObjects, engine->plainGraphics, engine->pointer, candidates, hits);
        benchmark::DoNotOptimize(hits.data());
    }
    state.SetItemsProcessed(state.iterations() * kImageCount);
}
BENCHMARK(BM_CollectHits1000_PlainSameWork)->Name("BM_CollectHits1000/PlainSameWork");

void BM_TapToClick_Engine(benchmark::State& state)
{
    BenchEngine* engine = LazyBenchmarkFixture<BenchEngine>(state, "the engine did not start");
    if (engine == nullptr)
        return;
    engine->imageRaycaster->set_enabled(false);
    engine->buttonRaycaster->set_enabled(true);
    // The module becomes active in the first update and processes from the next.
    engine->system->RefreshModules();
    engine->system->Update();
    const std::int64_t before = engine->Counter()->m_Clicks;
    engine->TapOnce();
    if (engine->Counter()->m_Clicks != before + 1)
    {
        engine->buttonRaycaster->set_enabled(false);
        engine->imageRaycaster->set_enabled(true);
        state.SkipWithError("a tap on the button did not click it");
        return;
    }
    const std::size_t heapBefore = scripting::HeapAllocatedBytes();
    for (auto _ : state)
        engine->TapOnce();
    // The collector's bytes per tap (the pointer record the press makes, forgotten at the release).
    state.counters["alloc_bytes"] =
        double(scripting::HeapAllocatedBytes() - heapBefore) / double(state.iterations());
    const std::int64_t clicks = engine->Counter()->m_Clicks - before - 1;
    engine->buttonRaycaster->set_enabled(false);
    engine->imageRaycaster->set_enabled(true);
    if (clicks != static_cast<std::int64_t>(state.iterations()))
        state.SkipWithError("not every tap clicked");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TapToClick_Engine)->Name("BM_TapToClick/Engine");

void BM_TapToClick_PlainSameWork(benchmark::State& state)
{
    BenchEngine* engine = LazyBenchmarkFixture<BenchEngine>(state, "the engine did not start");
    if (engine == nullptr)
        return;
    PlainTap& tap = engine->plainTap;
    tap.button.listener = engine->Listener();
    tap.candidates.reserve(4);
    tap.hits.reserve(4);
    tap.receivers.reserve(4);
    const std::int64_t before = engine->Counter()->m_Clicks;
    for (auto _ : state)
    {
        g_TapTouch = {true, engine->buttonCentre, es::kTouchPhaseBegan};
        tap.Update();
        g_TapTouch.phase = es::kTouchPhaseEnded;
        tap.Update();
        g_TapTouch.down = false;
    }
    if (engine->Counter()->m_Clicks - before != static_cast<std::int64_t>(state.iterations()))
        state.SkipWithError("not every plain tap clicked");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TapToClick_PlainSameWork)->Name("BM_TapToClick/PlainSameWork");

void BM_TapToClick_DirectInvoke(benchmark::State& state)
{
    BenchEngine* engine = LazyBenchmarkFixture<BenchEngine>(state, "the engine did not start");
    if (engine == nullptr)
        return;
    RazezAraruz::Events::EngineDelegate<>* listener = engine->Listener();
    const std::int64_t before = engine->Counter()->m_Clicks;
    for (auto _ : state)
        listener->Invoke();
    if (engine->Counter()->m_Clicks - before != static_cast<std::int64_t>(state.iterations()))
        state.SkipWithError("not every call reached the listener");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TapToClick_DirectInvoke)->Name("BM_TapToClick/DirectInvoke");
} // namespace uieventsbench

namespace uieventsbench
{
#define SCRIPTING_MEMBERS_DEFINE TapTouchSource
#include "Benchmarks/TapTouchSource.members.inc"
#define SCRIPTING_MEMBERS_DEFINE ClickCounter
#include "Benchmarks/ClickCounter.members.inc"
} // namespace uieventsbench

SCRIPTING_CLASS(uieventsbench::TapTouchSource, "UIEventsBench", "TapTouchSource",
                uieventsbench::kBenchAssembly)
{
    using RazezAraruz::EventSystems::InputSourceVirtuals;
    using namespace uieventsbench;
#define SCRIPTING_MEMBERS_REGISTER
#include "Benchmarks/TapTouchSource.members.inc"
}

SCRIPTING_CLASS(uieventsbench::ClickCounter, "UIEventsBench", "ClickCounter", uieventsbench::kBenchAssembly)
{
    using namespace uieventsbench;
#define SCRIPTING_MEMBERS_REGISTER
#include "Benchmarks/ClickCounter.members.inc"
}

int main(int argc, char** argv)
{
    return RunSelectedBenchmarks(argc, argv);
}
