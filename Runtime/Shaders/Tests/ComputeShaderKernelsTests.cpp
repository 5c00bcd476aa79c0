/*
 * Checks the memory a compute shader's kernel data owns: kernels, constant buffer values, named
 * constants and kernel maps are filled, released and checked for emptiness. Release has to work
 * without kernels, run twice in a row, and take place when kernels are made again.
 */
#include "Runtime/Shaders/ComputeShaderKernels.h"

#include <gtest/gtest.h>

#include "Tests/LogCapture.h"

TEST(ComputeShaderKernels, ReleaseFreesEverythingAndCanRepeat)
{
    ComputeShaderKernelData shader;
    ASSERT_TRUE(shader.CreateKernels(3));
    for (int32_t i = 0; i < 3; ++i)
    {
        shader.GetKernels()[i].nameID = 10 + i;
        // The lists have different lengths (5, 6 and 7), so each kernel holds an allocation of its
        // own to free.
        shader.GetKernels()[i].parameterIndices.resize(5 + i, i);
        shader.m_KernelMaps.push_back({{i, i * 2}, {i + 1, 0}});
    }
    ASSERT_TRUE(shader.CreateConstantBufferValues(256));
    shader.GetConstantBufferValues()[255] = 7;
    shader.m_ConstantBufferMask = 0x5;
    shader.m_NamedConstants[42] = ComputeShaderConstant{0, 16};
    // Taken before the release, which empties the list of maps but must not shrink it.
    const size_t listCapacity = shader.m_KernelMaps.capacity();

    shader.ReleaseKernels();
    EXPECT_EQ(shader.GetKernels(), nullptr);
    EXPECT_EQ(shader.GetKernelCount(), 0);
    EXPECT_EQ(shader.GetConstantBufferValues(), nullptr);
    EXPECT_EQ(shader.GetConstantBufferValuesSize(), 0u);
    EXPECT_EQ(shader.m_ConstantBufferMask, 0u);
    EXPECT_TRUE(shader.m_NamedConstants.empty());
    EXPECT_TRUE(shader.m_KernelMaps.empty());
    EXPECT_EQ(shader.m_KernelMaps.capacity(), listCapacity); // the list keeps its storage

    shader.ReleaseKernels();
    EXPECT_EQ(shader.GetKernelCount(), 0);
    EXPECT_TRUE(shader.m_NamedConstants.empty());
}

TEST(ComputeShaderKernels, WithoutKernelsTheRestIsStillReleased)
{
    ComputeShaderKernelData shader;
    // No CreateKernels call comes first, so a release that stopped at a null kernel array would
    // leave all of this behind.
    ASSERT_TRUE(shader.CreateConstantBufferValues(64));
    shader.m_ConstantBufferMask = 1;
    shader.m_NamedConstants[1] = ComputeShaderConstant{0, 0};
    shader.m_KernelMaps.resize(2);
    shader.m_KernelMaps[1][3] = 4;
    shader.ReleaseKernels();
    EXPECT_EQ(shader.GetConstantBufferValues(), nullptr);
    EXPECT_EQ(shader.m_ConstantBufferMask, 0u);
    EXPECT_TRUE(shader.m_NamedConstants.empty());
    EXPECT_TRUE(shader.m_KernelMaps.empty());
}

TEST(ComputeShaderKernels, RebuildingReleasesTheOldKernelsAndBadCountsAreRefused)
{
    ComputeShaderKernelData shader;
    ASSERT_TRUE(shader.CreateKernels(2));
    shader.GetKernels()[1].parameterIndices.resize(4);
    ASSERT_TRUE(shader.CreateKernels(1)); // the reload path: the old kernels go first
    EXPECT_EQ(shader.GetKernelCount(), 1);
    EXPECT_TRUE(shader.GetKernels()[0].parameterIndices.empty());

    LogCapture capture;
    // A refused count must return before the old kernels are released, so the one kernel from the
    // last good call stays.
    EXPECT_FALSE(shader.CreateKernels(-1));
    EXPECT_EQ(capture.Count("kernels requested"), 1u);
    EXPECT_EQ(shader.GetKernelCount(), 1);
    // The destructor releases what is left (the leak check of the test main sees it).
}
