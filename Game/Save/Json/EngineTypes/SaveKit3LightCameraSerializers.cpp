// The serializers of the light and the camera: components stored in their game object's record, one
// property per member named after the engine property, read into the game object's component of the
// class (never made alone). Each is a table of (key, getter, setter); a stored key no row names is
// skipped, a missing one leaves the member as it is. The light's cookie is stored as a 2D texture
// (a cookie of another kind cannot be saved) and its flare by value; the camera's matrices and
// rectangles go through the engine's setters, with their effects.

#include "Game/Save/Json/EngineTypes/SaveKit3EngineObjectType.h"
#include "Game/Save/Json/EngineTypes/SaveKit3EngineTypes.h"
#include "Game/Save/Json/EngineTypes/SaveKit3Keys.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleCamera.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLight.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMatrix4x4.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "ScriptingRuntime/Classes.h"

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

using namespace RazezAraruz;
namespace keys = savekit3_keys;

namespace
{
// Handed to the base type together with the full type name by the table serializer's constructor,
// so both serializers below name the same assembly.
constexpr const char* kCoreModule = "RazezAraruz.CoreModule";
// The cookie and the flare have no row in the light's table. Their keys are used by WriteExtra and
// ReadExtra alone, and sharing the constants keeps those two in step.
constexpr const char* kCookie = "cookie";
constexpr const char* kFlare = "flare";

// One row of a table. T has to match both the getter's return type and the setter's parameter
// exactly, because member pointers do not convert between such signatures. That is why members
// such as the light's `type` are listed as 32-bit integers: their accessors exchange integers.
template <typename Managed, typename T>
struct Accessor
{
    // Points to text the row does not own. The rows use literals and the shared key constants,
    // which outlive the serializers.
    const char* key;
    T (Managed::*get)();
    void (Managed::*set)(T);
};

// The closed list of member types a row may have, which lets rows of different types stand in one
// vector. A member of a further type needs an alternative here, and StoredForm must turn it into
// something the writer and the reader can handle.
template <typename Managed>
using AnyAccessor = std::variant<Accessor<Managed, float>, Accessor<Managed, std::int32_t>,
                                 Accessor<Managed, bool>, Accessor<Managed, Color>, Accessor<Managed, Rect>,
                                 Accessor<Managed, Matrix4x4>, Accessor<Managed, HideFlags>>;

// Hide flags are stored as their number.
template <typename T>
auto StoredForm(T value)
{
    // The choice is made at compile time, so the return type itself differs: HideFlags comes out
    // as a 32-bit integer, while a float, a Color or a Matrix4x4 comes out unchanged. ReadRow
    // derives the type it reads from this same function, which keeps both directions in one
    // format.
    if constexpr (std::is_same_v<T, HideFlags>)
        return static_cast<std::int32_t>(value);
    else
        return value;
}

// The alternatives share no base class, so the key is fetched by visiting whichever one the row
// holds.
template <typename Managed>
const char* KeyOf(const AnyAccessor<Managed>& accessor)
{
    return std::visit([](const auto& a) { return a.key; }, accessor);
}

// Stores one member: the getter runs inside SaveKit3EngineCall, with `what` naming the component,
// and the property is written after that call, outside it.
template <typename Managed>
void WriteRow(const AnyAccessor<Managed>& accessor, Managed& component, const char* what,
              SaveKit3Writer& writer)
{
    std::visit(
        [&](const auto& a)
        {
            // Declared outside the lambda because the getter's result has to survive the engine
            // call. The type is taken from the getter, so one generic visitor serves each
            // alternative of the variant.
            decltype((component.*a.get)()) value{};
            SaveKit3EngineCall("read", what, [&] { value = (component.*a.get)(); });
            writer.WriteProperty(a.key, StoredForm(value));
        },
        accessor);
}

// Applies one stored member. The reader must stand at the value, its key already consumed. The
// setter is reached only after the value has been read completely, so a value that fails to read
// leaves this member untouched.
template <typename Managed>
void ReadRow(const AnyAccessor<Managed>& accessor, SaveKit3Reader& reader, Managed& component,
             const char* what)
{
    std::visit(
        [&](const auto& a)
        {
            using Value = decltype((component.*a.get)());
            // The stored type, not the member's type: for HideFlags this is a 32-bit integer. The
            // expression inside decltype is never run; only its type counts.
            decltype(StoredForm(Value{})) stored{};
            reader.ReadTyped(stored);
            // The cast turns a stored number back into HideFlags and changes nothing for the other
            // types.
            SaveKit3EngineCall("apply", what, [&] { (component.*a.set)(static_cast<Value>(stored)); });
        },
        accessor);
}

// A component of a table of members. Subclasses may store members of their own around the rows
// (WriteExtra after the row of index `extraAfter`, ReadExtra for the keys no row names).
template <typename Managed>
class TableSerializer : public SaveKit3EngineObjectType<Managed>
{
public:
    // The order of `rows` is the order in which members are stored. `what` is kept as a bare
    // pointer, so it has to outlive the serializer; the subclasses pass literals.
    TableSerializer(const char* fullName, const char* what, std::vector<AnyAccessor<Managed>> rows)
        : SaveKit3EngineObjectType<Managed>(fullName, kCoreModule), m_What(what), m_Rows(std::move(rows))
    {
    }

