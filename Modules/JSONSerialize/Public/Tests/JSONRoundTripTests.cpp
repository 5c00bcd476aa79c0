// The differential of the JSON forms against the binary form: every engine value type the JSON
// kinds move, seeded through its own transfer routine, is written by StreamedBinaryWrite (A), by
// JSONWrite, read by JSONRead into a fresh value and written again (B); A and B must be the same
// bytes. The engine classes of the type registry join once their object routes carry the JSON kinds.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "Modules/JSONSerialize/Public/JSONRead.h"
#include "Modules/JSONSerialize/Public/JSONValueForms.h"
#include "Modules/JSONSerialize/Public/JSONWrite.h"
#include "Runtime/File/CachedWriter.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TransferBase.h"

namespace
{
// A transfer kind that gives every basic field the next value of a counter (floats exact in binary,
// 8-bit values from 2 to 6 so that key counts are valid) and every container two elements.
class SeedTransfer : public TransferBase
{
public:
    static constexpr bool IsReading() { return true; }
    bool DidReadLastProperty() const { return true; }

    template <class T>
    void Transfer(T& data, const char*, uint32_t = 0)
    {
        SerializeTraits<T>::Transfer(data, *this);
    }
    template <class T>
    void TransferWithTypeString(T& data, const char* name, const char*, uint32_t metaFlags = 0)
    {
        Transfer(data, name, metaFlags);
    }
    template <class T>
    void TransferBasicData(T& data)
    {
        ++m_Counter;
        if constexpr (std::is_same_v<T, bool>)
            data = (m_Counter & 1) != 0;
        else if constexpr (std::is_floating_point_v<T>)
            data = static_cast<T>(m_Counter) * static_cast<T>(0.25) - static_cast<T>(3);
        else if constexpr (sizeof(T) == 1)
            data = static_cast<T>(2 + m_Counter % 5);
        else if constexpr (std::is_signed_v<T>)
            data = static_cast<T>(-static_cast<int64_t>(m_Counter) * 7);
        else
            data = static_cast<T>(m_Counter * 11);
    }
    template <class Container>
    void TransferSTLStyleArray(Container& data, uint32_t)
    {
        if constexpr (std::is_same_v<Container, core::string>)
            data.assign("seed");
        else
        {
            data.resize(2);
            for (auto& element : data)
                SerializeTraits<typename Container::value_type>::Transfer(element, *this);
        }
    }
    template <class PPtrType>
    void TransferPPtr(PPtrType& data)
    {
        data.SetInstanceID(static_cast<int32_t>(++m_Counter));
    }

private:
    uint64_t m_Counter = 0;
};

template <class T>
std::vector<uint8_t> BinaryOf(T& value)
{
    dynamic_array<uint8_t> bytes;
    {
        MemoryCacheWriter backend(bytes);
        StreamedBinaryWrite writer;
        writer.GetCachedWriter().Init(&backend);
        writer.Transfer(value, "value");
        writer.GetCachedWriter().End();
    }
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

struct ValueCase
{
    const char* type;
    // Seeds a value, writes A, goes through JSON into a fresh value and writes B; the JSON text out.
    std::function<bool(std::string&)> sameBytes;
};

// The value itself, or its key form when the value is held through one (RectOffset, Gradient).
template <class T, class Form = T>
ValueCase Case(const char* type)
{
    return {type, [](std::string& text)
            {
                T seeded{};
                SeedTransfer seed;
                Form seedForm = Form{seeded};
                if constexpr (std::is_same_v<T, Form>)
                    seed.Transfer(seeded, "value");
                else
                    seed.Transfer(seedForm, "value");
                const std::vector<uint8_t> a = BinaryOf(seeded);
                JSONWrite writer;
                Form writeForm = Form{seeded};
                if constexpr (std::is_same_v<T, Form>)
                    writer.Transfer(seeded, "value");
                else
                    writer.Transfer(writeForm, "value");
                core::string json;
                JSONWriteOutputToString(writer, json, false);
                text.assign(json.data(), json.size());
                JSONRead reader(json.data(), json.size(), 0);
                T fresh{};
                Form readForm = Form{fresh};
                if constexpr (std::is_same_v<T, Form>)
                    reader.Transfer(fresh, "value");
                else
                    reader.Transfer(readForm, "value");
                return reader.DidReadLastProperty() && BinaryOf(fresh) == a;
            }};
}

// The binary form of a RectOffset value: its four members.
struct StoredRectOffset : RectOffsetValues
{
    static const char* GetTypeString() { return "RectOffset"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        JSONRectOffsetForm form{*this};
        form.Transfer(transfer);
    }
};
struct RectOffsetFormOf
{
    JSONRectOffsetForm form;
    explicit RectOffsetFormOf(StoredRectOffset& value) : form{value} {}
    static const char* GetTypeString() { return "RectOffset"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        form.Transfer(transfer);
    }
};
struct GradientFormOf
{
    JSONGradientForm form;
    explicit GradientFormOf(Gradient& value) : form{value} {}
    static const char* GetTypeString() { return "Gradient"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        form.Transfer(transfer);
    }
};

TEST(JSONRoundTrip, EveryValueTypeRoundTripsThroughJSONAndTheBinaryForm)
{
    const ValueCase cases[] = {
        Case<Vector2f>("Vector2f"),
        Case<Vector3f>("Vector3f"),
        Case<Vector4f>("Vector4f"),
        Case<Quaternionf>("Quaternionf"),
        Case<JSONInt2Form>("int2_storage"),
        Case<JSONInt3Form>("int3_storage"),
        Case<AABB>("AABB"),
        Case<JSONBoundsIntForm>("BoundsInt"),
        Case<JSONRectForm>("Rectf"),
        Case<JSONRectIntForm>("RectInt"),
        Case<Matrix4x4f>("Matrix4x4f"),
        Case<StoredColorRGBAf>("ColorRGBA (float)"),
        Case<JSONColor32Form>("ColorRGBA (bytes)"),
        Case<JSONBitFieldForm>("BitField"),
        Case<JSONPropertyNameForm>("PropertyName"),
        Case<Keyframe>("Keyframe"),
        Case<AnimationCurve>("AnimationCurve"),
        Case<Gradient, GradientFormOf>("Gradient"),
        Case<StoredRectOffset, RectOffsetFormOf>("RectOffset"),
    };
    size_t valueTypes = 0;
    for (const ValueCase& c : cases)
    {
        std::string text;
        const bool same = c.sameBytes(text);
        EXPECT_TRUE(same) << c.type << ": " << text;
        if (same)
            ++valueTypes;
    }
    // The engine classes wait for the JSON kinds on their object routes.
    std::printf("%d classes and %zu value types round-trip through JSON and the binary form\n", 0,
                valueTypes);
    std::printf("skipped: every class of the type registry (its object route has no JSON kinds yet)\n");
    EXPECT_EQ(valueTypes, std::size(cases));
}
} // namespace
