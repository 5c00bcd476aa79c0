// The dolly cart on real components: held still at speed 0 while its position is animated, moved by
// the engine's per-frame and fixed-step messages each for its own update method, wrapped on a looped
// path and stopped at the end of an open one, the same number read in new units, and no path.

#include <gtest/gtest.h>

#include <cmath>

#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTime.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/Vevazuraduz/Paths/DollyCart.h"
#include "Managed/Vevazuraduz/Paths/VevazuraduzPath.h"
#include "Runtime/Mono/MonoScript.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "Tests/Engine/ScriptedEngineTest.h"
#include "Tests/Engine/WarmUpRun.h"

namespace enginetests
{
namespace
{
using RazezAraruz::Quaternion;
using Vevazuraduz::CartUpdateMethod;
using Vevazuraduz::DollyCart;
using Vevazuraduz::PathWaypoint;
using Vevazuraduz::PositionUnits;
using Vevazuraduz::Vector3;
using Vevazuraduz::VevazuraduzPath;

// Puts carts on a small four-waypoint track and checks their position number and transform after
// engine frames, direct update messages and SetCartPosition calls. The fixture builds the track
// and the cart as scripted components, and a warm-up run goes through the same building steps.
// ExpectPlaced compares the cart's transform with the path's own evaluation at the cart's position
// and units, so most places along a curve need no numbers worked out by hand. Literal coordinates
// are used where a waypoint or a fixed position is expected.
float Gap(Vector3 a, Vector3 b)
{
    const Vector3 d = a - b;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}
float RotationGap(Quaternion a, Quaternion b)
{
    // A quaternion and its negation are the same rotation, so the dot product's sign is dropped.
    // Equal unit rotations give 0, a quarter turn apart about 0.29, and a half turn 1.
    return 1.0f - std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
}

class DollyCartTest : public ScriptedEngineTest
{
protected:
    template <class T>
    T* Add(const char* name)
    {
        ::GameObject* object = NewGameObject(name);
        ::MonoBehaviour* behaviour = AddScript(*object, T::ManagedClass());
        // The caller gets null and has to test for it before touching fields.
        if (behaviour == nullptr)
            return nullptr;
        Track(static_cast<::Object*>(FindMonoScriptByClass(T::ManagedClass())));
        // The cast is sound because the script was added with T's own class.
        return static_cast<T*>(behaviour->GetInstance());
    }
    // Three sides of a square of side 4 (a fourth closes the loop); lengths are measured, not assumed.
    VevazuraduzPath* NewTrack(bool looped)
    {
        VevazuraduzPath* path = Add<VevazuraduzPath>("Track");
        if (path == nullptr)
            return nullptr;
        path->m_ClosedLoop = looped;
        // The second vector of each entry points toward the next waypoint, and the last one back
        // toward the first, so the closed track keeps turning the same way round.
        const PathWaypoint points[] = {{Vector3{0, 0, 0}, Vector3{1, 0, 0}, 0},
                                       {Vector3{4, 0, 0}, Vector3{0, 0, 1}, 0},
                                       {Vector3{4, 0, 4}, Vector3{-1, 0, 0}, 15},
                                       {Vector3{0, 0, 4}, Vector3{0, 0, -1}, 0}};
        // The length must equal the number of points above, because the copy loop writes through a
        // bare pointer with no bounds check.
        path->m_Waypoints = scripting::ArrayNew(scripting::ManagedClassOf<PathWaypoint>::Get(), 4, nullptr);
        PathWaypoint* out = scripting::ArrayData<PathWaypoint>(path->m_Waypoints);
        for (const PathWaypoint& point : points)
            *out++ = point;
        // The fields were written directly, so distances sampled from earlier waypoints must be
        // dropped before a length is asked for.
        path->InvalidateDistanceCache();
        return path;
    }
    DollyCart* Cart(VevazuraduzPath* path)
    {
        DollyCart* cart = Add<DollyCart>("Cart");
        if (cart != nullptr)
            cart->m_Path = path;
        return cart;
    }
    // Takes the units from the cart itself, so the check holds whichever units a test has chosen.
    static void ExpectPlaced(DollyCart* cart, VevazuraduzPath* path)
    {
        EXPECT_LT(Gap(cart->get_transform()->get_position(),
                      path->PositionAtUnit(cart->m_Position, cart->m_PositionUnits)),
                  1e-4f);
        // For unit quaternions, a gap of 1e-5 is a turn of about half a degree.
        EXPECT_LT(RotationGap(cart->get_transform()->get_rotation(),
                              path->OrientationAtUnit(cart->m_Position, cart->m_PositionUnits)),
                  1e-5f);
    }
};

class DollyCartWarmUp : public WarmUpRun<DollyCartTest>
{
protected:
    // Returns quietly when building fails, leaving the tests' own assertions to report it.
    void Exercise() override
    {
        VevazuraduzPath* path = NewTrack(true);
        DollyCart* cart = path != nullptr ? Cart(path) : nullptr;
        if (cart == nullptr)
            return;
        cart->m_Speed = 1.0f;
        RunFrames(2);
    }
};
void WarmUpDollyCart()
{
    DollyCartWarmUp warm;
    warm.Run();
}
// Exists for its initializer, which registers the warm-up during static initialization; the value
// is never read, hence maybe_unused.
[[maybe_unused]] const bool g_DollyCartWarmUp = AddTestWarmUp(&WarmUpDollyCart);

TEST_F(DollyCartTest, DefaultsAreStillInDistanceOnEachFrame)
{
    DollyCart* cart = Add<DollyCart>("Cart");
    ASSERT_NE(cart, nullptr);
    EXPECT_EQ(cart->m_UpdateMethod, CartUpdateMethod::Update);
    EXPECT_EQ(cart->m_PositionUnits, PositionUnits::Distance);
    EXPECT_EQ(cart->m_Speed, 0.0f);
    EXPECT_EQ(cart->m_Position, 0.0f);
    EXPECT_EQ(cart->m_Path, nullptr);
    // Without a path nothing happens, and the position is left as set.
    cart->get_transform()->set_position(Vector3{1, 2, 3});
    // Well beyond this track's length, so a cart that wrapped or clamped without a path would
    // change the number.
    cart->m_Position = 99.0f;
    RunFrames(2);
    EXPECT_EQ(cart->m_Position, 99.0f);
    EXPECT_LT(Gap(cart->get_transform()->get_position(), Vector3{1, 2, 3}), 1e-6f);
}

TEST_F(DollyCartTest, AtSpeedZeroTheCartFollowsItsAnimatedPosition)
{
    VevazuraduzPath* path = NewTrack(true);
    DollyCart* cart = Cart(path);
    ASSERT_NE(cart, nullptr);
    // The values go up and then back down, and three frames run at each, so a cart that drifts or
    // only moves forward would fail.
    for (float position : {1.5f, 6.0f, 3.25f})
    {
        cart->m_Position = position;
        RunFrames(3);
        EXPECT_FLOAT_EQ(cart->m_Position, position);
        ExpectPlaced(cart, path);
    }
}

TEST_F(DollyCartTest, EachMessageMovesOnlyForItsUpdateMethod)
{
    VevazuraduzPath* path = NewTrack(true);
    DollyCart* cart = Cart(path);
    ASSERT_NE(cart, nullptr);
    cart->m_Speed = 2.0f;
    for (CartUpdateMethod method : {CartUpdateMethod::Update, CartUpdateMethod::FixedUpdate})
    {
        cart->m_UpdateMethod = method;
        // Both methods start again from 1, so the second round does not depend on how far the
        // first one moved.
        cart->m_Position = 1.0f;
        const float step = RazezAraruz::Time::get_deltaTime();
        ASSERT_GT(step, 0.0f);
        // Both messages are called directly with no frame between them, so they share one time
        // step; at 0.02 s the matching one moves the cart from 1 to 1.04 and the other must leave
        // it alone.
        cart->Update();
        const float afterUpdate = cart->m_Position;
        cart->FixedUpdate();
        const float afterFixed = cart->m_Position;
        if (method == CartUpdateMethod::Update)
        {
            EXPECT_NEAR(afterUpdate, 1.0f + 2.0f * step, 1e-5f);
            EXPECT_FLOAT_EQ(afterFixed, afterUpdate);
        }
        else
        {
            EXPECT_FLOAT_EQ(afterUpdate, 1.0f);
            EXPECT_NEAR(afterFixed, 1.0f + 2.0f * step, 1e-5f);
        }
        ExpectPlaced(cart, path);
    }
    // Through the engine's frames: 10 frames of 0.02 s at 2 units a second.
    cart->m_UpdateMethod = CartUpdateMethod::Update;
    cart->m_Position = 0.0f;
    RunFrames(10, 0.02);
    // One frame adds 0.04, far more than the tolerance, so a missed or doubled frame fails here.
    EXPECT_NEAR(cart->m_Position, 0.4f, 1e-3f);
    ExpectPlaced(cart, path);
}

TEST_F(DollyCartTest, LoopedPathWrapsAndOpenPathStopsAtItsEnd)
{
    VevazuraduzPath* looped = NewTrack(true);
    VevazuraduzPath* open = NewTrack(false);
    DollyCart* loopCart = Cart(looped);
    DollyCart* openCart = Cart(open);
    ASSERT_NE(loopCart, nullptr);
    ASSERT_NE(openCart, nullptr);
    const float loopLength = looped->get_PathLength();
    const float openLength = open->get_PathLength();
    // The loop has the closing side as well, so equal lengths would mean the looped flag had no
    // effect.
    ASSERT_GT(loopLength, openLength);
    // Past the end by 1.5 comes round to 1.5, and the -1 below comes round to one unit before the
    // end.
    loopCart->SetCartPosition(loopLength + 1.5f);
    EXPECT_NEAR(loopCart->m_Position, 1.5f, 1e-4f);
    ExpectPlaced(loopCart, looped);
    loopCart->SetCartPosition(-1.0f);
    EXPECT_NEAR(loopCart->m_Position, loopLength - 1.0f, 1e-4f);
    openCart->SetCartPosition(openLength + 5.0f);
    // Stopping yields the end value itself, so this comparison is tighter than the wrapped ones,
    // which carry rounding from the length.
    EXPECT_FLOAT_EQ(openCart->m_Position, openLength);
    EXPECT_LT(Gap(openCart->get_transform()->get_position(), Vector3{0, 0, 4}), 1e-3f);
    openCart->SetCartPosition(-3.0f);
    EXPECT_EQ(openCart->m_Position, 0.0f);
    EXPECT_LT(Gap(openCart->get_transform()->get_position(), Vector3{0, 0, 0}), 1e-4f);
}

TEST_F(DollyCartTest, ChangingUnitsReadsTheSameNumberInTheNewUnits)
{
    VevazuraduzPath* path = NewTrack(false);
    DollyCart* cart = Cart(path);
    ASSERT_NE(cart, nullptr);
    // The number 2 is read three ways: in path units it is the third waypoint, normalised it stops
    // at 1, the last waypoint, and as a distance it lies 2 units along the track.
    cart->m_Position = 2.0f;
    cart->m_PositionUnits = PositionUnits::PathUnits;
    cart->SetCartPosition(cart->m_Position);
    EXPECT_EQ(cart->m_Position, 2.0f);
    EXPECT_LT(Gap(cart->get_transform()->get_position(), Vector3{4, 0, 4}), 1e-5f);
    cart->m_PositionUnits = PositionUnits::Normalized;
    cart->SetCartPosition(cart->m_Position);
    EXPECT_EQ(cart->m_Position, 1.0f);
    // Looser than the path-unit check, since a normalised position is found through the sampled
    // distance table and not directly at a waypoint.
    EXPECT_LT(Gap(cart->get_transform()->get_position(), Vector3{0, 0, 4}), 1e-3f);
    cart->m_PositionUnits = PositionUnits::Distance;
    // The 2 is passed again explicitly because the normalised step has reduced the stored position
    // to 1.
    cart->SetCartPosition(2.0f);
    EXPECT_EQ(cart->m_Position, 2.0f);
    ExpectPlaced(cart, path);
}
} // namespace
} // namespace enginetests
