// The property sheet: every kind found under its own name and kind, replacement in place and with a
// new length, many properties through the table's growth, textures, buffers and clearing.
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <cstring>

#include <gtest/gtest.h>

TEST(ShaderPropertySheet, FindsEachKindUnderItsNameThroughGrowth)
{
    ShaderPropertySheet sheet;
    EXPECT_EQ(sheet.Find(1, ShaderPropertyKind::Float), -1);
    for (int id = 0; id < 300; ++id)
    {
        sheet.SetFloat(id, float(id));
        sheet.SetVector(id, float(id), 1, 2, 3);
    }
    for (int id = 0; id < 300; ++id)
    {
        int count = 0, offset = -1;
        const uint32_t* lanes = sheet.GetValue(id, ShaderPropertyKind::Float, &count, &offset);
        ASSERT_NE(lanes, nullptr) << id;
        float value;
        std::memcpy(&value, lanes, 4);
        EXPECT_EQ(value, float(id));
        EXPECT_EQ(count, 1);
        const uint32_t* vector = sheet.GetValue(id, ShaderPropertyKind::Vector, nullptr, nullptr);
        ASSERT_NE(vector, nullptr);
        std::memcpy(&value, vector, 4);
        EXPECT_EQ(value, float(id));
        EXPECT_EQ(sheet.GetValue(id, ShaderPropertyKind::Matrix, nullptr, nullptr), nullptr);
    }
    EXPECT_EQ(sheet.GetValue(300, ShaderPropertyKind::Float, nullptr, nullptr), nullptr);
    EXPECT_EQ(sheet.GetValue(-1, ShaderPropertyKind::Float, nullptr, nullptr), nullptr);
    EXPECT_EQ(sheet.GetPropertyCount(), 600u);
}

TEST(ShaderPropertySheet, ReplacementKeepsOnePropertyAndTakesTheNewLength)
{
    ShaderPropertySheet sheet;
    const float two[2][4] = {{1, 1, 1, 1}, {2, 2, 2, 2}};
    const float three[3][4] = {{3, 3, 3, 3}, {4, 4, 4, 4}, {5, 5, 5, 5}};
    sheet.SetVectors(7, two, 2);
    sheet.SetVectors(7, three, 3);
    EXPECT_EQ(sheet.GetPropertyCount(), 1u);
    int count = 0;
    const uint32_t* lanes = sheet.GetValue(7, ShaderPropertyKind::Vector, &count, nullptr);
    ASSERT_NE(lanes, nullptr);
    EXPECT_EQ(count, 3);
    float last;
    std::memcpy(&last, lanes + 8, 4);
    EXPECT_EQ(last, 5.0f);
    sheet.SetVectors(7, nullptr, -4); // a negative count holds no element
    EXPECT_EQ(sheet.GetValue(7, ShaderPropertyKind::Vector, &count, nullptr), nullptr);
    EXPECT_EQ(count, 0);

    sheet.SetTexture(9, 21, 2);
    sheet.SetTexture(9, 22, 3);
    ASSERT_NE(sheet.GetTexture(9), nullptr);
    EXPECT_EQ(sheet.GetTexture(9)->textureID, 22);
    EXPECT_EQ(sheet.GetTexture(9)->dimension, 3);
    EXPECT_EQ(sheet.GetTexture(8), nullptr);
    intptr_t handle = 0;
    EXPECT_FALSE(sheet.GetBuffer(9, &handle));
    sheet.SetBuffer(9, 44);
    EXPECT_TRUE(sheet.GetBuffer(9, &handle));
    EXPECT_EQ(handle, 44);
    sheet.Clear();
    EXPECT_EQ(sheet.GetPropertyCount(), 0u);
    EXPECT_EQ(sheet.GetTexture(9), nullptr);
    EXPECT_FALSE(sheet.GetBuffer(9, nullptr));
}
