// The stack's programs (Tools/PostProcessing/Shaders): every description parses with its GLSL ES
// programs compiled by the validator, the copy programs are the ones the utilities find by name
// with the passes they draw, and every property a program reads is a name of
// ShaderPropertyNames.h (or the engine's own); the kernels build and the blend kernels are the ones
// the texture blender dispatches.

#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "Managed/PostProcessing/Utilities/BlendProgramNames.h"
#include "Managed/PostProcessing/Utilities/EffectUtils.h"
#include "Managed/PostProcessing/Utilities/ExposureProgramNames.h"
#include "Managed/PostProcessing/Utilities/HistogramProgramNames.h"
#include "Managed/PostProcessing/Utilities/Tests/PostProcessingTestSupport.h"
#include "Managed/PostProcessing/Utilities/ShaderPropertyNames.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Tools/ShaderWriter/ComputeShaderDescription.h"
#include "Tools/ShaderWriter/ShaderDescription.h"

namespace posttests
{
namespace
{
// The size test keeps the subtraction from wrapping round. It is strict, so a name that is nothing
// but the tail does not count.
bool EndsWith(const std::string& name, const std::string& tail)
{
    return name.size() > tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
}

// The shader descriptions (".json"), or with `compute` the compute descriptions (".compute.json").
std::vector<std::string> Descriptions(bool compute = false)
{
    // A folder that cannot be opened gives an empty list rather than an error, so callers have to
    // check that they got enough files.
    std::vector<std::string> files;
    if (DIR* folder = opendir(POST_SHADER_DATA))
    {
        while (dirent* entry = readdir(folder))
        {
            // Copied, because the entry that readdir returns may be overwritten by the next call.
            const std::string name = entry->d_name;
            // A compute description ends in ".json" as well, so the second test tells the two
            // kinds apart: "post-copy.json" gives false there and is taken without compute, while
            // a name ending in ".compute.json" gives true and is taken only with it.
            if (EndsWith(name, ".json") && EndsWith(name, ".compute.json") == compute)
                files.push_back(name);
        }
        closedir(folder);
    }
    // readdir promises no order; sorting makes every run go through the files in the same
    // sequence.
    std::sort(files.begin(), files.end());
    return files;
}

// Loads the file's text and then parses it. A failed load skips the parse, so error keeps the
// message of the step that failed.
bool Parse(const std::string& file, DescribedShaderAsset& asset, std::string& error)
{
    const std::string path = std::string(POST_SHADER_DATA) + "/" + file;
    std::string text;
    return ShaderFileLoaderBeside(path)(file, text, error) &&
           ParseShaderDescription(text, ShaderFileLoaderBeside(path), asset, error, true);
}

TEST(StackPrograms, EveryDescriptionBuildsAndReadsOnlyTheStacksNames)
{
    std::set<std::string> known;
    for (const auto& row : Vantorel::Post::kShaderPropertyNames)
        known.insert(row.name);
    const std::vector<std::string> files = Descriptions();
    // Without a minimum the loop below would pass on an empty or unreadable folder, having checked
    // nothing.
    ASSERT_GE(files.size(), 4u) << POST_SHADER_DATA;
    for (const std::string& file : files)
    {
        SCOPED_TRACE(file);
        DescribedShaderAsset asset;
        std::string error;
        ASSERT_TRUE(Parse(file, asset, error)) << error;
        // rfind from position 0 can match only at the very start, so this tests for the prefix
        // without searching the rest of the name.
        EXPECT_EQ(std::string(asset.parsed.m_Name.c_str()).rfind("Vantorel/Post ", 0), 0u)
            << asset.parsed.m_Name.c_str();
        // Looks at the properties the description declares: one added there needs its row in
        // kShaderPropertyNames first.
        for (const SerializedProperty& property : asset.parsed.m_PropInfo.m_Props)
            EXPECT_TRUE(known.count(std::string(property.m_Name.c_str())) != 0)
                << "not a stack name: " << property.m_Name.c_str();
        for (const SerializedSubShader& sub : asset.parsed.m_SubShaders)
            for (const SerializedPass& pass : sub.m_Passes)
                EXPECT_EQ(pass.m_State.culling.val, 0.0f) << "culling off: the triangle's winding is free";
    }
}

TEST(StackPrograms, TheCopyProgramsHaveThePassesTheUtilitiesDraw)
{
    struct Case
    {
        const char* file;
        const char* shaderName;
        std::size_t passes;
    };
    // Ties three things together for each program: the file name, the shader name inside it and
    // the exact number of passes. Adding or dropping a pass means changing the number here as
    // well.
    const Case cases[] = {{"post-copy-blit.json", Vantorel::Post::kEngineBlitCopyShaderName, 2},
                          {"post-copy.json", Vantorel::Post::kTriangleCopyShaderName, 1},
                          {"post-copy-slice.json", Vantorel::Post::kSliceCopyShaderName, 1},
                          {"post-test-invert.json", "Vantorel/Post Test Invert", 1},
                          {"post-texture-blend.json", Vantorel::Post::kTextureBlendShaderName, 2},
                          {"post-bloom.json", "Vantorel/Post Bloom", 9}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        DescribedShaderAsset asset;
        std::string error;
        ASSERT_TRUE(Parse(c.file, asset, error)) << error;
        EXPECT_EQ(std::string(asset.parsed.m_Name.c_str()), c.shaderName);
        // Has to stop the test on failure, because the next line indexes the first subshader.
        ASSERT_EQ(asset.parsed.m_SubShaders.size(), 1u);
        EXPECT_EQ(asset.parsed.m_SubShaders[0].m_Passes.size(), c.passes);
    }
}

// The kernels (GLSL ES 3.10) compile in the validator; the 3D blend program holds the two kernels
// the texture blender finds by name, each with the group edge its dispatch divides by, and the
// histogram program its clear and gather kernels.
// With the engine running, so the kernels' names have property identifiers.
class StackKernels : public PostUtilitiesTest
{
};

TEST_F(StackKernels, BuildAndTheBlendKernelsMatchTheirDispatch)
{
    const std::vector<std::string> files = Descriptions(true);
    ASSERT_GE(files.size(), 1u) << POST_SHADER_DATA;
    // The programs are recognised by the name inside the asset, not by their file. A renamed or
    // absent one would just skip its branch, so each branch sets a flag that is checked after the
    // loop.
    bool sawBlend = false;
    bool sawHistogram = false;
    bool sawExposure = false;
    for (const std::string& file : files)
    {
        SCOPED_TRACE(file);
        const std::string path = std::string(POST_SHADER_DATA) + "/" + file;
        std::string text;
        std::string error;
        ASSERT_TRUE(ShaderFileLoaderBeside(path)(file, text, error)) << error;
        DescribedComputeShaderAsset asset;
        ASSERT_TRUE(ParseComputeShaderDescription(text, ShaderFileLoaderBeside(path), asset, error, true)) << error;
        EXPECT_EQ(asset.name.rfind("Vantorel/Post ", 0), 0u) << asset.name;
        if (asset.name == Vantorel::Post::kHistogramShaderName)
        {
            // The clear and gather kernels by name; the gather kernel in the layer's groups of 16 x 16.
            sawHistogram = true;
            ASSERT_EQ(asset.variants.size(), 1u);
            ASSERT_EQ(asset.variants[0].kernels.size(), 2u);
            // Order counts as well as the names: the clear kernel has to be at index 0 and the
            // gather kernel at index 1.
            EXPECT_EQ(asset.variants[0].kernels[0].nameID, FastPropertyNameFromString(Vantorel::Post::kHistogramClearKernel));
            EXPECT_EQ(asset.variants[0].kernels[1].nameID, FastPropertyNameFromString(Vantorel::Post::kHistogramGatherKernel));
            // The kernel's code is held as a run of characters; a string made from it can be
            // searched for the pieces of source it must contain.
            const std::string gather(asset.variants[0].kernels[1].code.begin(), asset.variants[0].kernels[1].code.end());
            const std::string edge = std::to_string(Vantorel::Post::kHistogramGroupSize);
            // This is a plain text match, so the spacing in the kernel's source matters. The
            // closing bracket straight after the y size means that the layout must end there, with
            // no z size written.
            EXPECT_NE(gather.find("local_size_x = " + edge + ", local_size_y = " + edge + ")"), std::string::npos);
            for (const char* name : {Vantorel::Post::kHistogramBufferParam, Vantorel::Post::kHistogramSourceParam,
                                     Vantorel::Post::kHistogramScaleOffsetResParam})
                EXPECT_NE(gather.find(name), std::string::npos) << name;
            continue;
        }
        if (asset.name == Vantorel::Post::kExposureShaderName)
        {
            // The fixed and progressive kernels by name, each one invocation, with the renderer's
            // parameter names; only the progressive one reads the previous exposure.
            sawExposure = true;
            ASSERT_EQ(asset.variants.size(), 1u);
            ASSERT_EQ(asset.variants[0].kernels.size(), 2u);
            // Listed in kernel order, as k indexes both this array and the asset's kernels.
            const char* names[] = {Vantorel::Post::kExposureFixedKernel, Vantorel::Post::kExposureProgressiveKernel};
            for (std::size_t k = 0; k < 2; ++k)
            {
                SCOPED_TRACE(names[k]);
                EXPECT_EQ(asset.variants[0].kernels[k].nameID, FastPropertyNameFromString(names[k]));
                const std::string code(asset.variants[0].kernels[k].code.begin(), asset.variants[0].kernels[k].code.end());
                EXPECT_NE(code.find("local_size_x = 1, local_size_y = 1, local_size_z = 1"), std::string::npos);
                for (const char* name : {Vantorel::Post::kExposureHistogramParam, Vantorel::Post::kExposureDestinationParam,
                                         Vantorel::Post::kExposureParams1, Vantorel::Post::kExposureParams2,
                                         Vantorel::Post::kExposureScaleOffsetRes})
                    EXPECT_NE(code.find(name), std::string::npos) << name;
                // Compares two truth values, so it checks both directions: kernel 0 must not
                // mention the source parameter and kernel 1 must. Any mention in the text counts,
                // even one in a comment.
                EXPECT_EQ(code.find(Vantorel::Post::kExposureSourceParam) != std::string::npos, k == 1);
            }
            continue;
        }
        // Any other compute program is held only to what was checked above: it loads, parses and
        // carries the name prefix.
        if (asset.name != Vantorel::Post::kBlend3DShaderName)
            continue;
        sawBlend = true;
        ASSERT_EQ(asset.variants.size(), 1u);
        const ComputeShaderVariant& variant = asset.variants[0];
        EXPECT_EQ(variant.targetRenderer, 11);
        EXPECT_EQ(variant.targetLevel, 3);
        struct Kernel
        {
            const char* name;
            std::uint32_t edge;
        };
        // Each kernel is paired with its own group edge, in the order the asset must hold them,
        // since the loop below matches the two lists by index.
        const Kernel kernels[] = {{Vantorel::Post::kBlend3DTextureKernel, Vantorel::Post::kBlend3DTextureGroupEdge},
                                  {Vantorel::Post::kBlend3DColorKernel, Vantorel::Post::kBlend3DColorGroupEdge}};
        // Equal counts are needed before the loop, which indexes the asset's kernels by this
        // array's size.
        ASSERT_EQ(variant.kernels.size(), std::size(kernels));
        for (std::size_t i = 0; i < std::size(kernels); ++i)
        {
            SCOPED_TRACE(kernels[i].name);
            // Checked apart from the next line, which would also pass if both sides were the same
            // negative number.
            EXPECT_GE(variant.kernels[i].nameID, 0);
            EXPECT_EQ(variant.kernels[i].nameID, FastPropertyNameFromString(kernels[i].name));
            const std::string code(variant.kernels[i].code.begin(), variant.kernels[i].code.end());
            const std::string edge = std::to_string(kernels[i].edge);
            // The dispatch divides by the constant while the kernel covers the edge written in its
            // source, so the two must agree. With a constant twice the kernel's edge, only half
            // the groups needed along each axis would run.
            EXPECT_NE(code.find("local_size_x = " + edge + ", local_size_y = " + edge + ", local_size_z = " + edge),
                      std::string::npos);
            // The parameters are looked for by their spelling in the source, so renaming one in
            // the kernel alone fails here.
            for (const char* name : {Vantorel::Post::kBlend3DParams, Vantorel::Post::kBlend3DOutput,
                                     Vantorel::Post::kBlend3DFrom})
                EXPECT_NE(code.find(name), std::string::npos) << name;
        }
    }
    // Reached only after every file has been read, as the three programs may come in any of them.
    EXPECT_TRUE(sawBlend);
    EXPECT_TRUE(sawHistogram);
    EXPECT_TRUE(sawExposure);
}
} // namespace
} // namespace posttests
