// A texture parameter's stored form: the texture it holds is written and read back through the
// engine's managed writer and reader (a profile keeps its lookup, mask or lens dirt), and the
// parameter without one reads back empty.

#include <gtest/gtest.h>

#include <cstdint>

#include "Managed/PostProcessing/Core/TextureParameters.h"
#include "Managed/PostProcessing/Core/Vignette.h"
#include "Managed/PostProcessing/Utilities/PostProcessingNames.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Runtime/Mono/Serialization/TransferManagedObject.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "ScriptingRuntime/Classes.h"
#include "Tests/Engine/EngineTestEnvironment.h"

namespace posttests
{
namespace
{
namespace RA = RazezAraruz;
using Vantorel::Post::TextureParam;
using Vantorel::Post::Vignette;

// The initialiser runs during static initialisation, ahead of the tests, so the post-processing
// assembly is already added when the test environment needs it. Nothing reads the variable; it
// exists to make the call.
[[maybe_unused]] const bool g_PostAssembly =
    enginetests::AddTestAssembly(Vantorel::Post::kPostProcessingFileName);

using TextureParamStorageTest = enginetests::EngineTest;

// Stores the fields of object as klass describes them and returns the raw bytes. Read has to be
// given the same class, since the two calls share nothing but these bytes and the class record.
dynamic_array<uint8_t> Write(scripting::Object* object, scripting::ClassRecord* klass)
{
    dynamic_array<uint8_t> data(kMemTempAlloc);
    MemoryCacheWriter backend(data);
    StreamedBinaryWrite writer(kNoTransferInstructionFlags);
    writer.GetCachedWriter().Init(&backend);
    TransferManagedObjectStreamedWrite(writer, object, klass, nullptr);
    // The writer is cached, so it has to be ended before data is returned, or bytes still held in
    // the cache could be absent from the array.
    writer.GetCachedWriter().End();
    return data;
}

// Fills an object that already exists rather than making one, and returns false when the reader
// reports a failure. The backend reads from data, so the array has to outlive the call.
bool Read(scripting::Object* object, scripting::ClassRecord* klass, const dynamic_array<uint8_t>& data)
{
    MemoryCacheReader backend(data);
    StreamedBinaryRead reader(kNoTransferInstructionFlags);
    reader.GetCachedReader().InitAt(&backend, 0, data.size());
    TransferManagedObjectStreamedRead(reader, object, klass, nullptr);
    // The failure state is taken while the reader is still open on its backend, and End follows.
    const bool failed = reader.GetCachedReader().IsFailed();
    reader.GetCachedReader().End();
    return !failed;
}

// The parameter's value is declared with the texture type (the stored one), over the same slot.
TEST_F(TextureParamStorageTest, TheValueIsAStoredTextureField)
{
    scripting::ClassRecord* klass = TextureParam::ManagedClass();
    scripting::FieldRecord* typed = nullptr;
    // The name alone does not settle the match: a field called value counts only when its declared
    // class is exactly Texture. The loop runs to the end, so the last match would be kept.
    for (std::size_t i = 0; i < scripting::ClassGetFieldCount(klass); ++i)
    {
        scripting::FieldRecord* field = scripting::ClassGetField(klass, i);
        if (field->m_Name == std::string("value") && field->m_Type != nullptr &&
            field->m_Type->m_Class == RA::Texture::ManagedClass())
            typed = field;
    }
    ASSERT_NE(typed, nullptr) << "TextureParam declares no texture-typed value";
    // Either flag would keep the field out of the stored form, so the masked result has to be
    // zero.
    EXPECT_EQ(scripting::FieldGetFlags(typed) & (scripting::kFieldStatic | scripting::kFieldNotSerialized), 0u);
    TextureParam* parameter = TextureParam::New(nullptr, Vantorel::Post::TextureFallback::Black);
    auto* texture = static_cast<RA::Texture2D*>(scripting::ObjectNew(RA::Texture2D::ManagedClass()));
    texture->Construct(4, 4);
    parameter->value = texture;
    // Reads the slot through the field record's offset from the start of the object. Finding the
    // texture there shows that the record and the C++ member value name the same memory.
    EXPECT_EQ(*reinterpret_cast<scripting::Object**>(reinterpret_cast<char*>(parameter) + typed->m_Offset),
              texture);
    RA::Object::DestroyImmediate(texture);
}

// A vignette's mask comes back from its stored form; one without a mask comes back without one.
TEST_F(TextureParamStorageTest, AVignettesMaskReadsBack)
{
    auto* mask = static_cast<RA::Texture2D*>(scripting::ObjectNew(RA::Texture2D::ManagedClass()));
    mask->Construct(8, 16);
    Vignette* stored = RA::ScriptableObject::CreateInstance<Vignette>();
    ASSERT_NE(stored, nullptr);
    // The override flag and the value are both set, because both are checked after the round trip.
    stored->mask->overridden = true;
    stored->mask->value = mask;
    const dynamic_array<uint8_t> bytes = Write(stored, Vignette::ManagedClass());
    ASSERT_FALSE(bytes.empty());

    Vignette* read = RA::ScriptableObject::CreateInstance<Vignette>();
    ASSERT_NE(read, nullptr);
    ASSERT_TRUE(Read(read, Vignette::ManagedClass(), bytes));
    EXPECT_TRUE(read->mask->overridden);
    // Pointer equality means the stored form refers to the live texture; a copy with the same size
    // would fail here.
    EXPECT_EQ(read->mask->value, mask) << "the mask was not stored";

    Vignette* plain = RA::ScriptableObject::CreateInstance<Vignette>();
    ASSERT_NE(plain, nullptr);
    const dynamic_array<uint8_t> empty = Write(plain, Vignette::ManagedClass());
    Vignette* again = RA::ScriptableObject::CreateInstance<Vignette>();
    ASSERT_NE(again, nullptr);
    // The target starts with a mask on purpose. A null after reading can then only come from the
    // stored bytes, not from the default of a new instance.
    again->mask->value = mask;
    ASSERT_TRUE(Read(again, Vignette::ManagedClass(), empty));
    EXPECT_EQ(again->mask->value, nullptr) << "a stored empty mask reads back empty";
    for (RA::Object* made : {static_cast<RA::Object*>(stored), static_cast<RA::Object*>(read),
                             static_cast<RA::Object*>(plain), static_cast<RA::Object*>(again),
                             static_cast<RA::Object*>(mask)})
        RA::Object::DestroyImmediate(made);
}
} // namespace
} // namespace posttests
