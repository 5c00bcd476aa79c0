// SystemInfo, QualitySettings, WallClock and the texture-format enumerations.

#include "Managed/RazezAraruz.CoreModule/CoreModuleDevice.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRenderPipeline.h"

#include <chrono>
#include <ctime>

#include "Managed/RazezAraruz.CoreModule/CoreModuleManagedNames.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"
#include "ScriptingRuntime/StaticFields.h"

namespace RazezAraruz
{
// Checks texture formats against the device, builds DateTime values from the system clock,
// releases notification handles and registers the two format enumerations. SupportsTextureFormat
// and SupportsRenderTextureFormat first look the value up through EnumValueIsDefined, which scans
// the literal fields, and ask the native side only about defined values. Those literals come from
// the name tables in the SCRIPTING_VALUE_TYPE blocks below, so a format left out there is refused
// with an exception. The C++ enums list no names for the same reason. LocalNotification keeps its
// reference date in static storage that its static constructor fills.
enum class TextureFormat : std::int32_t
{
};
// The fixed underlying type lets the enum hold any 32-bit value without enumerators; names and
// numbers are registered below, starting at 0 where TextureFormat starts at 1.
enum class RenderTextureFormat : std::int32_t
{
};

namespace
{

// The layout through which StaticsOf views LocalNotification's static storage; the static
// constructor writes it and GetReferenceTicks reads it.
struct LocalNotificationStatics
{
    // Counted in 100 ns ticks from 0001-01-01: 730485 days * 86400 s * 10000000 gives
    // 631139040000000000.
    std::int64_t m_NSReferenceDateTicks;
};
// 2001-01-01 is 730485 days after 0001-01-01.
constexpr std::int64_t kReferenceDateTicks = std::int64_t{730485} * 86400 * 10000000;

constexpr const char* kUndefinedRenderTextureFormat =
    "Failed SupportsRenderTextureFormat; format is not a valid RenderTextureFormat";
constexpr const char* kUndefinedTextureFormat =
    "Failed SupportsTextureFormat; format is not a valid TextureFormat";

// Ticks (100 ns) from 0001-01-01 to 1970-01-01, and the kind bits of the two kinds used here.
constexpr std::uint64_t kUnixEpochTicks = 621355968000000000ull;
// DateTime keeps the kind in the top two bits and the ticks in the lower 62, so the kind can be
// OR-ed in without changing the time.
constexpr std::uint64_t kKindUtc = std::uint64_t{1} << 62;
// This sets bit 63, which is why the constants and the tick arithmetic around them are unsigned.
constexpr std::uint64_t kKindLocal = std::uint64_t{2} << 62;
} // namespace

void LocalNotification::StaticConstructor()
{
    scripting::StaticsOf<LocalNotification, LocalNotificationStatics>()->m_NSReferenceDateTicks =
        kReferenceDateTicks;
}

// Linear scan over the enum's fields. It compares numbers only, so two names with one value would
// both count as that value.
bool EnumValueIsDefined(scripting::ClassRecord* enumClass, std::int64_t value)
{
    for (std::size_t i = 0; i < scripting::ClassGetFieldCount(enumClass); ++i)
    {
        scripting::FieldRecord* field = scripting::ClassGetField(enumClass, i);
        // A managed enum also has an instance field that holds its value; the literal flag keeps
        // that field out of the comparison.
        if ((scripting::FieldGetFlags(field) & scripting::kFieldLiteral) != 0 &&
            field->m_LiteralValue == value)
            return true;
    }
    return false;
}

bool SystemInfo::SupportsRenderTextureFormat(RenderTextureFormat format)
{
    // Format 21 raises here, since the registered values run from 0 to 20 and from 22 to 28.
    if (!EnumValueIsDefined(scripting::ManagedClassOf<RenderTextureFormat>::Get(),
                            static_cast<std::int32_t>(format)))
        scripting::Raise(scripting::ExceptionNewArgument(kUndefinedRenderTextureFormat, nullptr));
    return s_HasRenderTextureNative(format);
}
bool SystemInfo::SupportsTextureFormat(TextureFormat format)
{
    // Formats 0 and 35 to 40 raise here, as the registered values are 1 to 34 and 41 to 65.
    if (!EnumValueIsDefined(scripting::ManagedClassOf<TextureFormat>::Get(),
                            static_cast<std::int32_t>(format)))
        scripting::Raise(scripting::ExceptionNewArgument(kUndefinedTextureFormat, nullptr));
    return s_SupportsTextureFormatNative(format);
}

void LocalNotification::Finalize()
{
    // The helper is given the native handle as an IntPtr, not the wrapper. Local and remote
    // notifications have separate destroy calls, so the two finalisers must not be swapped.
    ios::NotificationHelper::DestroyLocal(scripting::IntPtr{m_Ptr});
}
std::int64_t LocalNotification::GetReferenceTicks()
{
    // Reads the static field and not the constant, so the static constructor must have run before
    // this gives the reference date.
    return scripting::StaticsOf<LocalNotification, LocalNotificationStatics>()->m_NSReferenceDateTicks;
}
void RemoteNotification::Finalize()
{
    ios::NotificationHelper::DestroyRemote(scripting::IntPtr{m_Ptr});
}

RenderPipelineAsset* Rendering::GraphicsSettings::get_renderPipelineAsset()
{
    // The internal getter's result is tested against the managed class before the downcast, so an
    // object of another type is not passed off as a RenderPipelineAsset.
    return static_cast<RenderPipelineAsset*>(
        scripting::ObjectIsInstance(get_INTERNAL_renderPipelineAsset(), RenderPipelineAsset::ManagedClass()));
}

scripting::DateTime WallClock::get_currentTime()
{
    // One clock reading serves both the zone offset and the ticks, so the two cannot fall on
    // different sides of a daylight-saving change.
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    // Fills this frame's own tm, where localtime would use a shared buffer. tm_gmtoff is then the
    // offset in seconds east of UTC at that moment, daylight saving included.
    localtime_r(&seconds, &local);
    const std::int64_t offset = static_cast<std::int64_t>(local.tm_gmtoff);
    // The clock's own unit differs between standard libraries, so it is converted to nanoseconds
    // before the division by 100 below.
    const auto sinceEpoch =
        std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count();
    // Nanoseconds / 100 and seconds * 10000000 both give 100 ns ticks. At the Unix epoch with an
    // offset of 7200 s the result is 621355968000000000 + 72000000000 = 621356040000000000. A
    // negative offset also works: the sum is formed signed, and the unsigned addition wraps round
    // to a subtraction.
    const std::uint64_t ticks =
        kUnixEpochTicks + static_cast<std::uint64_t>(sinceEpoch / 100 + offset * 10000000);
    return scripting::DateTime{ticks | kKindLocal};
}
scripting::DateTime WallClock::get_epoch()
{
    // Marked as UTC, whereas get_currentTime returns local time; subtracting one from the other
    // therefore includes the zone offset.
    return scripting::DateTime{kUnixEpochTicks | kKindUtc};
}
#define SCRIPTING_MEMBERS_DEFINE SystemInfo
#include "Managed/RazezAraruz.CoreModule/CoreModuleSystemInfo.members.inc"
} // namespace RazezAraruz

