#include "Tools/PlayerDataBuilder/PlayerDataShaders.h"

namespace
{
// Reads the description file, then parses it with its files beside it.
template <class Asset, class Parse>
bool LoadDescribed(const PlayerDataDescription& description, const DescribedShader& shader, Asset& out,
                   std::string& error, Parse parse)
{
    const std::string folder = description.baseFolder.empty() ? std::string(".") : description.baseFolder;
    std::string json, loadError;
    if (!ShaderFileLoaderBeside(folder + "/description")(shader.file, json, loadError))
    {
        error = shader.where + ".file: " + loadError;
        return false;
    }
    std::string parseError;
    if (!parse(json, ShaderFileLoaderBeside(folder + "/" + shader.file), out, parseError))
    {
        error = shader.where + ": " + shader.file + ": " + parseError;
        return false;
    }
    return true;
}
} // namespace

bool LoadDescribedShaderAsset(const PlayerDataDescription& description, const DescribedShader& shader,
                              DescribedShaderAsset& out, std::string& error)
{
    return LoadDescribed(description, shader, out, error, &ParseShaderDescription);
}

bool LoadDescribedComputeShaderAsset(const PlayerDataDescription& description, const DescribedComputeShader& shader,
                                     DescribedComputeShaderAsset& out, std::string& error)
{
    return LoadDescribed(description, shader, out, error, &ParseComputeShaderDescription);
}
