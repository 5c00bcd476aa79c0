// texture-tool: decodes block files to PNG and converts PNG images into uncompressed texture
// formats (see TextureTool.h).
#include "Tools/TextureTool/TextureTool.h"

int main(int argc, char** argv)
{
    return texturetool::Run(argc, argv);
}
