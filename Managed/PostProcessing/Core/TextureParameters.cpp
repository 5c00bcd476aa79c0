#include "Managed/PostProcessing/Core/TextureParameters.h"

#include <string>

#include "Managed/PostProcessing/Core/TextureBlender.h"
#include "Managed/PostProcessing/Utilities/EffectUtils.h"
#include "Managed/PostProcessing/Utilities/PostProcessingNames.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace Vantorel::Post
{
namespace
{
// The end as a texture: null when it is missing (null or destroyed); anything but a texture raises
// the cast's error.
RazezAraruz::Texture* Present(scripting::Object* end)
{
    if (end == nullptr)
        return nullptr;
    scripting::Exception* failure = nullptr;
    auto* texture = static_cast<RazezAraruz::Texture*>(
        scripting::ObjectCastChecked(end, RazezAraruz::Texture::ManagedClass(), &failure));
    if (failure != nullptr)
        scripting::Raise(failure);
    return RazezAraruz::Object::op_Implicit(texture) ? texture : nullptr;
}
} // namespace

void TextureParam::ConstructTexture()
{
    defaultState = TextureFallback::Black;
    Construct();
}

void TextureParam::InterpTexture(scripting::Object* from, scripting::Object* to, float t)
{
    RazezAraruz::Texture* a = Present(from);
    RazezAraruz::Texture* b = Present(to);
    if (a == nullptr && b == nullptr)
    {
        value = nullptr;
        return;
    }
    TextureBlender* blender = TextureBlender::get_instance();
    if (a != nullptr && b != nullptr)
    {
        value = blender->Blend(a, b, t);
        return;
    }
    RazezAraruz::Color color{};
    switch (defaultState)
    {
        case TextureFallback::NeutralStrip:
        {
            RazezAraruz::Texture* present = a != nullptr ? a : b;
            const std::int32_t size = present->get_height();
            // The neutral strip exists for sizes 2 to 256 (the widest is 65,536 texels); a texture of
            // another height cannot match one, so the blend has no value, as for a width mismatch.
            if (size < 2 || size > 256)
            {
                const std::string message = "TextureParam: a " + std::to_string(present->get_width()) + " x " +
                                            std::to_string(size) +
                                            " texture has no neutral strip to blend with; the value is null.";
                RazezAraruz::Debug::LogError(scripting::StringNew(message.c_str()));
                value = nullptr;
                return;
            }
            RazezAraruz::Texture* strip = EffectUtils::GetNeutralStrip(size);
            if (a == nullptr)
                a = strip;
            else
                b = strip;
            if (a->get_width() != b->get_width() || a->get_height() != b->get_height())
            {
                value = nullptr;
                return;
            }
            value = blender->Blend(a, b, t);
            return;
        }
        case TextureFallback::Black:
            color = RazezAraruz::Color{0.0f, 0.0f, 0.0f, 1.0f};
            break;
        case TextureFallback::White:
            color = RazezAraruz::Color{1.0f, 1.0f, 1.0f, 1.0f};
            break;
        case TextureFallback::Transparent:
            color = RazezAraruz::Color{0.0f, 0.0f, 0.0f, 0.0f};
            break;
        default:
            InterpBody(from, to, t);
            return;
    }
    value = a == nullptr ? blender->BlendToColor(b, color, 1.0f - t) : blender->BlendToColor(a, color, t);
}

TextureParam* TextureParam::New(RazezAraruz::Texture* texture, TextureFallback fallback)
{
    auto* made = static_cast<TextureParam*>(scripting::ObjectNew(ManagedClass()));
    made->ConstructTexture();
    made->value = texture;
    made->defaultState = fallback;
    return made;
}
} // namespace Vantorel::Post

using namespace Vantorel::Post;

SCRIPTING_VALUE_TYPE(TextureFallback, kPostProcessingNamespace, "TextureFallback", kPostProcessingFileName)
{
    builder.Value("None", 0);
    builder.Value("Black", 1);
    builder.Value("White", 2);
    builder.Value("Transparent", 3);
    builder.Value("NeutralStrip", 4);
}

SCRIPTING_CLASS(TextureParam, kPostProcessingNamespace, "TextureParam", kPostProcessingFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed | scripting::kTypeSerializable);
    builder.Field<&TextureParam::defaultState>("defaultState");
    // The value again, typed as a texture: the shared reference form's field is a plain object, which
    // is not stored, so a texture saved in a profile (a lookup, a mask, lens dirt) would be lost.
    // Both names the same slot; the engine's serializer stores this one as a texture reference.
    scripting::detail::AddField(builder.Record(), "value",
                                scripting::detail::TypeOf<RazezAraruz::Texture*>(), scripting::kFieldPublic,
                                scripting::detail::MemberOffset(&TextureParam::value));
    builder.Constructor<&TextureParam::ConstructTexture>();
    paramdetail::RegisterTypedInterp<TextureParam, scripting::Object*, &TextureParam::InterpTexture>(builder);
}
