/*
 * Pins the numbers behind the memory labels and the names looked up from them, so a label added or
 * removed in mid-numbering fails here.
 */
#include "Runtime/Allocator/MemoryLabels.h"

#include <cstring>
#include <gtest/gtest.h>

TEST(MemoryLabels, NamesFollowIdentifiers)
{
    struct Case
    {
        int32_t id;
        const char* name;
    };
    // The rows sit at boundaries: 145 keeps its own name while 146 is Custom, and 657 is still
    // Custom while 658 is not.
    const Case cases[] = {{0, "TempLabels"},
                          {1, "TempAlloc"},
                          {9, "NewDelete"},
                          {51, "BaseObject"},
                          {68, "String"},
                          {121, "Yaml"},
                          {123, "DurezConnect"},
                          {130, "Bootstrap"},
                          {145, "CachingManager"},
                          {146, "Custom"},
                          {657, "Custom"},
                          {658, ""},
                          {-1, ""}};
    for (const Case& c : cases)
        EXPECT_STREQ(GetMemLabelName(MakeMemLabel(c.id)), c.name) << c.id;
    EXPECT_EQ(kMemBaseObject.identifier, 51);
    EXPECT_EQ(kMemHashMap.identifier, 71);
    EXPECT_EQ(kMemPoolAlloc.identifier, 76);
}
