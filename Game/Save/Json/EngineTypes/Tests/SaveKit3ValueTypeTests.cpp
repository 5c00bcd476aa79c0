// The engine's value types in JSON saves: the stored text of each, round trips, positional and
// by-key reads over reordered, renamed, extra and missing members.

#include "Game/Save/Json/Tests/SaveKit3TestSupport.h"

#include "Game/Save/Json/EngineTypes/SaveKit3EngineTypes.h"
#include "Game/Save/Json/SaveKit3Stream.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCurves.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMatrix4x4.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleQuaternion.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector4.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/UIntPtr.h"

#include <cstring>
#include <functional>

using namespace RazezAraruz;

namespace
{
// Its one-byte base is what matters: the enumeration test below expects such a type to be refused.
enum class SmallKind : std::uint8_t
{
    kOne = 1,
};
} // namespace

// A specialization has to stand in a namespace that encloses its template, so the unnamed
// namespace is closed around it. It must also come before the first use of the template with this
// type.
template <>
struct SaveKit3EnumInfo<SmallKind>
{
    static constexpr const char* kFullName = "Game.SmallKind";
    static constexpr const char* kAssembly = "Game";
};

namespace
{
// Compares bits, not values: 0 and -0 differ, while two NaNs with the same bits are equal. Padding
// would be compared too, so use it only for plain types whose fields leave no gaps.
template <typename T>
bool SameBytes(const T& a, const T& b)
{
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}
// The more specialized overload wins for vectors. Without it the bytes of the vector objects would
// be compared, that is their pointers. The empty case returns before memcmp, which must not be
// given a null pointer even for a length of zero.
template <typename T>
bool SameBytes(const std::vector<T>& a, const std::vector<T>& b)
{
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

class SaveKit3ValueTypeTest : public SaveKit3Test
{
protected:
    template <typename T>
    std::string ValueText(const T& value)
    {
        return SaveKit3ValueText(value);
    }
    // Reads over what the target already holds, so members absent from the text can be seen to
    // keep their values.
    template <typename T>
    void ReadText(const std::string& valueText, T& target)
    {
        EXPECT_EQ(SaveKit3ReadValueText(valueText, target), SaveKit3ErrorKind::kNone) << valueText;
    }
    // Starts from a zeroed value, so members the text does not name come back as zero. After a
    // failed read the value is still returned, with the failure already recorded.
    template <typename T>
    T ReadText(const std::string& valueText)
    {
        T value{};
        ReadText(valueText, value);
        return value;
    }
    // Hands the error kind back instead of expecting success, for texts that are meant to fail.
    template <typename T>
    SaveKit3ErrorKind ReadError(const std::string& valueText, T& target)
    {
        return SaveKit3ReadValueText(valueText, target);
    }

    // Hides the value type behind a function, so rows for different types fit in one array.
    struct Row
    {
        const char* name;
        std::function<void(SaveKit3ValueTypeTest&)> check;
    };

    // Value -> stored text -> value: the text is `text`, the value read back `back` (bit for bit).
    template <typename T>
    static Row RoundTrip(const char* name, T value, std::string text, T back)
    {
        // The lambda copies the values, so a row does not depend on the arguments it was made
        // from. Of the name only the pointer is copied, so pass a string literal.
        return {name, [=](SaveKit3ValueTypeTest& test)
                {
                    EXPECT_EQ(test.ValueText(value), text) << name;
                    // The read starts from the expected text and not from the text just written,
                    // so a fault in the writer does not also show up as one in the reader.
                    T read{};
                    test.ReadText(text, read);
                    EXPECT_TRUE(SameBytes(read, back)) << name;
                }};
    }
    // For types that lose nothing: the value given is also the value expected back.
    template <typename T>
    static Row RoundTrip(const char* name, T value, std::string text)
    {
        return RoundTrip(name, value, std::move(text), value);
    }
};

TEST_F(SaveKit3ValueTypeTest, EachTypeStoresItsMembersAndReadsThemBack)
{
    Keyframe key{0.25f, -1.5f, 2.0f, 0.125f, 3, 0.5f, 0.75f};
    // Four members of a key are stored. The last three, 3, 0.5 and 0.75 above, are not, so they
    // come back as zero.
    Keyframe keyBack{0.25f, -1.5f, 2.0f, 0.125f, 0, 0.0f, 0.0f};
    Bounds bounds{};
    bounds.Construct(Vector3{1, 2, 3}, Vector3{4, 5, 6});
    Matrix4x4 matrix{};
    // The loop walks the sixteen floats in memory order and multiplies before it stores, giving
    // -1.5, 2.25, -3.375, 5.0625 and so on. The first four turn up as col0 in the expected text,
    // which shows that memory runs down the columns.
    float element = 1.0f;
    for (float* m = &matrix.m00; m <= &matrix.m33; ++m)
        *m = (element *= -1.5f);
    // In memory the four weights come before the indices, while the text lists the indices first.
    // Different numbers in the two groups would expose a mix-up.
    BoneWeight weight{0.5f, 0.25f, 0.125f, 0.125f, 1, 2, 3, 4};
    // The same bits read in two ways: as a signed number they are -9223372036854775807, as an
    // unsigned one 9223372036854775809. The constant needs 64-bit pointers.
    scripting::IntPtr topBit{reinterpret_cast<void*>(std::uintptr_t(0x8000000000000001ull))};
    scripting::UIntPtr unsignedTopBit{reinterpret_cast<void*>(std::uintptr_t(0x8000000000000001ull))};
    // Bit 62 marks the time as UTC and lies above the tick count. Only the ticks are stored, so
    // the value comes back without that bit, equal to the unspecified time below.
    scripting::DateTime universal{(std::uint64_t(1) << 62) | 637000000000000000ull};
    scripting::DateTime unspecified{637000000000000000ull};

    // Floats are expected in a short form that still reads back to the same bits, such as 0.1 for
    // 0.1f and 1E-07 for 1e-7f. The smallest 32-bit integer is written as a subtraction because
    // 2147483648 does not fit an int literal.
    const Row rows[] = {
        RoundTrip("Vector2", Vector2{1.5f, -2.0f}, "{\"x\":1.5,\"y\":-2}"),
        RoundTrip("Vector3 floats exact", Vector3{0.1f, 1e-7f, 3.4028235e38f},
                  "{\"x\":0.1,\"y\":1E-07,\"z\":3.4028235E+38}"),
        RoundTrip("Vector3Int", Vector3Int{-1, 0, 2147483647}, "{\"x\":-1,\"y\":0,\"z\":2147483647}"),
        RoundTrip("Vector4", Vector4{1, 2, 3, 4}, "{\"x\":1,\"y\":2,\"z\":3,\"w\":4}"),
        RoundTrip("Quaternion", Quaternion{0, 0.70710677f, 0, 0.70710677f},
                  "{\"x\":0,\"y\":0.70710677,\"z\":0,\"w\":0.70710677}"),
        RoundTrip("Rect", Rect{1, 2, 30, 40}, "{\"x\":1,\"y\":2,\"width\":30,\"height\":40}"),
        RoundTrip("Color", Color{1, 0.5f, 0.25f, 0}, "{\"r\":1,\"g\":0.5,\"b\":0.25,\"a\":0}"),
        RoundTrip("Color32", Color32{255, 128, 0, 7}, "{\"r\":255,\"g\":128,\"b\":0,\"a\":7}"),
        RoundTrip("Bounds", bounds,
                  "{\"center\":{\"x\":1,\"y\":2,\"z\":3},\"size\":{\"x\":4,\"y\":5,\"z\":6}}"),
        RoundTrip("BoneWeight", weight,
                  "{\"boneIndex0\":1,\"boneIndex1\":2,\"boneIndex2\":3,\"boneIndex3\":4,\"weight0\":0.5,"
                  "\"weight1\":0.25,\"weight2\":0.125,\"weight3\":0.125}"),
        RoundTrip("Keyframe loses its weights", key,
                  "{\"time\":0.25,\"value\":-1.5,\"inTangent\":2,\"outTangent\":0.125}", keyBack),
        RoundTrip("LayerMask", LayerMask{-2147483647 - 1}, "{\"value\":-2147483648}"),
        RoundTrip("GradientAlphaKey", GradientAlphaKey{0.5f, 0.25f}, "{\"alpha\":0.5,\"time\":0.25}"),
        RoundTrip("GradientColorKey", GradientColorKey{Color{0, 1, 0, 1}, 1.0f},
                  "{\"color\":{\"r\":0,\"g\":1,\"b\":0,\"a\":1},\"time\":1}"),
        RoundTrip("Matrix4x4 by columns", matrix,
                  "{\"col0\":{\"x\":-1.5,\"y\":2.25,\"z\":-3.375,\"w\":5.0625},"
                  "\"col1\":{\"x\":-7.59375,\"y\":11.390625,\"z\":-17.085938,\"w\":25.628906},"
                  "\"col2\":{\"x\":-38.44336,\"y\":57.66504,\"z\":-86.49756,\"w\":129.74634},"
                  "\"col3\":{\"x\":-194.6195,\"y\":291.92926,\"z\":-437.8939,\"w\":656.8408}}"),
        RoundTrip("IntPtr with the top bit set", topBit, "-9223372036854775807"),
        RoundTrip("UIntPtr with the top bit set", unsignedTopBit, "9223372036854775809"),
        RoundTrip("UIntPtr array", std::vector<scripting::UIntPtr>{{nullptr}, unsignedTopBit},
                  "[0,9223372036854775809]"),
        RoundTrip("DateTime drops its kind", universal, "{\"ticks\":637000000000000000}", unspecified),
    };
    for (const Row& row : rows)
        row.check(*this);
}

TEST_F(SaveKit3ValueTypeTest, PositionalReadsTakeMembersInStoredOrder)
{
    // Other key texts in the same order read the same; swapped members read swapped.
    Rect renamed = ReadText<Rect>("{\"a\":1,\"b\":2,\"c\":30,\"d\":40}");
    EXPECT_TRUE(SameBytes(renamed, Rect{1, 2, 30, 40}));
    // The third number, 40, becomes the width although its key says height, and the fourth, 30,
    // becomes the height.
    Rect swapped = ReadText<Rect>("{\"x\":1,\"y\":2,\"height\":40,\"width\":30}");
    EXPECT_TRUE(SameBytes(swapped, Rect{1, 2, 40, 30}));
    Vector3 spaced = ReadText<Vector3>(" { \"x\" : 1 , \"y\" : 2 , \"z\" : 3 } ");
    EXPECT_TRUE(SameBytes(spaced, Vector3{1, 2, 3}));

    // A colour and a 32-bit colour share their keys: the type asked for decides.
    const std::string stored = ValueText(Color32{255, 0, 9, 1});
    // The numbers are taken as they stand, with no scaling between the byte range and 0 to 1: 255
    // becomes 255.0f.
    EXPECT_TRUE(SameBytes(ReadText<Color>(stored), Color{255, 0, 9, 1}));

    // Members are applied as they are read: those before the damage stay.
    struct Damaged
    {
        const char* name;
        const char* text;
        Vector3 after;
    };
    // Every target starts as (7, 8, 9), so an untouched member is easy to tell. With a text for y,
    // x is already 1 when the read stops, leaving (1, 8, 9). An extra member is only found after
    // all three were applied, so the result is complete and still an error.
    const Damaged damaged[] = {
        {"a member missing", "{\"x\":1,\"y\":2}", {1, 2, 9}},
        {"empty", "{}", {7, 8, 9}},
        {"null", "null", {7, 8, 9}},
        {"a text member", "{\"x\":1,\"y\":\"2\",\"z\":3}", {1, 8, 9}},
        {"an extra member", "{\"x\":1,\"y\":2,\"z\":3,\"w\":4}", {1, 2, 3}},
        {"a nested object", "{\"x\":{},\"y\":2,\"z\":3}", {7, 8, 9}},
    };
    for (const Damaged& row : damaged)
    {
        Vector3 target{7, 8, 9};
        EXPECT_EQ(ReadError(row.text, target), SaveKit3ErrorKind::kFormat) << row.name;
        EXPECT_TRUE(SameBytes(target, row.after))
            << row.name << ": " << target.x << "," << target.y << "," << target.z;
    }
}

TEST_F(SaveKit3ValueTypeTest, KeyedReadsSkipUnknownKeysAndKeepMissingOnes)
{
    EXPECT_EQ(ReadText<LayerMask>("{}").m_Mask, 0);
    // The unknown key is skipped with everything nested in it, so the inner 5 is not taken for the
    // mask.
    EXPECT_EQ(ReadText<LayerMask>("{\"other\":[1,{\"value\":5}],\"value\":3}").m_Mask, 3);
    // When a key is repeated, the last one wins.
    EXPECT_EQ(ReadText<LayerMask>("{\"value\":3,\"value\":4}").m_Mask, 4);

    GradientAlphaKey onlyTime = ReadText<GradientAlphaKey>("{\"time\":0.25}");
    EXPECT_EQ(onlyTime.alpha, 0.0f);
    EXPECT_EQ(onlyTime.time, 0.25f);
    GradientAlphaKey reordered = ReadText<GradientAlphaKey>("{\"time\":0.25,\"alpha\":0.5}");
    EXPECT_TRUE(SameBytes(reordered, GradientAlphaKey{0.5f, 0.25f}));

    // Into an existing key only the stored members change.
    GradientColorKey existing{Color{1, 1, 1, 1}, 0.75f};
    ReadText("{\"time\":0.5}", existing);
    EXPECT_TRUE(SameBytes(existing, GradientColorKey{Color{1, 1, 1, 1}, 0.5f}));

    // A known key with a value of the wrong kind is an error, unlike an unknown key, which is
    // passed over.
    LayerMask mask{9};
    EXPECT_EQ(ReadError("{\"value\":\"x\"}", mask), SaveKit3ErrorKind::kFormat);
}

TEST_F(SaveKit3ValueTypeTest, ArraysStoreTheirElementsAndRangesAreChecked)
{
    // The last three members of each key stay zero because they are not stored. Any other number
    // there would make the byte comparison below fail.
    std::vector<Keyframe> frames{{0, 1, 0, 0, 0, 0, 0}, {1, 2, 0.5f, 0.5f, 0, 0, 0}};
    const std::string text = ValueText(frames);
    EXPECT_EQ(text, "[{\"time\":0,\"value\":1,\"inTangent\":0,\"outTangent\":0},"
                    "{\"time\":1,\"value\":2,\"inTangent\":0.5,\"outTangent\":0.5}]");
    std::vector<Keyframe> back = ReadText<std::vector<Keyframe>>(text);
    // Fatal, because the next check indexes the second element.
    ASSERT_EQ(back.size(), 2u);
    EXPECT_TRUE(SameBytes(back[1], frames[1]));
    // The brackets follow the class name and stand before the comma, not after the assembly.
    EXPECT_EQ(SaveKit3Serializer<std::vector<Keyframe>>().TypeName(),
              "RazezAraruz.Keyframe[],RazezAraruz.CoreModule");

    scripting::DateTime date{};
    EXPECT_EQ(ReadError("{\"ticks\":-1}", date), SaveKit3ErrorKind::kFormat);
    // One tick more than the last moment a DateTime can hold, 3155378975999999999.
    EXPECT_EQ(ReadError("{\"ticks\":3155378976000000000}", date), SaveKit3ErrorKind::kFormat);
    // Neither refused count reached the target.
    EXPECT_EQ(date.m_DateData, 0u);
}

TEST_F(SaveKit3ValueTypeTest, EnumerationsAreStoredAsThirtyTwoBitIntegers)
{
    // The writer reports the refusal by throwing, so the failure line after it is reached only if
    // the value was written after all.
    try
    {
        ValueText(SmallKind::kOne);
        ADD_FAILURE() << "a byte-based enumeration was written";
    }
    catch (const SaveKit3Exception& error)
    {
        EXPECT_EQ(error.Kind(), SaveKit3ErrorKind::kInvalidCast);
        EXPECT_NE(error.Message().find("Game.SmallKind"), std::string::npos);
    }
    // The refused write left no entry for the type in the registry.
    EXPECT_EQ(SaveKit3TypeRegistry::TryGet(typeid(SmallKind)), nullptr);
    // The byte array is one primitive value, not an array of bytes.
    EXPECT_EQ(ValueText(std::vector<std::uint8_t>{1, 2, 3}), "\"AQID\"");
    // As a primitive the array is stored as one quoted text, where other vectors, such as the key
    // frames above, become a bracketed list.
    EXPECT_TRUE(SaveKit3Serializer<std::vector<std::uint8_t>>().isPrimitive);
}
} // namespace
