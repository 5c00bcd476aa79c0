// The colour, rectangle, bounds, ray, plane, pose, range, bone-weight, mask, name and key value types
// (CoreModuleRecords.h): their arithmetic and class records, and RectOffset, the wrapper of a
// four-integer record whose accessors are internal calls.

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleManagedNames.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMath.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleQuaternion.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector4.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/Finalizers.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/NumberFormat.h"
#include "ScriptingRuntime/Registration.h"

using namespace RazezAraruz;

namespace RazezAraruz
{
namespace
{
// ---- Vector arithmetic in the records' operation order (x, then y, then z) ----

Vector3 Add(Vector3 a, Vector3 b)
{
    return Vector3{a.x + b.x, a.y + b.y, a.z + b.z};
}
Vector3 Sub(Vector3 a, Vector3 b)
{
    return Vector3{a.x - b.x, a.y - b.y, a.z - b.z};
}
Vector3 Mul(Vector3 a, float d)
{
    return Vector3{a.x * d, a.y * d, a.z * d};
}
float Dot(Vector3 a, Vector3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vector3 Min(Vector3 a, Vector3 b)
{
    // Each component is chosen on its own, so the result can be a corner that is neither input:
    // (1, 5, 0) and (3, 2, 4) give (1, 2, 0). Bounds::Encapsulate relies on this.
    return Vector3{Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y), Mathf::Min(a.z, b.z)};
}
Vector3 Max(Vector3 a, Vector3 b)
{
    return Vector3{Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y), Mathf::Max(a.z, b.z)};
}
// Zero below a length of 1e-5.
Vector3 Normalize(Vector3 v)
{
    const float magnitude = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // The test is false for a NaN length too, so a vector with a NaN component becomes zero.
    // Otherwise (3, 0, 4) has length 5 and gives (0.6, 0, 0.8).
    if (magnitude > 1e-5f)
        return Vector3{v.x / magnitude, v.y / magnitude, v.z / magnitude};
    return Vector3{0.0f, 0.0f, 0.0f};
}
// The tolerant comparison of the float vectors: squared distance, summed in component order.
constexpr float kVectorEqualityEpsilon = 9.99999944e-11f;
bool Near(Vector3 a, Vector3 b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float dz = a.z - b.z;
    // The threshold is about 1e-5 squared, so vectors less than roughly 0.00001 apart match
    // without a square root. A NaN in the sum makes the comparison false, so a vector holding NaN
    // is not even near itself.
    return dx * dx + dy * dy + dz * dz < kVectorEqualityEpsilon;
}
bool Near(Vector4 a, Vector4 b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float dz = a.z - b.z;
    const float dw = a.w - b.w;
    // Color's == uses this overload after conversion, so alpha weighs as much as a colour channel.
    return dx * dx + dy * dy + dz * dz + dw * dw < kVectorEqualityEpsilon;
}

// The class library's float equality: equal values, or both NaN (+0 equals -0).
bool SameFloat(float a, float b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}
bool SameVector(Vector3 a, Vector3 b)
{
    // This is the exact counterpart of Near, used by Bounds::Equals while Bounds' == takes the
    // tolerant one.
    return SameFloat(a.x, b.x) && SameFloat(a.y, b.y) && SameFloat(a.z, b.z);
}

// The float's bit pattern as a signed integer; << wraps and >> is arithmetic (C++20).
std::int32_t Bits(float f)
{
    return std::bit_cast<std::int32_t>(f);
}
std::int32_t HashOf(Vector3 v)
{
    // The different shifts make component order count: (1, 2, 0) hashes to 0x3F800000 and (2, 1,
    // 0) to 0xBE000000.
    return Bits(v.x) ^ (Bits(v.y) << 2) ^ (Bits(v.z) >> 2);
}
std::int32_t HashOf(Vector4 v)
{
    return Bits(v.x) ^ (Bits(v.y) << 2) ^ (Bits(v.z) >> 2) ^ (Bits(v.w) >> 1);
}

// The unboxed value when other is a boxed T, else null.
template <class T>
const T* Unboxed(scripting::Object* other)
{
    // The class is checked before the unbox because the cast takes the payload's layout on trust.
    // Derived or convertible types do not pass, and the Equals overloads turn the null into false.
    if (other == nullptr || other->m_Class != scripting::ManagedClassOf<T>::Get())
        return nullptr;
    return static_cast<const T*>(scripting::ObjectUnbox(other));
}

// ---- Text ----

void AppendNumber(std::string& out, float value, const char* format)
{
    std::string text;
    // The formatter gets a string of its own, so whatever it does with its output argument cannot
    // disturb the text already gathered in out.
    scripting::FormatSingle(value, format, text);
    out += text;
}
void AppendNumber(std::string& out, std::int32_t value)
{
    std::string text;
    scripting::FormatInteger(value, 32, "", text);
    out += text;
}
void AppendVector(std::string& out, Vector3 v, const char* format)
{
    out += '(';
    AppendNumber(out, v.x, format);
    out += ", ";
    AppendNumber(out, v.y, format);
    out += ", ";
    AppendNumber(out, v.z, format);
    out += ')';
}
scripting::String* ToManaged(const std::string& text)
{
    return scripting::StringNewWithLength(text.data(), text.size());
}

// ---- RectOffset's internal calls ----
} // namespace