    // Reached when there is no existing component to read into. Control does not come back from
    // the raise, which is why no value is returned.
    Managed* CreateNew(SaveKit3Reader&) const override
    {
        SaveKit3Raise(SaveKit3ErrorKind::kFormat,
                      "A stored " + this->FullName() + " names no component of the scene to be read into.");
    }

    // Stores the rows in table order and slips the subclass's extra members in at one place. The
    // component is dereferenced without a test, so the caller must pass a non-null pointer.
    void WriteDurezObject(Managed* const& value, SaveKit3Writer& writer) const override
    {
        for (std::size_t i = 0; i < m_Rows.size(); ++i)
        {
            WriteRow(m_Rows[i], *value, m_What, writer);
            // ExtraAfter is a count of rows, not an index. With the light's 14, the test holds at
            // i = 13, so the extras follow `cookieSize` and precede `renderMode`. The default 0
            // never matches, since i + 1 is at least 1, and so no extras are written.
            if (i + 1 == ExtraAfter())
                WriteExtra(*value, writer);
        }
    }

    // Finds the row by comparing texts from the front of the table, so stored keys may come in
    // another order than the rows. The answer tells the caller whether the value was consumed; on
    // false the reader has not moved. Only the component is changed, never the pointer in
    // `target`.
    bool ReadMember(SaveKit3Reader& reader, const std::string& key, Managed*& target) const override
    {
        for (const AnyAccessor<Managed>& row : m_Rows)
            if (key == KeyOf(row))
            {
                ReadRow(row, reader, *target, m_What);
                return true;
            }
        // Extras are tried only after the rows have missed, so an extra key equal to a row's key
        // would never get here.
        return ReadExtra(reader, key, *target);
    }

protected:
    // The number of rows stored before the extras; 0 means there are none to store.
    virtual std::size_t ExtraAfter() const { return 0; }
    virtual void WriteExtra(Managed&, SaveKit3Writer&) const {}
    // An override must read the value before it answers true, and must leave the reader alone when
    // it answers false.
    virtual bool ReadExtra(SaveKit3Reader&, const std::string&, Managed&) const { return false; }

    // Names the component in engine calls. Subclasses need it for the calls in their own extra
    // members.
    const char* m_What;

private:
    // Filled once by the constructor and read by const methods afterwards.
    std::vector<AnyAccessor<Managed>> m_Rows;
};

// ---- light ----

constexpr std::size_t kLightRowsBeforeCookie = 14;

// Adds the cookie and the flare to the table of plain members. The position of these extras is
// counted in rows, so adding or removing a row at or above `cookieSize` means changing
// kLightRowsBeforeCookie as well, or the two properties move within the stored record.
class LightSerializer final : public TableSerializer<Light>
{
public:
    LightSerializer()
        : TableSerializer<Light>(
              "RazezAraruz.Light", "a light",
              {
                  Accessor<Light, std::int32_t>{"type", &Light::get_type, &Light::set_type},
                  Accessor<Light, Color>{keys::kColor, &Light::get_color, &Light::set_color},
                  Accessor<Light, float>{"intensity", &Light::get_intensity, &Light::set_intensity},
                  Accessor<Light, float>{"bounceIntensity", &Light::get_bounceIntensity,
                                         &Light::set_bounceIntensity},
                  Accessor<Light, std::int32_t>{"shadows", &Light::get_shadows, &Light::set_shadows},
                  Accessor<Light, float>{"shadowStrength", &Light::get_shadowStrength,
                                         &Light::set_shadowStrength},
                  Accessor<Light, std::int32_t>{"shadowResolution", &Light::get_shadowResolution,
                                                &Light::set_shadowResolution},
                  Accessor<Light, std::int32_t>{"shadowCustomResolution", &Light::get_shadowCustomResolution,
                                                &Light::set_shadowCustomResolution},
                  Accessor<Light, float>{"shadowBias", &Light::get_shadowBias, &Light::set_shadowBias},
                  Accessor<Light, float>{"shadowNormalBias", &Light::get_shadowNormalBias,
                                         &Light::set_shadowNormalBias},
                  Accessor<Light, float>{"shadowNearPlane", &Light::get_shadowNearPlane,
                                         &Light::set_shadowNearPlane},
                  Accessor<Light, float>{"range", &Light::get_range, &Light::set_range},
                  Accessor<Light, float>{"spotAngle", &Light::get_spotAngle, &Light::set_spotAngle},
                  Accessor<Light, float>{"cookieSize", &Light::get_cookieSize, &Light::set_cookieSize},
                  Accessor<Light, std::int32_t>{"renderMode", &Light::get_renderMode, &Light::set_renderMode},
                  Accessor<Light, std::int32_t>{"cullingMask", &Light::get_cullingMask,
                                                &Light::set_cullingMask},
                  Accessor<Light, bool>{keys::kEnabled, &Light::get_enabled, &Light::set_enabled},
                  Accessor<Light, HideFlags>{keys::kHideFlags, &Light::get_hideFlags, &Light::set_hideFlags},
              })
    {
    }

protected:
    // Places the cookie and the flare directly after `cookieSize`, the fourteenth row.
    std::size_t ExtraAfter() const override { return kLightRowsBeforeCookie; }

