// The full vertex record: value equality over every channel (not-a-number equal to itself, the two
// zeros equal) and a hash that agrees with it.

#include <gtest/gtest.h>

#include <cmath>
#include <unordered_set>

#include "Managed/ZuvEvovado/Records/ModelVertex.h"

namespace zuvevovadotests
{
namespace
{
using ZuvEvovado::ModelVertex;

struct ModelVertexHash
{
    std::size_t operator()(const ModelVertex& v) const { return static_cast<std::uint32_t>(v.GetHashCode()); }
};

TEST(ModelVertex, EqualityCoversEveryChannelAndTheHashAgrees)
{
    ModelVertex base;
    base.position = {1, 2, 3};
    base.uv0 = {0.5f, 0.25f};
    struct Case
    {
        const char* what;
        void (*change)(ModelVertex&);
        bool equal;
    };
    const Case cases[] = {
        {"same", [](ModelVertex&) {}, true},
        {"position", [](ModelVertex& v) { v.position.z = 3.5f; }, false},
        {"colour", [](ModelVertex& v) { v.color.g = 0; }, false},
        {"normal", [](ModelVertex& v) { v.normal.y = 1; }, false},
        {"tangent", [](ModelVertex& v) { v.tangent.w = -1; }, false},
        {"uv", [](ModelVertex& v) { v.uv0.x = 0.75f; }, false},
        {"negative zero", [](ModelVertex& v) { v.normal.x = -0.0f; }, true},
    };
    for (const Case& c : cases)
    {
        ModelVertex other = base;
        c.change(other);
        EXPECT_EQ(base == other, c.equal) << c.what;
        if (c.equal)
            EXPECT_EQ(base.GetHashCode(), other.GetHashCode()) << c.what;
    }
    ModelVertex a = base, b = base;
    a.uv0.y = std::nanf("");
    b.uv0.y = std::nanf("");
    EXPECT_TRUE(a == b) << "not a number equals itself, as the class library's float equality";
    EXPECT_EQ(a.GetHashCode(), b.GetHashCode());
    std::unordered_set<ModelVertex, ModelVertexHash> set = {base, a, b};
    EXPECT_EQ(set.size(), 2u);
}
} // namespace
} // namespace zuvevovadotests
