// SortingLayer.GetLayerValueFromID through its managed member: the value of the layer with the unique
// ID in the tag manager's sorting layers (its position counted from the default layer), 0 for an ID
// no layer has and without a tag manager.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleRenderers.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace enginetests
{
namespace
{
// The tag manager's stored form with no tags, no named layers and the sorting layers given (name,
// unique ID) in order: little-endian counts, strings padded to 4.
dynamic_array<uint8_t> StoredTagManager(const std::vector<std::pair<std::string, uint32_t>>& layers)
{
    std::vector<uint8_t> bytes;
    auto integer = [&](uint32_t value)
    {
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<uint8_t>(value >> shift));
    };
    integer(0); // tags
    integer(0); // layers
    integer(static_cast<uint32_t>(layers.size()));
    for (const auto& [name, id] : layers)
    {
        integer(static_cast<uint32_t>(name.size()));
        bytes.insert(bytes.end(), name.begin(), name.end());
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
        integer(id);
    }
    dynamic_array<uint8_t> data;
    data.assign(bytes.data(), bytes.data() + bytes.size());
    return data;
}

class SortingLayerIcalls : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // Internal-call resolutions made on first use stay for the process.
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
    }
};

TEST_F(SortingLayerIcalls, TheValueCountsFromTheDefaultLayer)
{
    auto* tags = NewManagerObject<TagManager>();
    ASSERT_NE(tags, nullptr);
    ASSERT_TRUE(ReadObjectFromMemory(
        *tags, StoredTagManager({{"Far", 5}, {"Back", 7}, {"Default", 0}, {"Front", 9}}), 0));
    SetManagerInContext(kManagerTagManager, tags);
    struct Case
    {
        std::int32_t id;
        std::int32_t value;
    };
    const Case cases[] = {
        {0, 0},          // the default layer
        {9, 1},          // after it
        {7, -1},         // before it
        {5, -2}, {8, 0}, // no such layer
        {-1, 0},         // no such layer either
    };
    for (const Case& c : cases)
        EXPECT_EQ(RazezAraruz::SortingLayer::GetLayerValueFromID(c.id), c.value) << c.id;
    SetManagerInContext(kManagerTagManager, nullptr);
}

TEST_F(SortingLayerIcalls, WithoutATagManagerEveryValueIsZero)
{
    SetManagerInContext(kManagerTagManager, nullptr);
    EXPECT_EQ(RazezAraruz::SortingLayer::GetLayerValueFromID(9), 0);
    EXPECT_EQ(RazezAraruz::SortingLayer::GetLayerValueFromID(0), 0);
}
} // namespace
} // namespace enginetests