    // The cookie as a 2D texture (by value, as the texture serializer stores it), then the flare.
    void WriteExtra(Light& light, SaveKit3Writer& writer) const override
    {
        // Both objects are fetched in one engine call before either is stored.
        Texture* cookie = nullptr;
        Flare* flare = nullptr;
        SaveKit3EngineCall("read", m_What,
                           [&]
                           {
                               cookie = light.get_cookie();
                               flare = light.get_flare();
                           });
        // A light without a cookie passes this test. The check comes before both writes, so a
        // refused cookie leaves neither the cookie nor the flare in the output, although the first
        // fourteen rows have been written by then.
        if (cookie != nullptr && scripting::ObjectIsInstance(cookie, Texture2D::ManagedClass()) == nullptr)
            SaveKit3Raise(SaveKit3ErrorKind::kInvalidCast,
                          "A light's cookie that is not a 2D texture cannot be saved.");
        // The static cast does no checking itself and relies on the instance test above. A null
        // pointer stays null.
        writer.WriteProperty(kCookie, static_cast<Texture2D*>(cookie));
        writer.WriteProperty(kFlare, flare);
    }

    // Handles the two keys that have no row. Each branch reads its value fully, then applies it,
    // then answers true.
    bool ReadExtra(SaveKit3Reader& reader, const std::string& key, Light& light) const override
    {
        if (key == kCookie)
        {
            Texture2D* cookie = nullptr;
            reader.ReadTyped(cookie);
            // The result is not tested here, so a null cookie is passed to the setter like any
            // other.
            SaveKit3EngineCall("apply", m_What, [&] { light.set_cookie(cookie); });
            return true;
        }
        if (key == kFlare)
        {
            Flare* flare = nullptr;
            reader.ReadTyped(flare);
            SaveKit3EngineCall("apply", m_What, [&] { light.set_flare(flare); });
            return true;
        }
        // No extra has this key and nothing has been read, so the caller still has the value to
        // deal with.
        return false;
    }
};

// ---- camera ----

class CameraSerializer final : public TableSerializer<Camera>
{
public:
    // Each key is applied as it is met, so for data stored by this table the row order is also the
    // order of the setter calls. `fieldOfView` and `aspect` are thus set before
    // `projectionMatrix`, and `rect` before `pixelRect`; moving rows changes which setter acts
    // last. The camera overrides none of the extra-member hooks, so its record consists of the
    // rows alone.
    CameraSerializer()
        : TableSerializer<Camera>(
              "RazezAraruz.Camera", "a camera",
              {
                  Accessor<Camera, float>{"fieldOfView", &Camera::get_fieldOfView, &Camera::set_fieldOfView},
                  Accessor<Camera, float>{"nearClipPlane", &Camera::get_nearClipPlane,
                                          &Camera::set_nearClipPlane},
                  Accessor<Camera, float>{"farClipPlane", &Camera::get_farClipPlane,
                                          &Camera::set_farClipPlane},
                  Accessor<Camera, std::int32_t>{"renderingPath", &Camera::get_renderingPath,
                                                 &Camera::set_renderingPath},
                  Accessor<Camera, bool>{"allowHDR", &Camera::get_allowHDR, &Camera::set_allowHDR},
                  Accessor<Camera, float>{"orthographicSize", &Camera::get_orthographicSize,
                                          &Camera::set_orthographicSize},
                  Accessor<Camera, bool>{"orthographic", &Camera::get_orthographic,
                                         &Camera::set_orthographic},
                  Accessor<Camera, std::int32_t>{"opaqueSortMode", &Camera::get_opaqueSortMode,
                                                 &Camera::set_opaqueSortMode},
                  Accessor<Camera, std::int32_t>{"transparencySortMode", &Camera::get_transparencySortMode,
                                                 &Camera::set_transparencySortMode},
                  Accessor<Camera, float>{"depth", &Camera::get_depth, &Camera::set_depth},
                  Accessor<Camera, float>{"aspect", &Camera::get_aspect, &Camera::set_aspect},
                  Accessor<Camera, std::int32_t>{"cullingMask", &Camera::get_cullingMask,
                                                 &Camera::set_cullingMask},
                  Accessor<Camera, std::int32_t>{"eventMask", &Camera::get_eventMask, &Camera::set_eventMask},
                  Accessor<Camera, Color>{"backgroundColor", &Camera::get_backgroundColor,
                                          &Camera::set_backgroundColor},
                  Accessor<Camera, Rect>{"rect", &Camera::get_rect, &Camera::set_rect},
                  Accessor<Camera, Rect>{"pixelRect", &Camera::get_pixelRect, &Camera::set_pixelRect},
                  Accessor<Camera, Matrix4x4>{"worldToCameraMatrix", &Camera::get_worldToCameraMatrix,
                                              &Camera::set_worldToCameraMatrix},
                  Accessor<Camera, Matrix4x4>{"projectionMatrix", &Camera::get_projectionMatrix,
                                              &Camera::set_projectionMatrix},
                  Accessor<Camera, Matrix4x4>{"nonJitteredProjectionMatrix",
                                              &Camera::get_nonJitteredProjectionMatrix,
                                              &Camera::set_nonJitteredProjectionMatrix},
                  Accessor<Camera, bool>{"useJitteredProjectionMatrixForTransparentRendering",
                                         &Camera::get_useJitteredProjectionMatrixForTransparentRendering,
                                         &Camera::set_useJitteredProjectionMatrixForTransparentRendering},
                  Accessor<Camera, std::int32_t>{"clearFlags", &Camera::get_clearFlags,
                                                 &Camera::set_clearFlags},
                  Accessor<Camera, float>{"stereoSeparation", &Camera::get_stereoSeparation,
                                          &Camera::set_stereoSeparation},
                  Accessor<Camera, float>{"stereoConvergence", &Camera::get_stereoConvergence,
                                          &Camera::set_stereoConvergence},
                  Accessor<Camera, std::int32_t>{"cameraType", &Camera::get_cameraType,
                                                 &Camera::set_cameraType},
                  Accessor<Camera, std::int32_t>{"stereoTargetEye", &Camera::get_stereoTargetEye,
                                                 &Camera::set_stereoTargetEye},
                  Accessor<Camera, std::int32_t>{"targetDisplay", &Camera::get_targetDisplay,
                                                 &Camera::set_targetDisplay},
                  Accessor<Camera, bool>{"useOcclusionCulling", &Camera::get_useOcclusionCulling,
                                         &Camera::set_useOcclusionCulling},
                  Accessor<Camera, Matrix4x4>{"cullingMatrix", &Camera::get_cullingMatrix,
                                              &Camera::set_cullingMatrix},
                  Accessor<Camera, bool>{"layerCullSpherical", &Camera::get_layerCullSpherical,
                                         &Camera::set_layerCullSpherical},
                  Accessor<Camera, std::int32_t>{"depthTextureMode", &Camera::get_depthTextureMode,
                                                 &Camera::set_depthTextureMode},
                  Accessor<Camera, bool>{"clearStencilAfterLightingPass",
                                         &Camera::get_clearStencilAfterLightingPass,
                                         &Camera::set_clearStencilAfterLightingPass},
                  Accessor<Camera, bool>{keys::kEnabled, &Camera::get_enabled, &Camera::set_enabled},
                  Accessor<Camera, HideFlags>{keys::kHideFlags, &Camera::get_hideFlags,
                                              &Camera::set_hideFlags},
              })
    {
    }
};
} // namespace

// Defined outside the unnamed namespace because it is a member of a template declared elsewhere.
// The serializer class is local to this source, so other code reaches it through this factory, as
// its base type and owned by the caller.
std::unique_ptr<SaveKit3Type> SaveKit3SerializerFactory<Light*>::Make()
{
    return std::make_unique<LightSerializer>();
}
std::unique_ptr<SaveKit3Type> SaveKit3SerializerFactory<Camera*>::Make()
{
    // Each call builds a new serializer with its own copy of the camera's rows.
    return std::make_unique<CameraSerializer>();
}