using namespace RazezAraruz;

SCRIPTING_VALUE_TYPE(RazezAraruz::TextureFormat, "RazezAraruz", "TextureFormat", kCoreModuleFileName)
{
    // Values follow position, starting at 1: Alpha8 is 1, RGBA32 is 4 and ETC_RGB4 is 34.
    // Inserting or moving a name renumbers those after it.
    constexpr const char* kNames[] = {
        "Alpha8",       "ARGB4444",   "RGB24",       "RGBA32",     "ARGB32",      "ARGBFloat", "RGB565",
        "BGR24",        "R16",        "DXT1",        "DXT3",       "DXT5",        "RGBA4444",  "BGRA32",
        "RHalf",        "RGHalf",     "RGBAHalf",    "RFloat",     "RGFloat",     "RGBAFloat", "YUY2",
        "RGB9e5Float",  "RGBFloat",   "BC6H",        "BC7",        "BC4",         "BC5",       "DXT1Crunched",
        "DXT5Crunched", "PVRTC_RGB2", "PVRTC_RGBA2", "PVRTC_RGB4", "PVRTC_RGBA4", "ETC_RGB4"};
    for (std::size_t i = 0; i < sizeof(kNames) / sizeof(kNames[0]); ++i)
        builder.Value(kNames[i], static_cast<std::int64_t>(i + 1));
    // A second table because the numbering jumps from 34 to 41: EAC_R is 41 and ETC2_RGBA8Crunched
    // is 65.
    constexpr const char* kLaterNames[] = {"EAC_R",
                                           "EAC_R_SIGNED",
                                           "EAC_RG",
                                           "EAC_RG_SIGNED",
                                           "ETC2_RGB",
                                           "ETC2_RGBA1",
                                           "ETC2_RGBA8",
                                           "ASTC_RGB_4x4",
                                           "ASTC_RGB_5x5",
                                           "ASTC_RGB_6x6",
                                           "ASTC_RGB_8x8",
                                           "ASTC_RGB_10x10",
                                           "ASTC_RGB_12x12",
                                           "ASTC_RGBA_4x4",
                                           "ASTC_RGBA_5x5",
                                           "ASTC_RGBA_6x6",
                                           "ASTC_RGBA_8x8",
                                           "ASTC_RGBA_10x10",
                                           "ASTC_RGBA_12x12",
                                           "ETC_RGB4_3DS",
                                           "ETC_RGBA8_3DS",
                                           "RG16",
                                           "R8",
                                           "ETC_RGB4Crunched",
                                           "ETC2_RGBA8Crunched"};
    for (std::size_t i = 0; i < sizeof(kLaterNames) / sizeof(kLaterNames[0]); ++i)
        builder.Value(kLaterNames[i], static_cast<std::int64_t>(i + 41));
}

