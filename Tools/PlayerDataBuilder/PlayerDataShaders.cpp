#include "Tools/PlayerDataBuilder/PlayerDataShaders.h"

bool LoadDescribedShaderAsset(const PlayerDataDescription& description, const DescribedShader& shader,
                              DescribedShaderAsset& out, std::string& error)
{
    const std::string folder = description.baseFolder.empty() ? std::string(".") : description.baseFolder;
    std::string json, loadError;
    if (!ShaderFileLoaderBeside(folder + "/description")(shader.file, json, loadError))
    {
        error = shader.where + ".file: " + loadError;
        return false;
    }
    std::string parseError;
    if (!ParseShaderDescription(json, ShaderFileLoaderBeside(folder + "/" + shader.file), out, parseError))
    {
        error = shader.where + ": " + shader.file + ": " + parseError;
        return false;
    }
    return true;
}
