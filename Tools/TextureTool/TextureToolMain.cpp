// texture-tool: decodes block files to PNG and converts PNG images into uncompressed texture
// formats (see TextureTool.h).
#include <cstring>

#include "Tools/TextureTool/TextureTool.h"
#include "Tools/TextureTool/TextureToolRenderTarget.h"

int main(int argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "render-target") == 0)
        return texturetool::RunRenderTarget(argc, argv);
    return texturetool::Run(argc, argv);
}