// ---- Color32 ----

void Color32::Construct(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t alpha)
{
    r = red;
    g = green;
    b = blue;
    a = alpha;
}
Color Color32::ToColor(Color32 c)
{
    // Byte 0 maps to 0 and 255 to 1; 128 becomes about 0.502. Dividing by a float also avoids
    // integer division, which would give 0 for every byte below 255.
    return Color{c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
}
scripting::String* Color32::ToString() const
{
    std::string text = "RGBA(";
    // The byte channels widen to int and take the integer overload, so they print as numbers
    // rather than characters: opaque red is RGBA(255, 0, 0, 255).
    AppendNumber(text, r);
    text += ", ";
    AppendNumber(text, g);
    text += ", ";
    AppendNumber(text, b);
    text += ", ";
    AppendNumber(text, a);
    text += ')';
    return ToManaged(text);
}

// ---- Color ----

void Color::Construct(float red, float green, float blue, float alpha)
{
    r = red;
    g = green;
    b = blue;
    a = alpha;
}
void Color::Construct(float red, float green, float blue)
{
    // Leaving alpha out means opaque, not transparent.
    Construct(red, green, blue, 1.0f);
}
Color Color::get_red()
{
    return Color{1.0f, 0.0f, 0.0f, 1.0f};
}
Color Color::get_green()
{
    return Color{0.0f, 1.0f, 0.0f, 1.0f};
}
Color Color::get_blue()
{
    return Color{0.0f, 0.0f, 1.0f, 1.0f};
}
Color Color::get_white()
{
    return Color{1.0f, 1.0f, 1.0f, 1.0f};
}
Color Color::get_black()
{
    return Color{0.0f, 0.0f, 0.0f, 1.0f};
}
Color Color::get_yellow()
{
    // Green is 235/255 and blue 4/255, so this is not pure (1, 1, 0), and == against a pure yellow
    // is false.
    return Color{1.0f, 0.921568632f, 0.0156862754f, 1.0f};
}
Color Color::get_cyan()
{
    return Color{0.0f, 1.0f, 1.0f, 1.0f};
}
Color Color::get_magenta()
{
    return Color{1.0f, 0.0f, 1.0f, 1.0f};
}
Color Color::get_gray()
{
    return Color{0.5f, 0.5f, 0.5f, 1.0f};
}
Color Color::get_grey()
{
    return Color{0.5f, 0.5f, 0.5f, 1.0f};
}
Color Color::get_clear()
{
    // Clear is black with zero alpha; it differs from get_black in that channel alone.
    return Color{0.0f, 0.0f, 0.0f, 0.0f};
}
Color Color::op_Addition(Color x, Color y)
{
    // Channels are not clamped, so a sum can pass 1 and a difference can fall below 0. Alpha takes
    // part like the others; adding two opaque colours gives an alpha of 2.
    return Color{x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a};
}
Color Color::op_Subtraction(Color x, Color y)
{
    return Color{x.r - y.r, x.g - y.g, x.b - y.b, x.a - y.a};
}
Color Color::op_Multiply(Color x, Color y)
{
    // Multiplying channel by channel acts as a tint: white leaves the other colour unchanged, and
    // a zero channel removes that channel.
    return Color{x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a};
}
Color Color::op_Multiply(Color x, float d)
{
    return Color{x.r * d, x.g * d, x.b * d, x.a * d};
}
Color Color::op_Division(Color x, float d)
{
    // The divisor is not tested: zero follows float rules and yields infinite or NaN channels.
    return Color{x.r / d, x.g / d, x.b / d, x.a / d};
}
bool Color::op_Equality(Color x, Color y)
{
    // This comparison is tolerant while Equals is exact, so two colours can be == and still not
    // Equals. A colour with a NaN channel is never == to itself, yet it does equal itself through
    // Equals.
    return Near(ToVector4(x), ToVector4(y));
}
bool Color::op_Inequality(Color x, Color y)
{
    return !op_Equality(x, y);
}
bool Color::Equals(scripting::Object* other) const
{
    const Color* value = Unboxed<Color>(other);
    return value != nullptr && Equals(*value);
}
bool Color::Equals(Color other) const
{
    return SameFloat(r, other.r) && SameFloat(g, other.g) && SameFloat(b, other.b) && SameFloat(a, other.a);
}
std::int32_t Color::GetHashCode() const
{
    // Hashing goes through the Vector4 form, so a colour and a vector with the same four
    // components share the same mix of bits.
    return HashOf(ToVector4(*this));
}
Color Color::Lerp(Color x, Color y, float t)
{
    // Clamping keeps the result between the two ends: t of 2 gives y and t of -1 gives x. Between
    // them, 0.2 to 0.6 at t of 0.5 gives 0.4.
    t = Mathf::Clamp01(t);
    return Color{x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}
Color Color::get_linear() const
{
    // Only the colour channels are gamma encoded, so alpha passes through untouched.
    return Color{Mathf::GammaToLinearSpace(r), Mathf::GammaToLinearSpace(g), Mathf::GammaToLinearSpace(b), a};
}
Vector4 Color::ToVector4(Color c)
{
    return Vector4{c.r, c.g, c.b, c.a};
}
Color Color::FromVector4(Vector4 v)
{
    return Color{v.x, v.y, v.z, v.w};
}
namespace
{
// NaN is tested first: converting it to an integer is undefined.
std::uint8_t ChannelByte(float c)
{
    if (std::isnan(c) || c < 0.0f)
        return 0;
    // The cap at 1 keeps the product within a byte, and the cast truncates rather than rounds: 1.0
    // gives 255, while 0.5 gives 127.5 and so 127.
    return static_cast<std::uint8_t>(Mathf::Min(c, 1.0f) * 255.0f);
}
} // namespace
Color32 Color::ToColor32(Color c)
{
    return Color32{ChannelByte(c.r), ChannelByte(c.g), ChannelByte(c.b), ChannelByte(c.a)};
}
scripting::String* Color::ToString() const
{
    std::string text = "RGBA(";
    // Channels print with three decimals, so colours that differ by less than that can show the
    // same text.
    AppendNumber(text, r, "F3");
    text += ", ";
    AppendNumber(text, g, "F3");
    text += ", ";
    AppendNumber(text, b, "F3");
    text += ", ";
    AppendNumber(text, a, "F3");
    text += ')';
    return ToManaged(text);
}

// ---- Rect ----

void Rect::Construct(float x, float y, float width, float height)
{
    Set(x, y, width, height);
}
void Rect::Construct(Vector2 position, Vector2 size)
{
    Set(position.x, position.y, size.x, size.y);
}
void Rect::Construct(Rect source)
{
    *this = source;
}
void Rect::Set(float x, float y, float width, float height)
{
    m_XMin = x;
    m_YMin = y;
    m_Width = width;
    m_Height = height;
}
Rect Rect::get_zero()
{
    return Rect{0.0f, 0.0f, 0.0f, 0.0f};
}
Rect Rect::MinMaxRect(float xmin, float ymin, float xmax, float ymax)
{
    // A rectangle stores a corner and a size, so the far edges are turned into lengths: (1, 2, 4,
    // 6) becomes x 1, y 2, width 3, height 4. An xmax below xmin leaves a negative width, which is
    // kept.
    return Rect{xmin, ymin, xmax - xmin, ymax - ymin};
}
float Rect::get_x() const
{
    return m_XMin;
}
void Rect::set_x(float value)
{
    // Setting x moves the whole rectangle, because the width stays and the right edge follows.
    // set_xMin moves the left edge alone.
    m_XMin = value;
}
float Rect::get_y() const
{
    return m_YMin;
}
void Rect::set_y(float value)
{
    m_YMin = value;
}
float Rect::get_width() const
{
    return m_Width;
}
void Rect::set_width(float value)
{
    m_Width = value;
}
float Rect::get_height() const
{
    return m_Height;
}
void Rect::set_height(float value)
{
    m_Height = value;
}
Vector2 Rect::get_position() const
{
    return Vector2{m_XMin, m_YMin};
}
void Rect::set_position(Vector2 value)
{
    m_XMin = value.x;
    m_YMin = value.y;
}
Vector2 Rect::get_size() const
{
    return Vector2{m_Width, m_Height};
}
Vector2 Rect::get_center() const
{
    return Vector2{m_XMin + m_Width * 0.5f, m_YMin + m_Height * 0.5f};
}
void Rect::set_center(Vector2 value)
{
    // The size stays and the corner is worked back from it: centre (5, 5) with size (4, 2) puts
    // the corner at (3, 4).
    m_XMin = value.x - m_Width * 0.5f;
    m_YMin = value.y - m_Height * 0.5f;
}
Vector2 Rect::get_min() const
{
    return Vector2{m_XMin, m_YMin};
}
Vector2 Rect::get_max() const
{
    return Vector2{m_XMin + m_Width, m_YMin + m_Height};
}
float Rect::get_xMin() const
{
    return m_XMin;
}
void Rect::set_xMin(float value)
{
    // The new width is computed before m_XMin changes, since it needs the old right edge, which
    // must stay put. With x 1 and width 4, an xMin of 2 keeps the edge at 5 and gives width 3.
    const float width = (m_Width + m_XMin) - value;
    m_XMin = value;
    m_Width = width;
}
float Rect::get_yMin() const
{
    return m_YMin;
}
void Rect::set_yMin(float value)
{
    // As in set_xMin, the height must be taken while m_YMin still holds the old value.
    const float height = (m_Height + m_YMin) - value;
    m_YMin = value;
    m_Height = height;
}
float Rect::get_xMax() const
{
    return m_Width + m_XMin;
}
void Rect::set_xMax(float value)
{
    // Only the right edge moves. A value left of m_XMin gives a negative width, which the setter
    // stores as it is.
    m_Width = value - m_XMin;
}
float Rect::get_yMax() const
{
    return m_Height + m_YMin;
}
void Rect::set_yMax(float value)
{
    m_Height = value - m_YMin;
}
bool Rect::Contains(Vector2 point) const
{
    // The minimum edges are inside and the maximum edges outside, so a point on the border of two
    // adjoining rectangles belongs to one of them: 0 to 10 holds 0 but not 10. A zero or negative
    // size contains no point.
    return point.x >= m_XMin && point.x < m_XMin + m_Width && point.y >= m_YMin &&
           point.y < m_YMin + m_Height;
}
bool Rect::Contains(Vector3 point) const
{
    // The z component is ignored.
    return Contains(Vector2{point.x, point.y});
}
bool Rect::Overlaps(Rect other) const
{
    // The comparisons are strict, so rectangles that merely share an edge, such as 0 to 10 and 10
    // to 20, do not overlap. The test takes the stored corner as the lower one, which is why the
    // allowInverse overload reorders first.
    return other.m_XMin + other.m_Width > m_XMin && other.m_XMin < m_XMin + m_Width &&
           other.m_YMin + other.m_Height > m_YMin && other.m_YMin < m_YMin + m_Height;
}
namespace
{
// Negative sizes turned around, each axis on its own; a rectangle of non-negative size is unchanged.
Rect OrderMinMax(Rect rect)
{
    // This holds when the width is negative. For x 5 and width -3 the corner moves to 2 and the
    // width becomes 3, so the same span is covered.
    if (rect.m_XMin + rect.m_Width < rect.m_XMin)
    {
        // The old corner is saved because m_XMin is overwritten before the new width is derived
        // from both.
        const float x = rect.m_XMin;
        rect.m_XMin = x + rect.m_Width;
        rect.m_Width = x - rect.m_XMin;
    }
    if (rect.m_YMin + rect.m_Height < rect.m_YMin)
    {
        const float y = rect.m_YMin;
        rect.m_YMin = y + rect.m_Height;
        rect.m_Height = y - rect.m_YMin;
    }
    return rect;
}
} // namespace
bool Rect::Overlaps(Rect other, bool allowInverse) const
{
    if (!allowInverse)
        return Overlaps(other);
    // Both rectangles are reordered as copies, so neither the stored rectangle nor the caller's
    // changes.
    Rect self = OrderMinMax(*this);
    return self.Overlaps(OrderMinMax(other));
}
bool Rect::op_Equality(Rect a, Rect b)
{
    // Unlike Color and Bounds, a rectangle's == has no tolerance. It also differs from Equals for
    // NaN, which == treats as unequal and Equals as equal.
    return a.m_XMin == b.m_XMin && a.m_YMin == b.m_YMin && a.m_Width == b.m_Width && a.m_Height == b.m_Height;
}
bool Rect::op_Inequality(Rect a, Rect b)
{
    return !op_Equality(a, b);
}
bool Rect::Equals(scripting::Object* other) const
{
    const Rect* value = Unboxed<Rect>(other);
    return value != nullptr && Equals(*value);
}
bool Rect::Equals(Rect other) const
{
    return SameFloat(m_XMin, other.m_XMin) && SameFloat(m_YMin, other.m_YMin) &&
           SameFloat(m_Width, other.m_Width) && SameFloat(m_Height, other.m_Height);
}
std::int32_t Rect::GetHashCode() const
{
    // The width is mixed in before the y position, so the shifts do not follow the order of Set's
    // arguments.
    return Bits(m_XMin) ^ (Bits(m_Width) << 2) ^ (Bits(m_YMin) >> 2) ^ (Bits(m_Height) >> 1);
}
scripting::String* Rect::ToString() const
{
    std::string text = "(x:";
    AppendNumber(text, m_XMin, "F2");
    text += ", y:";
    AppendNumber(text, m_YMin, "F2");
    text += ", width:";
    AppendNumber(text, m_Width, "F2");
    text += ", height:";
    AppendNumber(text, m_Height, "F2");
    text += ')';
    return ToManaged(text);
}

// ---- Bounds ----

void Bounds::Construct(Vector3 center, Vector3 size)
{
    m_Center = center;
    // Half the size is stored: a size of (2, 4, 6) becomes extents of (1, 2, 3). get_size doubles
    // them again.
    m_Extents = Mul(size, 0.5f);
}
Vector3 Bounds::get_center() const
{
    return m_Center;
}
void Bounds::set_center(Vector3 value)
{
    m_Center = value;
}
Vector3 Bounds::get_extents() const
{
    return m_Extents;
}
void Bounds::set_extents(Vector3 value)
{
    // The centre stays, so a change of extents grows or shrinks the box on both sides at once. No
    // sign check is made; a negative extent puts get_min above get_max on that axis.
    m_Extents = value;
}
Vector3 Bounds::get_size() const
{
    return Mul(m_Extents, 2.0f);
}
void Bounds::set_size(Vector3 value)
{
    m_Extents = Mul(value, 0.5f);
}
Vector3 Bounds::get_min() const
{
    return Sub(m_Center, m_Extents);
}
Vector3 Bounds::get_max() const
{
    return Add(m_Center, m_Extents);
}
void Bounds::SetMinMax(Vector3 min, Vector3 max)
{
    // The extents come first because the centre is derived from them: min (0, 0, 0) and max (4, 2,
    // 2) give extents (2, 1, 1) and centre (2, 1, 1).
    m_Extents = Mul(Sub(max, min), 0.5f);
    m_Center = Add(min, m_Extents);
}
void Bounds::Encapsulate(Vector3 point)
{
    // Both corners are worked out as arguments before SetMinMax writes, since get_min and get_max
    // read the very fields it replaces. A box from 0 to 2 on an axis grows to 0 to 5 for a point
    // at 5.
    SetMinMax(Min(get_min(), point), Max(get_max(), point));
}
void Bounds::Encapsulate(Bounds bounds)
{
    // Taking in two opposite corners is enough for an axis-aligned box, because the others combine
    // the same minimum and maximum coordinates.
    Encapsulate(Sub(bounds.m_Center, bounds.m_Extents));
    Encapsulate(Add(bounds.m_Center, bounds.m_Extents));
}
bool Bounds::op_Equality(Bounds a, Bounds b)
{
    // Centre and extents are each compared with the tolerance, so small rounding from SetMinMax
    // does not make two boxes differ; Equals below has no such slack.
    return Near(a.m_Center, b.m_Center) && Near(a.m_Extents, b.m_Extents);
}
bool Bounds::op_Inequality(Bounds a, Bounds b)
{
    return !op_Equality(a, b);
}
bool Bounds::Equals(scripting::Object* other) const
{
    const Bounds* value = Unboxed<Bounds>(other);
    return value != nullptr && Equals(*value);
}
bool Bounds::Equals(Bounds other) const
{
    return SameVector(m_Center, other.m_Center) && SameVector(m_Extents, other.m_Extents);
}
std::int32_t Bounds::GetHashCode() const
{
    // Shifting the extents' hash keeps a box whose centre equals its extents from cancelling to
    // zero under the exclusive or.
    return HashOf(m_Center) ^ (HashOf(m_Extents) << 2);
}
scripting::String* Bounds::ToString() const
{
    // The text gives the extents, which are half the size passed to the constructor.
    std::string text = "Center: ";
    AppendVector(text, m_Center, "F2");
    text += ", Extents: ";
    AppendVector(text, m_Extents, "F2");
    return ToManaged(text);
}

// ---- LayerMask, BoundingSphere, Ray, Plane, Pose, RangeInt ----

std::int32_t LayerMask::get_value() const
{
    return m_Mask;
}
std::int32_t LayerMask::ToInt(LayerMask mask)
{
    // The mask converts to and from an int as raw bits, with no check in either direction.
    return mask.m_Mask;
}
LayerMask LayerMask::FromInt(std::int32_t value)
{
    return LayerMask{value};
}

void BoundingSphere::Construct(Vector3 inPosition, float inRadius)
{
    position = inPosition;
    radius = inRadius;
}

void Ray::Construct(Vector3 origin, Vector3 direction)
{
    m_Origin = origin;
    // The direction is stored at unit length so that GetPoint's argument is a true distance. A
    // direction too short to normalise is stored as zero, and GetPoint then returns the origin for
    // any finite distance.
    m_Direction = Normalize(direction);
}
Vector3 Ray::get_origin() const
{
    return m_Origin;
}
void Ray::set_origin(Vector3 value)
{
    m_Origin = value;
}
Vector3 Ray::get_direction() const
{
    return m_Direction;
}
void Ray::set_direction(Vector3 value)
{
    // The setter normalises as the constructor does; storing the raw value would scale every
    // distance given to GetPoint and returned by Plane::Raycast.
    m_Direction = Normalize(value);
}
Vector3 Ray::GetPoint(float distance) const
{
    // From origin (1, 0, 0) with direction (0, 0, 1), a distance of 3 gives (1, 0, 3). A negative
    // distance lies behind the origin.
    return Add(m_Origin, Mul(m_Direction, distance));
}
scripting::String* Ray::ToString() const
{
    std::string text = "Origin: ";
    AppendVector(text, m_Origin, "F2");
    text += ", Dir: ";
    AppendVector(text, m_Direction, "F2");
    return ToManaged(text);
}

void Plane::Construct(Vector3 inNormal, Vector3 inPoint)
{
    // The normal must be normalised first, because the distance is measured along the unit normal.
    // A point p is on the plane when Dot(m_Normal, p) + m_Distance is 0: normal (0, 2, 0) through
    // (0, 3, 0) stores (0, 1, 0) and -3.
    m_Normal = Normalize(inNormal);
    m_Distance = -Dot(m_Normal, inPoint);
}
Vector3 Plane::get_normal() const
{
    return m_Normal;
}
bool Plane::Raycast(Ray ray, float& enter) const
{
    // The hit distance t solves Dot(m_Normal, origin + t * direction) + m_Distance = 0, so t is
    // ndot over vdot.
    const float vdot = Dot(ray.m_Direction, m_Normal);
    // A ray parallel to the plane has no single crossing, and this check keeps the division below
    // from running on a near-zero divisor. A zero direction or a zero normal ends here too.
    if (Mathf::Approximately(vdot, 0.0f))
    {
        enter = 0.0f;
        return false;
    }
    const float ndot = -Dot(ray.m_Origin, m_Normal) - m_Distance;
    // For the plane y = 3, whose distance is -3, a ray from (0, 5, 0) pointing down has ndot -2
    // and vdot -1, so enter is 2.
    enter = ndot / vdot;
    // A plane behind the ray returns false but leaves the negative distance in enter, so a caller
    // can tell it from the parallel case, where enter is 0. An origin lying on the plane also
    // gives 0 and false.
    return enter > 0.0f;
}
scripting::String* Plane::ToString() const
{
    std::string text = "(normal:";
    AppendVector(text, m_Normal, "F1");
    text += ", distance:";
    AppendNumber(text, m_Distance, "F1");
    text += ')';
    return ToManaged(text);
}

void Pose::Construct(Vector3 inPosition, Quaternion inRotation)
{
    position = inPosition;
    rotation = inRotation;
}
Pose Pose::get_identity()
{
    // The identity rotation needs w of 1; a quaternion of four zeros is not a rotation.
    return Pose{Vector3{0.0f, 0.0f, 0.0f}, Quaternion{0.0f, 0.0f, 0.0f, 1.0f}};
}
scripting::String* Pose::ToString() const
{
    // Position and rotation each get their own brackets inside the outer pair, so the identity
    // prints as ((0.0, 0.0, 0.0), (0.0, 0.0, 0.0, 1.0)).
    std::string text = "(";
    AppendVector(text, position, "F1");
    text += ", (";
    AppendNumber(text, rotation.x, "F1");
    text += ", ";
    AppendNumber(text, rotation.y, "F1");
    text += ", ";
    AppendNumber(text, rotation.z, "F1");
    text += ", ";
    AppendNumber(text, rotation.w, "F1");
    text += "))";
    return ToManaged(text);
}

void RangeInt::Construct(std::int32_t inStart, std::int32_t inLength)
{
    start = inStart;
    length = inLength;
}
std::int32_t RangeInt::get_end() const
{
    // Adding as unsigned makes an overflow wrap instead of being undefined: start 2147483647 with
    // length 1 gives -2147483648. The end is one past the last element, so start 3 and length 4
    // give 7.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(start) + static_cast<std::uint32_t>(length));
}

// ---- BoneWeight ----

float BoneWeight::get_weight0() const
{
    return m_Weight0;
}
void BoneWeight::set_weight0(float value)
{
    // Each weight is stored by itself; the setters neither rescale the others to keep a total of 1
    // nor limit the range.
    m_Weight0 = value;
}
float BoneWeight::get_weight1() const
{
    return m_Weight1;
}
void BoneWeight::set_weight1(float value)
{
    m_Weight1 = value;
}
float BoneWeight::get_weight2() const
{
    return m_Weight2;
}
void BoneWeight::set_weight2(float value)
{
    m_Weight2 = value;
}
float BoneWeight::get_weight3() const
{
    return m_Weight3;
}
void BoneWeight::set_weight3(float value)
{
    m_Weight3 = value;
}
std::int32_t BoneWeight::get_boneIndex0() const
{
    return m_BoneIndex0;
}
void BoneWeight::set_boneIndex0(std::int32_t value)
{
    // The index is stored unchecked, and it pairs with the weight of the same number.
    m_BoneIndex0 = value;
}
std::int32_t BoneWeight::get_boneIndex1() const
{
    return m_BoneIndex1;
}
void BoneWeight::set_boneIndex1(std::int32_t value)
{
    m_BoneIndex1 = value;
}
std::int32_t BoneWeight::get_boneIndex2() const
{
    return m_BoneIndex2;
}
void BoneWeight::set_boneIndex2(std::int32_t value)
{
    m_BoneIndex2 = value;
}
std::int32_t BoneWeight::get_boneIndex3() const
{
    return m_BoneIndex3;
}
void BoneWeight::set_boneIndex3(std::int32_t value)
{
    m_BoneIndex3 = value;
}
bool BoneWeight::Equals(scripting::Object* other) const
{
    const BoneWeight* value = Unboxed<BoneWeight>(other);
    return value != nullptr && Equals(*value);
}
bool BoneWeight::Equals(BoneWeight other) const
{
    // Slots are compared by position, so the same bones and weights listed in another order are
    // not equal. Weights are compared exactly, with NaN equal to NaN.
    return m_BoneIndex0 == other.m_BoneIndex0 && m_BoneIndex1 == other.m_BoneIndex1 &&
           m_BoneIndex2 == other.m_BoneIndex2 && m_BoneIndex3 == other.m_BoneIndex3 &&
           SameFloat(m_Weight0, other.m_Weight0) && SameFloat(m_Weight1, other.m_Weight1) &&
           SameFloat(m_Weight2, other.m_Weight2) && SameFloat(m_Weight3, other.m_Weight3);
}
std::int32_t BoneWeight::GetHashCode() const
{
    // Indices and weights are shifted by different amounts, so swapping two slots normally changes
    // the hash. The shifts act on the bit patterns of the weights, not on their values.
    return m_BoneIndex0 ^ (m_BoneIndex1 << 2) ^ (m_BoneIndex2 >> 2) ^ (m_BoneIndex3 >> 1) ^
           (Bits(m_Weight0) << 5) ^ (Bits(m_Weight1) << 4) ^ (Bits(m_Weight2) >> 4) ^ (Bits(m_Weight3) >> 3);
}

// ---- Keyframe ----

void Keyframe::Construct(float time, float value, float inTangent, float outTangent)
{
    *this = Keyframe{time, value, inTangent, outTangent, 0, 0.0f, 0.0f};
}
void Keyframe::set_time(float value)
{
    // Only this keyframe value changes; nothing here keeps a series of keys in time order.
    m_Time = value;
}
float Keyframe::get_value() const
{
    return m_Value;
}
float Keyframe::get_inTangent() const
{
    return m_InTangent;
}
void Keyframe::set_inTangent(float value)
{
    // The two tangents are independent, so a key can arrive with one slope and leave with another,
    // which makes a corner in the curve.
    m_InTangent = value;
}
float Keyframe::get_outTangent() const
{
    return m_OutTangent;
}
void Keyframe::set_outTangent(float value)
{
    m_OutTangent = value;
}

// ---- RectOffset ----

void RectOffset::Construct()
{
    m_Record = RectOffsetRecord{};
    // The pointer aims at the record inside this same object, so no separate allocation is made.
    // Destroy recognises this case by comparing addresses.
    m_Ptr = &m_Record;
    // A null style tells Finalize that this object must see to its own record.
    m_SourceStyle = nullptr;
}
void RectOffset::ConstructFromSource(scripting::Object* sourceStyle, void* source)
{
    m_Record = RectOffsetRecord{};
    m_SourceStyle = sourceStyle;
    // The pointer goes to the caller's record, not to the one inside the object, which stays
    // zeroed. With a style given, Finalize leaves that record alone, so it must outlive its use
    // through this wrapper.
    m_Ptr = static_cast<RectOffsetRecord*>(source);
}
Rect RectOffset::Remove(Rect rect)
{
    Rect result{};
    // The rectangle is passed by address, but it is this method's own copy, so the caller's value
    // is unaffected; the answer comes back through result.
    RazezAraruz::RectOffset::s_Remove_Injected(this, &rect, &result);
    return result;
}
scripting::String* RectOffset::ToString()
{
    std::string text = "RectOffset (l:";
    // The values are read through the getters, in the order left, right, top, bottom, as in
    // RectOffset (l:1 r:2 t:3 b:4).
    AppendNumber(text, get_left());
    text += " r:";
    AppendNumber(text, get_right());
    text += " t:";
    AppendNumber(text, get_top());
    text += " b:";
    AppendNumber(text, get_bottom());
    text += ')';
    return ToManaged(text);
}
void RectOffset::Finalize()
{
    // A record that came with a style belongs to that style, so collecting the wrapper must not
    // release it.
    if (m_SourceStyle == nullptr)
        Destroy();
}
// The record carried in the object goes with it; only a record the engine made is handed back.
void RectOffset::Destroy()
{
    // A null pointer means the record was already dealt with, so a second call releases nothing.
    if (m_Ptr != nullptr)
    {
        RectOffsetRecord* record = m_Ptr;
        // The field is cleared before the release, so the object no longer points at the record
        // once it is gone.
        m_Ptr = nullptr;
        if (record != &m_Record)
            RazezAraruz::RectOffset::s_InternalDestroy(scripting::IntPtr{record});
    }
    // Once Destroy has run, the finalizer has nothing left to do, so it is called off whether or
    // not there was a record to release.
    scripting::GCSuppressFinalize(this);
}
} // namespace RazezAraruz

namespace RazezAraruz
{
// Each type below repeats this pattern: its member list is included once under the define macro
// and once inside its class record. The type named in the macro must match the list included under
// it.
#define SCRIPTING_MEMBERS_DEFINE Color
#include "Managed/RazezAraruz.CoreModule/CoreModuleColor.members.inc"
} // namespace RazezAraruz

SCRIPTING_VALUE_TYPE(RazezAraruz::Color, "RazezAraruz", "Color", kCoreModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleColor.members.inc"
}
namespace RazezAraruz
{
#define SCRIPTING_MEMBERS_DEFINE Color32
#include "Managed/RazezAraruz.CoreModule/CoreModuleColor32.members.inc"
} // namespace RazezAraruz

SCRIPTING_VALUE_TYPE(RazezAraruz::Color32, "RazezAraruz", "Color32", kCoreModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleColor32.members.inc"
}
namespace RazezAraruz
{
#define SCRIPTING_MEMBERS_DEFINE Rect
#include "Managed/RazezAraruz.CoreModule/CoreModuleRect.members.inc"
} // namespace RazezAraruz

SCRIPTING_VALUE_TYPE(RazezAraruz::Rect, "RazezAraruz", "Rect", kCoreModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleRect.members.inc"
}
namespace RazezAraruz
{
// RectInt takes part here through its member list and class record alone; the Rect arithmetic
// above works on floats and does not serve it.
#define SCRIPTING_MEMBERS_DEFINE RectInt
#include "Managed/RazezAraruz.CoreModule/CoreModuleRectInt.members.inc"
} // namespace RazezAraruz

SCRIPTING_VALUE_TYPE(RazezAraruz::RectInt, "RazezAraruz", "RectInt", kCoreModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleRectInt.members.inc"
}
namespace RazezAraruz
{
#define SCRIPTING_MEMBERS_DEFINE Bounds
#include "Managed/RazezAraruz.CoreModule/CoreModuleBounds.members.inc"
} // namespace RazezAraruz

SCRIPTING_VALUE_TYPE(RazezAraruz::Bounds, "RazezAraruz", "Bounds", kCoreModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleBounds.members.inc"
}
namespace RazezAraruz
{
#define SCRIPTING_MEMBERS_DEFINE BoundsInt
#include "Managed/RazezAraruz.CoreModule/CoreModuleBoundsInt.members.inc"
} // namespace RazezAraruz

SCRIPTING_VALUE_TYPE(RazezAraruz::BoundsInt, "RazezAraruz", "BoundsInt", kCoreModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleBoundsInt.members.inc"
}
namespace RazezAraruz
{
#define SCRIPTING_MEMBERS_DEFINE LayerMask
#include "Managed/RazezAraruz.CoreModule/CoreModuleLayerMask.members.inc"
} // namespace RazezAraruz

SCRIPTING_VALUE_TYPE(RazezAraruz::LayerMask, "RazezAraruz", "LayerMask", kCoreModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleLayerMask.members.inc"
}
namespace RazezAraruz
{
#define SCRIPTING_MEMBERS_DEFINE BoundingSphere
#include "Managed/RazezAraruz.CoreModule/CoreModuleBoundingSphere.members.inc"
} // namespace RazezAraruz

SCRIPTING_VALUE_TYPE(RazezAraruz::BoundingSphere, "RazezAraruz", "BoundingSphere", kCoreModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleBoundingSphere.members.inc"
}
namespace RazezAraruz
{
#define SCRIPTING_MEMBERS_DEFINE Ray
#include "Managed/RazezAraruz.CoreModule/CoreModuleRay.members.inc"
} // namespace RazezAraruz

SCRIPTING_VALUE_TYPE(RazezAraruz::Ray, "RazezAraruz", "Ray", kCoreModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleRay.members.inc"
}
namespace RazezAraruz
{
#define SCRIPTING_MEMBERS_DEFINE Plane
#include "Managed/RazezAraruz.CoreModule/CoreModulePlane.members.inc"
} // namespace RazezAraruz

SCRIPTING_VALUE_TYPE(RazezAraruz::Plane, "RazezAraruz", "Plane", kCoreModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModulePlane.members.inc"
}
namespace RazezAraruz
{
#define SCRIPTING_MEMBERS_DEFINE Pose
#include "Managed/RazezAraruz.CoreModule/CoreModulePose.members.inc"
} // namespace RazezAraruz

SCRIPTING_VALUE_TYPE(RazezAraruz::Pose, "RazezAraruz", "Pose", kCoreModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModulePose.members.inc"
}
namespace RazezAraruz
{
#define SCRIPTING_MEMBERS_DEFINE RangeInt
#include "Managed/RazezAraruz.CoreModule/CoreModuleRangeInt.members.inc"
} // namespace RazezAraruz

SCRIPTING_VALUE_TYPE(RazezAraruz::RangeInt, "RazezAraruz", "RangeInt", kCoreModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleRangeInt.members.inc"
}
namespace RazezAraruz
{
#define SCRIPTING_MEMBERS_DEFINE BoneWeight
#include "Managed/RazezAraruz.CoreModule/CoreModuleBoneWeight.members.inc"
} // namespace RazezAraruz

SCRIPTING_VALUE_TYPE(RazezAraruz::BoneWeight, "RazezAraruz", "BoneWeight", kCoreModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleBoneWeight.members.inc"
}
// RazezAraruz.PropertyName: CoreModulePropertyName.cpp.
namespace RazezAraruz
{
#define SCRIPTING_MEMBERS_DEFINE Keyframe
#include "Managed/RazezAraruz.CoreModule/CoreModuleKeyframe.members.inc"
} // namespace RazezAraruz

SCRIPTING_VALUE_TYPE(RazezAraruz::Keyframe, "RazezAraruz", "Keyframe", kCoreModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleKeyframe.members.inc"
}

namespace RazezAraruz
{
#define SCRIPTING_MEMBERS_DEFINE RectOffset
#include "Managed/RazezAraruz.CoreModule/CoreModuleRectOffset.members.inc"
} // namespace RazezAraruz

// RectOffset is registered as a class while the other types here are value types: it has a
// finalizer and can hold a pointer into itself, which a plain copy would leave aimed at the old
// object.
SCRIPTING_CLASS(RazezAraruz::RectOffset, "RazezAraruz", "RectOffset", kCoreModuleFileName)
{
    // The type flags are set on the builder before the member list is registered.
    builder.Flags(scripting::kTypePublic | scripting::kTypeSerializable);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleRectOffset.members.inc"
}
