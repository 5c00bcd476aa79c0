/*
 * Draws one material at the size of its main texture, writes the picture as a PNG and checks it
 * byte for byte against the pixels stored in the data file. The drawing side goes through the
 * loaded material and a MaterialFrame; the reference side reads the same texture again into a
 * temporary object. Both sides keep the same row order, and a flipped copy is made for the PNG
 * alone. The PNG is written before the comparison, so it is there to look at when the comparison
 * fails.
 */
#include "Tools/FrameRun/FrameRunMaterial.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "PlatformDependent/Linux/QuartzCore/FrameSink.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/GraphicsFormatInfo.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Texture2DPixels.h"
#include "Runtime/Serialize/ResourceImage.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialRendering.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "Tools/FrameRun/FrameRunShaders.h"
#include "Tools/FrameRun/MaterialFrame.h"

namespace
{
// Indexed by the texture's filter mode, which PrintTexture clamps to 0 to 2 first.
const char* const kFilterNames[] = {"point", "bilinear", "trilinear"};

// An object made from its class with no file behind it; the caller deletes it.
template <class T>
T* MakeObject()
{
    return static_cast<T*>(
        ProduceObjectFromType(nullptr, T::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
}

// The result is false in every case, so a caller can report and leave in one statement. A format
// with a single %s is fine: the second argument is then an empty string, and printf ignores
// arguments the format does not use.
bool Fail(const char* format, const std::string& a, const std::string& b = std::string())
{
    std::fprintf(stderr, format, a.c_str(), b.c_str());
    std::fputc('\n', stderr);
    return false;
}

// The texture of the material's "_MainTex" when it is a 2D texture.
Texture2D* MainTexture(const Material& material)
{
    // No saved entry, an entry without a texture and a texture of another kind all come out as
    // null, which the caller reports with one message.
    const DurezTexEnv* env = material.m_SavedProperties.FindTexEnv(FastPropertyNameFromString("_MainTex"));
    Texture* texture = env != nullptr ? static_cast<Texture*>(env->m_Texture) : nullptr;
    return texture != nullptr && texture->Is<Texture2D>() ? static_cast<Texture2D*>(texture) : nullptr;
}

// The texture's pixels as the builder stored them, read again from the file into an object that is
// never uploaded (so they survive a texture that is not readable), as RGBA8 rows in data order.
bool StoredPixels(const std::string& path, const Texture2D& texture, std::vector<uint8_t>& out)
{
    // The loaded texture does not tell its path ID here, so each Texture2D of the file is loaded
    // and compared by pointer. This relies on LoadDataFolderObject giving back the object already
    // loaded for an ID. Zero stands for not found.
    int64_t pathID = 0;
    for (int64_t id : DataFolderPathIDs(path, Texture2D::GetClassRuntimeType()))
        if (LoadDataFolderObject(path, id) == &texture)
            pathID = id;
    if (pathID == 0)
        return false;
    SerializedFileReader* reader = CreateSerializedFileReader(kMemSerialization);
    Texture2D* stored = MakeObject<Texture2D>();
    bool read = false;
    if (stored != nullptr && SerializedFileInitializeRead(*reader, path.c_str(), ResourceImageGroup(),
                                                          kSerializedFileCacheSize, 0) == kSerializedFileOK)
    {
        bool checked = false;
        SerializedFileReadObject(*reader, pathID, ReadProduceMode::kProduceUnread, false, nullptr, &checked, *stored);
        // Counted in pixels and widened before multiplying, so large sizes do not overflow int. A
        // 64 x 32 texture gives 2048 pixels and an out of 8192 bytes.
        const int64_t count = int64_t(texture.GetDataWidth()) * int64_t(texture.GetDataHeight());
        // The buffer is sized from the loaded texture, so the second copy must have the same
        // dimensions before its pixels are fetched. When this fails, out is already resized but
        // holds no pixels; only the return value tells.
        read = stored->GetDataWidth() == texture.GetDataWidth() && stored->GetDataHeight() == texture.GetDataHeight();
        out.resize(size_t(count) * 4);
        read = read && Texture2DGetPixels32(*stored, 0, reinterpret_cast<ColorRGBA32*>(out.data()), count);
    }
    // Failed and successful reads both come through here, so the reader and the temporary object
    // are released either way. An early return added above would leak them.
    SerializedFileRelease(reader);
    if (stored != nullptr)
        DeleteObjectInternal(stored);
    return read;
}

void PrintTexture(const Texture2D& texture)
{
    const int format = int(texture.GetTextureFormat());
    const int graphicsFormat = GetGraphicsFormat(texture.GetTextureFormat(), texture.GetActiveColorSpace() == 1);
    // The capabilities name the format that will really be sampled. If it equals the texture's own
    // format nothing was converted; the CPU decoding note appears only when it differs and the
    // original is a compressed format.
    const int sampled = GraphicsCapsFindFallbackFormat(GetGraphicsCaps(), graphicsFormat, 0);
    // Keeps the table index in range: a stored 5 prints as trilinear, a negative value as point.
    const int filter = std::clamp(texture.GetSettings().m_FilterMode, 0, 2);
    std::printf("frame-run: texture '%s' (%d x %d, format %d, %s filter, %s), sampled as graphics format %d%s\n",
                texture.GetName(), texture.GetDataWidth(), texture.GetDataHeight(), format, kFilterNames[filter],
                texture.IsReadable() ? "readable" : "not readable", sampled,
                sampled != graphicsFormat && GraphicsFormatIsCompressed(graphicsFormat) ? " (decoded on the CPU)" : "");
}

} // namespace

bool DrawMaterialFrameOfDataFolder(GfxDevice& device, const std::string& dataFolder, const std::string& name,
                                   const std::string& outPath)
{
    if (!StartDataFolderEngine())
        return false;
    if (LoadDefaultResourceShaders(dataFolder).empty())
        return false;
    const std::string resources = dataFolder + "/resources.assets";
    auto* material = static_cast<Material*>(FindDataFolderObject(resources, Material::GetClassRuntimeType(), name));
    if (material == nullptr)
        return Fail("frame-run: '%s' holds no material '%s'", resources, name);
    Shader* shader = material->m_Shader;
    if (shader == nullptr)
        return Fail("frame-run: the material '%s' names no shader", name);
    // Selection leaves a shader whose sub-shaders lost all their passes unsupported.
    if (!shader->IsSupported() || shader->GetCompiledForm() == nullptr)
        return Fail("frame-run: the shader '%s' of '%s' has no usable sub-shader, so no pass 0", shader->GetName(),
                    name);
    Texture2D* texture = MainTexture(*material);
    if (texture == nullptr)
        return Fail("frame-run: the material '%s' names no 2D texture in _MainTex", name);
    const int width = texture->GetDataWidth(), height = texture->GetDataHeight();
    PrintTexture(*texture);
    // Done before the pass count is asked for and before the material is drawn.
    MaterialEnsureBuilt(*material);
    const ShaderScript::IntShader& form = *shader->GetCompiledForm();
    const int subShader = form.activeSubShader;
    // The index is range checked before it is used on subShaders, and passes is known not to be
    // empty before passes[0] is printed below.
    if (subShader < 0 || size_t(subShader) >= form.subShaders.size() || form.subShaders[subShader]->passes.empty() ||
        MaterialGetPassCount(*material) < 1)
        return Fail("frame-run: the shader '%s' of '%s' has no pass 0", shader->GetName(), name);
    std::printf("frame-run: material '%s', shader '%s', sub-shader %d, pass 0 '%s'\n", material->GetName(),
                shader->GetName(), subShader, form.subShaders[subShader]->passes[0]->name.c_str());

    // Prepare has to succeed before Draw is tried. The pixels belong to this object, so they are
    // copied into a vector of four bytes per pixel.
    MaterialFrame drawn;
    if (!drawn.Prepare(device, width, height) || !drawn.Draw(*material, subShader))
        return false;
    const std::vector<uint8_t> frame(drawn.Pixels(), drawn.Pixels() + size_t(width) * size_t(height) * 4);
    std::vector<uint8_t> stored;
    // The read-back lists the bottom row first; the PNG holds the picture upright, as its source did.
    const size_t rowBytes = size_t(width) * 4;
    std::vector<uint8_t> upright(frame.size());
    // With a height of 4, upright row 0 is copied from frame row 3 and row 3 from frame row 0.
    // Bytes within a row keep their order.
    for (int row = 0; row < height; ++row)
        std::copy_n(frame.data() + size_t(height - 1 - row) * rowBytes, rowBytes,
                    upright.data() + size_t(row) * rowBytes);
    if (!WriteFramePNG(outPath.c_str(), upright.data(), width, height, rowBytes))
        return Fail("frame-run: '%s' could not be written", outPath);
    std::printf("frame-run: wrote '%s' (%d x %d)\n", outPath.c_str(), width, height);
    // The unflipped frame is compared, since the stored pixels are in data order too. The size
    // test also keeps the loop below within both vectors.
    if (!StoredPixels(resources, *texture, stored) || stored.size() != frame.size())
        return Fail("frame-run: the stored pixels of '%s' could not be read back from '%s'", texture->GetName(),
                    resources);
    int worst = 0;
    // Bytes are widened to int before subtracting, so 3 against 5 gives 2 instead of wrapping.
    // Alpha counts like the colour channels.
    for (size_t i = 0; i < frame.size(); ++i)
        worst = std::max(worst, std::abs(int(frame[i]) - int(stored[i])));
    std::printf("frame-run: max difference %d\n", worst);
    // There is no tolerance: one channel of one pixel off by 1 makes the run fail, although the
    // PNG has been written.
    if (worst != 0)
        return Fail("frame-run: the frame differs from the stored pixels of '%s'", texture->GetName());
    return true;
}
