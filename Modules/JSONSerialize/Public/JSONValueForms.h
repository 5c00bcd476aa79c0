#pragma once
// The key forms of the engine value types that the managed value rows are written and read as, for
// the values that have no engine type of their own with that form. Each lies in memory exactly as
// its managed struct does (checked by size), so a managed field's bytes are copied in and out:
//
//   JSONInt2Form       "int2_storage"  x, y: SInt32                     (Vector2Int)
//   JSONInt3Form       "int3_storage"  x, y, z: SInt32                  (Vector3Int)
//   JSONBoundsIntForm  "BoundsInt"     m_Position, m_Size: int3_storage (BoundsInt)
//   JSONRectForm       "Rectf"         "serializedVersion" "2", x, y, width, height: float (Rect)
//   JSONRectIntForm    "RectInt"       x, y, width, height: SInt32      (RectInt)
//   JSONColor32Form    "ColorRGBA"     r, g, b, a: UInt8                (Color32)
//   JSONBitFieldForm   "BitField"      "serializedVersion" "2", m_Bits: UInt32 with meta flags
//                                      0x400001; read as version 1 (also without the member), a
//                                      value with bit 5 set gets its upper 16 bits set (LayerMask)
//   JSONPropertyNameForm "string"      id: SInt32                       (PropertyName)
//   JSONRectOffsetForm "RectOffset"    m_Left, m_Right, m_Top, m_Bottom: SInt32
//   JSONGradientForm   "Gradient"      the gradient's members; read as version 1 (also without the
//                                      member) key0 to key7 are ColorRGBA32 divided by 255, a missing
//                                      key keeping its default; after reading fewer than two colour
//                                      (alpha) keys become two, key1's colour (alpha) taken from key0,
//                                      times 0 and 65535
//
// The other value rows use the engine types: Vector2f, Vector3f, Vector4f, Quaternionf, ColorRGBAf
// ("ColorRGBA"), AABB and Matrix4x4f (eRC is row R, column C, element C x 4 + R), AnimationCurve.
//
// Stateless; any thread.

#include <cstdint>

#include "Runtime/Math/Gradient.h"
#include "Runtime/Mono/Serialization/ManagedValueHelpers.h"

template <class TransferFunction>
int JSONFormReadVersion(TransferFunction& transfer)
{
    if constexpr (requires { transfer.ReadVersion(); })
        return transfer.ReadVersion();
    else
        return 2;
}

struct JSONInt2Form
{
    int32_t x = 0, y = 0;
    static const char* GetTypeString() { return "int2_storage"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
    }
};
static_assert(sizeof(JSONInt2Form) == 8);

struct JSONInt3Form
{
    int32_t x = 0, y = 0, z = 0;
    static const char* GetTypeString() { return "int3_storage"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
    }
};
static_assert(sizeof(JSONInt3Form) == 12);

struct JSONBoundsIntForm
{
    JSONInt3Form m_Position;
    JSONInt3Form m_Size;
    static const char* GetTypeString() { return "BoundsInt"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Position, "m_Position");
        transfer.Transfer(m_Size, "m_Size");
    }
};
static_assert(sizeof(JSONBoundsIntForm) == 24);

struct JSONRectForm
{
    float x = 0, y = 0, width = 0, height = 0;
    static const char* GetTypeString() { return "Rectf"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(width, "width");
        transfer.Transfer(height, "height");
    }
};
static_assert(sizeof(JSONRectForm) == 16);

struct JSONRectIntForm
{
    int32_t x = 0, y = 0, width = 0, height = 0;
    static const char* GetTypeString() { return "RectInt"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(width, "width");
        transfer.Transfer(height, "height");
    }
};
static_assert(sizeof(JSONRectIntForm) == 16);

struct JSONColor32Form
{
    uint8_t r = 0, g = 0, b = 0, a = 0;
    static const char* GetTypeString() { return "ColorRGBA"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(r, "r");
        transfer.Transfer(g, "g");
        transfer.Transfer(b, "b");
        transfer.Transfer(a, "a");
    }
};
static_assert(sizeof(JSONColor32Form) == 4);

inline constexpr uint32_t kJSONBitFieldMetaFlags = 0x400001;