SCRIPTING_VALUE_TYPE(RazezAraruz::RenderTextureFormat, "RazezAraruz", "RenderTextureFormat",
                     kCoreModuleFileName)
{
    // Here position is the value itself: ARGB32 is 0 and BGRA32 is 20.
    constexpr const char* kNames[] = {
        "ARGB32",  "Depth",       "ARGBHalf",   "Shadowmap", "RGB565",    "ARGB4444", "ARGB1555",
        "Default", "ARGB2101010", "DefaultHDR", "ARGB64",    "ARGBFloat", "RGFloat",  "RGHalf",
        "RFloat",  "RHalf",       "R8",         "ARGBInt",   "RGInt",     "RInt",     "BGRA32"};
    for (std::size_t i = 0; i < sizeof(kNames) / sizeof(kNames[0]); ++i)
        builder.Value(kNames[i], static_cast<std::int64_t>(i));
    // Numbering resumes at 22, leaving 21 undefined: RGB111110Float is 22 and R16 is 28.
    constexpr const char* kLaterNames[] = {"RGB111110Float",  "RG32",         "RGBAUShort", "RG16",
                                           "BGRA10101010_XR", "BGR101010_XR", "R16"};
    for (std::size_t i = 0; i < sizeof(kLaterNames) / sizeof(kLaterNames[0]); ++i)
        builder.Value(kLaterNames[i], static_cast<std::int64_t>(i + 22));
}

SCRIPTING_CLASS(RazezAraruz::SystemInfo, "RazezAraruz", "SystemInfo", kCoreModuleFileName)
{
    using namespace RazezAraruz;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleSystemInfo.members.inc"
}

namespace RazezAraruz
{
#define SCRIPTING_MEMBERS_DEFINE QualitySettings
#include "Managed/RazezAraruz.CoreModule/CoreModuleQualitySettings.members.inc"
} // namespace RazezAraruz

SCRIPTING_CLASS(RazezAraruz::QualitySettings, "RazezAraruz", "QualitySettings", kCoreModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleQualitySettings.members.inc"
}

using namespace RazezAraruz::Rendering;

namespace RazezAraruz::Rendering
{
// Defined inside the nested namespace because GraphicsSettings is declared there, unlike the other
// classes here.
#define SCRIPTING_MEMBERS_DEFINE GraphicsSettings
#include "Managed/RazezAraruz.CoreModule/CoreModuleGraphicsSettings.members.inc"
} // namespace RazezAraruz::Rendering

SCRIPTING_CLASS(RazezAraruz::Rendering::GraphicsSettings, "RazezAraruz.Rendering", "GraphicsSettings",
                kCoreModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleGraphicsSettings.members.inc"
}

namespace RazezAraruz
{
#define SCRIPTING_MEMBERS_DEFINE WallClock
#include "Managed/RazezAraruz.CoreModule/CoreModuleWallClock.members.inc"
} // namespace RazezAraruz

SCRIPTING_CLASS(RazezAraruz::WallClock, "RazezAraruz", "WallClock", kCoreModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleWallClock.members.inc"
}

namespace RazezAraruz
{
#define SCRIPTING_MEMBERS_DEFINE LocalNotification
#include "Managed/RazezAraruz.CoreModule/CoreModuleLocalNotification.members.inc"
} // namespace RazezAraruz

// The managed namespace is RazezAraruz.iOS although the C++ type sits directly in RazezAraruz; a
// lookup by managed name has to use the former.
SCRIPTING_CLASS(RazezAraruz::LocalNotification, "RazezAraruz.iOS", "LocalNotification", kCoreModuleFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleLocalNotification.members.inc"
}
namespace RazezAraruz
{
#define SCRIPTING_MEMBERS_DEFINE RemoteNotification
#include "Managed/RazezAraruz.CoreModule/CoreModuleRemoteNotification.members.inc"
} // namespace RazezAraruz

SCRIPTING_CLASS(RazezAraruz::RemoteNotification, "RazezAraruz.iOS", "RemoteNotification", kCoreModuleFileName)
{
    // Sealed as well as public, like LocalNotification, so managed code cannot derive from it.
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleRemoteNotification.members.inc"
}
