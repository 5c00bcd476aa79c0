#pragma once
// texture-tool extract: reads one texture from a serialized file through the engine's own loader
// (inline or streamed pixels, the resource file resolved beside the serialized file) and writes its
// first image's top level as a PNG (decoded when compressed), printing its kind, size, format and
// mips. The texture is named by a resource path; its last component is the texture's name, as the
// data builder names textures. Only the file's texture objects are read.

namespace texturetool
{
// "extract <file> <resource path> <out.png>": 0 written, 1 failure (one line on standard error),
// 64 usage.
int RunExtract(int argc, char** argv);
}  // namespace texturetool
