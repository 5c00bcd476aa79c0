// The stack's programs (Tools/PostProcessing/Shaders): every description parses with its GLSL ES
// programs compiled by the validator, the copy programs are the ones the utilities find by name
// with the passes they draw, and every property a program reads is a name of
// ShaderPropertyNames.h (or the engine's own).

#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "Managed/PostProcessing/Utilities/EffectUtils.h"
#include "Managed/PostProcessing/Utilities/ShaderPropertyNames.h"
#include "Tools/ShaderWriter/ShaderDescription.h"

namespace posttests
{
namespace
{
std::vector<std::string> Descriptions()
{
    std::vector<std::string> files;
    if (DIR* folder = opendir(POST_SHADER_DATA))
    {
        while (dirent* entry = readdir(folder))
        {
            const std::string name = entry->d_name;
            if (name.size() > 5 && name.compare(name.size() - 5, 5, ".json") == 0)
                files.push_back(name);
        }
        closedir(folder);
    }
    std::sort(files.begin(), files.end());
    return files;
}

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
    ASSERT_GE(files.size(), 4u) << POST_SHADER_DATA;
    for (const std::string& file : files)
    {
        SCOPED_TRACE(file);
        DescribedShaderAsset asset;
        std::string error;
        ASSERT_TRUE(Parse(file, asset, error)) << error;
        EXPECT_EQ(std::string(asset.parsed.m_Name.c_str()).rfind("Vantorel/Post ", 0), 0u)
            << asset.parsed.m_Name.c_str();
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
    const Case cases[] = {{"post-copy-blit.json", Vantorel::Post::kEngineBlitCopyShaderName, 2},
                          {"post-copy.json", Vantorel::Post::kTriangleCopyShaderName, 1},
                          {"post-copy-slice.json", Vantorel::Post::kSliceCopyShaderName, 1},
                          {"post-test-invert.json", "Vantorel/Post Test Invert", 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        DescribedShaderAsset asset;
        std::string error;
        ASSERT_TRUE(Parse(c.file, asset, error)) << error;
        EXPECT_EQ(std::string(asset.parsed.m_Name.c_str()), c.shaderName);
        ASSERT_EQ(asset.parsed.m_SubShaders.size(), 1u);
        EXPECT_EQ(asset.parsed.m_SubShaders[0].m_Passes.size(), c.passes);
    }
}
} // namespace
} // namespace posttests