struct JSONBitFieldForm
{
    uint32_t m_Bits = 0;
    static const char* GetTypeString() { return "BitField"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        const int version = JSONFormReadVersion(transfer);
        transfer.Transfer(m_Bits, "m_Bits", kJSONBitFieldMetaFlags);
        if constexpr (TransferFunction::IsReading())
            if (version == 1 && (m_Bits & 0x20u) != 0)
                m_Bits |= 0xFFFF0000u;
    }
};
static_assert(sizeof(JSONBitFieldForm) == 4);

struct JSONPropertyNameForm
{
    int32_t id = 0;
    static const char* GetTypeString() { return "string"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(id, "id");
    }
};
static_assert(sizeof(JSONPropertyNameForm) == 4);

struct JSONRectOffsetForm
{
    RectOffsetValues& value;
    static const char* GetTypeString() { return "RectOffset"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(value.m_Left, "m_Left");
        transfer.Transfer(value.m_Right, "m_Right");
        transfer.Transfer(value.m_Top, "m_Top");
        transfer.Transfer(value.m_Bottom, "m_Bottom");
    }
};

struct JSONGradientForm
{
    Gradient& value;
    static const char* GetTypeString() { return "Gradient"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

template <class TransferFunction>
void JSONGradientForm::Transfer(TransferFunction& transfer)
{
    static constexpr const char* kKeyNames[kGradientMaxKeys] = {"key0", "key1", "key2", "key3",
                                                                "key4", "key5", "key6", "key7"};
    static constexpr const char* kColorTimeNames[kGradientMaxKeys] = {"ctime0", "ctime1", "ctime2", "ctime3",
                                                                      "ctime4", "ctime5", "ctime6", "ctime7"};
    static constexpr const char* kAlphaTimeNames[kGradientMaxKeys] = {"atime0", "atime1", "atime2", "atime3",
                                                                      "atime4", "atime5", "atime6", "atime7"};
    if constexpr (!TransferFunction::IsReading())
    {
        value.Transfer(transfer);
        return;
    }
    else
    {
        const int version = JSONFormReadVersion(transfer);
        for (size_t i = 0; i < kGradientMaxKeys; ++i)
        {
            if (version > 1)
            {
                transfer.Transfer(value.m_Keys[i], kKeyNames[i], kGradientStoredFieldMetaFlags);
                continue;
            }
            JSONColor32Form bytes;
            transfer.Transfer(bytes, kKeyNames[i], kGradientStoredFieldMetaFlags);
            if (transfer.DidReadLastProperty())
                value.m_Keys[i] =
                    StoredColorRGBAf(bytes.r / 255.0f, bytes.g / 255.0f, bytes.b / 255.0f, bytes.a / 255.0f);
        }
        for (size_t i = 0; i < kGradientMaxKeys; ++i)
            transfer.Transfer(value.m_ColorTimes[i], kColorTimeNames[i], kGradientStoredFieldMetaFlags);
        for (size_t i = 0; i < kGradientMaxKeys; ++i)
            transfer.Transfer(value.m_AlphaTimes[i], kAlphaTimeNames[i], kGradientStoredFieldMetaFlags);
        transfer.Transfer(value.m_Mode, "m_Mode", kGradientStoredFieldMetaFlags);
        transfer.Transfer(value.m_NumColorKeys, "m_NumColorKeys", kGradientStoredFieldMetaFlags);
        transfer.Transfer(value.m_NumAlphaKeys, "m_NumAlphaKeys", kGradientStoredFieldMetaFlags);
        if (value.m_NumColorKeys < 2)
        {
            value.m_NumColorKeys = 2;
            value.m_Keys[1].r = value.m_Keys[0].r;
            value.m_Keys[1].g = value.m_Keys[0].g;
            value.m_Keys[1].b = value.m_Keys[0].b;
            value.m_ColorTimes[0] = 0;
            value.m_ColorTimes[1] = 65535;
        }
        if (value.m_NumAlphaKeys < 2)
        {
            value.m_NumAlphaKeys = 2;
            value.m_Keys[1].a = value.m_Keys[0].a;
            value.m_AlphaTimes[0] = 0;
            value.m_AlphaTimes[1] = 65535;
        }
        if (value.m_NumColorKeys > kGradientMaxKeys || value.m_NumAlphaKeys > kGradientMaxKeys)
            value.ValidateKeyCounts();
    }
}
