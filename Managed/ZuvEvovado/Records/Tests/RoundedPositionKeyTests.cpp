// The rounded position key: components scaled by 1000 and rounded half to even, the overflow of
// a component that cannot be rounded, equality with keys, vectors and boxed values, and a hash that
// agrees with the equality; the editable mesh's truncating position hash; the number triple.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <unordered_map>

#include "Managed/ZuvEvovado/Records/RoundedPositionKey.h"
#include "Managed/ZuvEvovado/Records/Tests/RecordsTestSupport.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Runtime.h"

namespace zuvevovadotests
{
namespace
{
using RazezAraruz::Vector3;
using ZuvEvovado::RoundedPositionKey;

RoundedPositionKey Key(float x, float y = 0.0f, float z = 0.0f)
{
    return RoundedPositionKey{Vector3{x, y, z}};
}

TEST(RoundedPositionKey, ComponentsRoundHalfToEvenAfterScaling)
{
    const struct
    {
        float a;
        float b;
        bool equal;
    } cases[] = {
        {0.0004f, 0.0f, true},                               // 0.4 rounds to 0
        {0.0006f, 0.0f, false},                              // 0.6 rounds to 1
        {0.0625f, 0.062f, true},                             // 62.5 is a tie: 62 is even
        {0.1875f, 0.188f, true},                             // 187.5 is a tie: 188 is even
        {0.0625f, 0.063f, false},  {0.0006f, 0.0014f, true}, // both 1
        {-0.0625f, -0.062f, true}, {-0.0004f, 0.0f, true},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(Key(c.a) == Key(c.b), c.equal) << c.a << " " << c.b;
        EXPECT_EQ(Key(c.a) != Key(c.b), !c.equal);
        EXPECT_EQ(Key(0.0f, c.a).Equals(Vector3{0.0f, c.b, 0.0f}), c.equal);
        EXPECT_EQ(Key(0.0f, 0.0f, c.a).Equals(Key(0.0f, 0.0f, c.b)), c.equal);
    }
}

TEST(RoundedPositionKey, EqualKeysHashAlikeSoAMapMergesThem)
{
    // Truncation would hash 0.0006 and 0.0014 apart (0 and 1) although both round to 1.
    EXPECT_EQ(Key(0.0006f).GetHashCode(), Key(0.0014f).GetHashCode());
    EXPECT_EQ(Key(0.0625f).GetHashCode(), Key(0.062f).GetHashCode());
    std::unordered_map<RoundedPositionKey, int, ZuvEvovado::RoundedPositionKeyHash> map;
    for (float x : {0.0006f, 0.0014f, 0.0009f, 0.0016f})
        ++map[Key(x, 2.0f, -3.0f)];
    ASSERT_EQ(map.size(), 2u);
    EXPECT_EQ(map[Key(0.001f, 2.0f, -3.0f)], 3);
    EXPECT_EQ(map[Key(0.002f, 2.0f, -3.0f)], 1);
}

TEST(RoundedPositionKey, AComponentThatCannotBeRoundedRaisesOverflowButHashes)
{
    const float bad[] = {3.0e6f, -3.0e6f, std::numeric_limits<float>::infinity(),
                         std::numeric_limits<float>::quiet_NaN()};
    for (float value : bad)
    {
        EXPECT_EQ(RaisedClass([&] { (void)(Key(value) == Key(0.0f)); }), "OverflowException") << value;
        EXPECT_EQ(RaisedClass(
                      [&] {
                          (void)Key(0.0f, 0.0f, value).Equals(Vector3{0.0f, 0.0f, 0.0f});
                      }),
                  "OverflowException");
        EXPECT_EQ(RaisedClass([&] { (void)Key(value).GetHashCode(); }), "");
    }
    EXPECT_EQ(RaisedClass([&] { (void)(Key(2.0e6f) == Key(2.0e6f)); }), "") << "2e9 still fits";
    EXPECT_EQ(RaisedClass([&] { (void)(Key(1.0f) == Key(2.0f, 3.0e7f)); }), "")
        << "x differs first, so y is never rounded";
}

TEST(RoundedPositionKey, BoxedValuesCompareOnlyAsVectors)
{
    const RoundedPositionKey key = Key(1.0f, 2.0f, 3.0f);
    Vector3 near{1.0002f, 2.0f, 3.0f};
    Vector3 far{1.01f, 2.0f, 3.0f};
    EXPECT_TRUE(key.Equals(scripting::ValueBox(scripting::ManagedClassOf<Vector3>::Get(), &near)));
    EXPECT_FALSE(key.Equals(scripting::ValueBox(scripting::ManagedClassOf<Vector3>::Get(), &far)));
    EXPECT_FALSE(key.Equals(reinterpret_cast<scripting::Object*>(scripting::StringNew("1, 2, 3"))));
    EXPECT_FALSE(key.Equals(static_cast<scripting::Object*>(nullptr)));
    EXPECT_EQ(key.ToVector3().y, 2.0f);
    EXPECT_EQ(RoundedPositionKey::From(near).m_Value.x, 1.0002f) << "stored unrounded";
    EXPECT_EQ(Key(1.5f, -2.0f, 0.25f).ToText(), "(1.5, -2, 0.25)");
}

// The position hash written out from its definition in 64-bit arithmetic.
std::int32_t ExpectedPositionHash(float x, float y, float z)
{
    auto h = [](float c)
    { return static_cast<std::int64_t>(std::trunc(static_cast<double>(c * 1000.0f))) % 2147483647; };
    const std::int64_t sum = h(x) * 841 + h(y) * 29 + h(z) + 658503;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(sum)));
}

TEST(RoundedPositionKey, TheMeshPositionHashTruncates)
{
    const Vector3 cases[] = {{0.0006f, 0.0f, 0.0f},
                             {0.0014f, 0.0f, 0.0f},
                             {-1.9999f, 2.5f, 3.25f},
                             {5000.0f, -7000.0f, 123.456f},
                             {2.0e6f, 2.0e6f, -2.0e6f}};
    for (const Vector3& v : cases)
        EXPECT_EQ(ZuvEvovado::PositionHash(v.x, v.y, v.z), ExpectedPositionHash(v.x, v.y, v.z)) << v.x;
    EXPECT_NE(ZuvEvovado::PositionHash(0.0006f, 0, 0), ZuvEvovado::PositionHash(0.0014f, 0, 0));
    EXPECT_EQ(RaisedClass(
                  [] { (void)ZuvEvovado::PositionHash(std::numeric_limits<float>::quiet_NaN(), 0, 1e30f); }),
              "");
}

TEST(NumberTriple, KeepsItsThreeNumbersInOrder)
{
    const ZuvEvovado::NumberTriple triple(4, -5, 6);
    EXPECT_EQ(triple.A(), 4);
    EXPECT_EQ(triple.B(), -5);
    EXPECT_EQ(triple.C(), 6);
}
} // namespace
} // namespace zuvevovadotests
