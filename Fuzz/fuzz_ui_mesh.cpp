// Feeds arbitrary bytes to the interface image's mesh builders: the image type, the fill method,
// origin, amount and direction, the centre and aspect flags, the sprite's rect, border and pixels
// per unit, its texture's wrap mode and the image's rect size all come from the input, and all four
// builders (and the plain quad of an image without a sprite, and the types past the last one) run.
// Every mesh stays within 65,000 vertices with finite positions; nothing crashes, hangs or
// allocates past that bound.
//
// Input (little-endian, missing bytes read as 0):
//   TYPE METHOD FLAGS(u8) -(u8) ORIGIN(i32) AMOUNT(f32)
//   SPRITE X Y W H(f32) BORDER LEFT BOTTOM RIGHT TOP(f32) PPU(f32) RECT W H(f32)
// FLAGS: bit 0 fill centre, 1 clockwise, 2 preserve aspect, 3 repeating texture, 4 the amount is
// written through its property (else stored as loaded data is, then repaired on load), 5 no sprite.
// Rect sizes that are not finite count as 0 and are limited to a million units either way.
//
// Seeds are made by our own writer: with UI_MESH_SEED_DIR set, the target writes one seed per type
// and fill method (the cases of the image tests: 2002 x 2002 tiles, radial fills, a border wider
// than its rect) into that folder and exits.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Fuzz/FuzzEntry.h"
#include "Fuzz/LevelFuzzEngine.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMesh.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRectTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleSprites.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Managed/RazezAraruz.UI/Core/UIGraphics.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace
{
constexpr const char* kProgram = "fuzz_ui_mesh";
constexpr int kTextureSize = 64;
constexpr float kMaxRectSize = 1e6f;

using RazezAraruz::Vector2;
using RazezAraruz::Vector3;
using RazezAraruz::Vector4;

RazezAraruz::UI::Image* g_Image;
RazezAraruz::Texture2D* g_Texture;

struct Input
{
    uint8_t type, method, flags, unused;
    int32_t origin;
    float amount;
    float sprite[4];
    float border[4];
    float pixelsPerUnit;
    float rect[2];
};
static_assert(sizeof(Input) == 56, "the input record is packed");

float RectSize(float value)
{
    return std::isfinite(value) ? std::clamp(value, -kMaxRectSize, kMaxRectSize) : 0.0f;
}

void WriteSeeds(const char* folder)
{
    auto seed = [](uint8_t type, uint8_t method, uint8_t flags, int32_t origin, float amount,
                   float spriteSize, float border, float width, float height)
    {
        Input in{};
        in.type = type;
        in.method = method;
        in.flags = flags;
        in.origin = origin;
        in.amount = amount;
        in.sprite[2] = in.sprite[3] = spriteSize;
        for (float& side : in.border)
            side = border;
        in.pixelsPerUnit = 100.0f;
        in.rect[0] = width;
        in.rect[1] = height;
        return in;
    };
    const Input seeds[] = {
        seed(0, 0, 0x05, 0, 1.0f, 32, 0, 100, 60),    // simple, aspect kept
        seed(1, 0, 0x01, 0, 1.0f, 32, 8, 10, 60),     // sliced, borders wider than the rect
        seed(2, 0, 0x01, 0, 1.0f, 12, 1, 2002, 2002), // tiled past the vertex limit
        seed(2, 0, 0x08, 0, 1.0f, 16, 0, 40, 20),     // tiled with a repeating texture
        seed(2, 0, 0x00, 0, 1.0f, 12, 1, 52, 32),     // border-only tiles
        seed(3, 0, 0x12, 1, 0.25f, 32, 0, 100, 50),   // horizontal from the right
        seed(3, 2, 0x10, 0, 0.25f, 32, 0, 100, 100),  // radial 90 counter-clockwise
        seed(3, 3, 0x12, 3, 0.6f, 32, 0, 80, 40),     // radial 180
        seed(3, 4, 0x02, 2, 0.7f, 32, 0, 240, 240),   // radial 360 from the top, stored amount
        seed(3, 4, 0x22, 0, 0.5f, 32, 0, 50, 50),     // no sprite
    };
    for (size_t i = 0; i < std::size(seeds); ++i)
    {
        const std::string path = std::string(folder) + "/seed" + std::to_string(i);
        FILE* file = std::fopen(path.c_str(), "wb");
        if (file == nullptr)
            std::exit(1);
        std::fwrite(&seeds[i], 1, sizeof(Input), file);
        std::fclose(file);
    }
}

void CheckMesh()
{
    // The image was the last graphic built: the shared mesh holds its geometry.
    RazezAraruz::Mesh* mesh = RazezAraruz::UI::Graphic::get_workerMesh();
    FuzzRequire(mesh != nullptr);
    scripting::Array* vertices = mesh->get_vertices();
    const size_t count = scripting::ArrayLength(vertices);
    FuzzRequire(count <= size_t(RazezAraruz::UI::kMaxUIMeshVertices));
    const Vector3* data = scripting::ArrayData<Vector3>(vertices);
    for (size_t i = 0; i < count; ++i)
        FuzzRequire(std::isfinite(data[i].x) && std::isfinite(data[i].y) && std::isfinite(data[i].z));
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzWriteSeedsIfAsked("UI_MESH_SEED_DIR", WriteSeeds);
    levelfuzz::StartGameEngine(kProgram, {RazezAraruz::kUIModuleFileName, RazezAraruz::kUIFileName});
    GameObject* native = levelfuzz::NewGameObject("image", true);
    core::string error(kMemString);
    if (native == nullptr ||
        AddComponent(*native, UI::RectTransform::GetClassRuntimeType(), nullptr, &error) == nullptr)
        levelfuzz::Fail(kProgram, "no rect transform");
    if (AddComponent(*native, UI::CanvasRenderer::GetClassRuntimeType(), nullptr, &error) == nullptr)
        levelfuzz::Fail(kProgram, "no canvas renderer");
    MonoBehaviour* behaviour = levelfuzz::AddScript(*native, RazezAraruz::UI::Image::ManagedClass());
    if (behaviour == nullptr)
        levelfuzz::Fail(kProgram, "no image");
    g_Image = static_cast<RazezAraruz::UI::Image*>(behaviour->GetInstance());
    if (g_Image->get_canvasRenderer() == nullptr || g_Image->get_rectTransform() == nullptr)
        levelfuzz::Fail(kProgram, "the image does not see its canvas renderer and rect transform");
    g_Texture =
        static_cast<RazezAraruz::Texture2D*>(scripting::ObjectNew(RazezAraruz::Texture2D::ManagedClass()));
    g_Texture->Construct(kTextureSize, kTextureSize);
    SetConsoleHook(&FuzzQuietConsole);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Input in{};
    std::memcpy(&in, data, std::min(size, sizeof(Input)));
    RazezAraruz::UI::Image* image = g_Image;
    g_Texture->set_wrapMode((in.flags & 0x08) != 0 ? 0 : 1);
    RazezAraruz::Sprite* sprite = nullptr;
    if ((in.flags & 0x20) == 0)
    {
        try
        {
            sprite = RazezAraruz::Sprite::Create(
                g_Texture, RazezAraruz::Rect{in.sprite[0], in.sprite[1], in.sprite[2], in.sprite[3]},
                Vector2{0.5f, 0.5f}, in.pixelsPerUnit, 0, RazezAraruz::SpriteMeshType::FullRect,
                Vector4{in.border[0], in.border[1], in.border[2], in.border[3]});
        }
        catch (const scripting::Ra2DizExceptionWrapper&)
        {
            // A sprite the engine refuses: the image draws without one.
            sprite = nullptr;
        }
    }
    image->set_sprite(sprite);
    image->get_rectTransform()->set_sizeDelta(Vector2{RectSize(in.rect[0]), RectSize(in.rect[1])});
    image->m_Type = static_cast<RazezAraruz::UI::ImageType>(in.type % 5);
    image->m_FillMethod = static_cast<RazezAraruz::UI::FillMethod>(in.method % 6);
    image->m_FillCenter = (in.flags & 0x01) != 0;
    image->m_FillClockwise = (in.flags & 0x02) != 0;
    image->m_PreserveAspect = (in.flags & 0x04) != 0;
    image->m_FillOrigin = in.origin;
    if ((in.flags & 0x10) != 0)
        image->set_fillAmount(in.amount);
    else
    {
        image->m_FillAmount = in.amount;
        image->OnAfterDeserialize();
    }
    image->UpdateGeometry();
    CheckMesh();
    image->set_sprite(nullptr);
    if (sprite != nullptr)
        RazezAraruz::Object::DestroyImmediate(sprite);
    return 0;
}
