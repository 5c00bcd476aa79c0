#pragma once
// Test support for the shader units: a fixture with the object tables, the texture and shader
// classes, the property-name and keyword registries, and helpers that write and read records and
// objects through the streamed and type-checked transfers.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Serialize/TypeTreeReader.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"

class ShaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
        ASSERT_TRUE(EditorExtension::RegisterClass("Core"));
        ASSERT_TRUE(NamedObject::RegisterClass("Core"));
        ASSERT_TRUE(RegisterTextureClasses("Core"));
        ASSERT_TRUE(Shader::RegisterShaderClass("Core"));
        ASSERT_TRUE(RegisterMoreClasses());
        InitializeAllRuntimeTypes();
        if (!IsPropertyNameRegistryCreated())
        {
            ASSERT_TRUE(CreatePropertyNameRegistry());
        }
        if (!IsShaderKeywordRegistryCreated())
        {
            ASSERT_TRUE(RegisterBuiltinShaderKeywords());
        }
    }
    void TearDown() override
    {
        for (size_t i = produced.size(); i-- > 0;)
            DeleteObjectInternal(produced[i]);
        produced.clear();
        CleanupShaderKeywords();
        DestroyPropertyNameRegistry();
        DestroyObjectTablesAndTypeRegistry();
    }
    // Classes a derived fixture needs registered with the shader classes.
    virtual bool RegisterMoreClasses() { return true; }
    Shader* MakeShader(const char* name = "Test/Shader")
    {
        Object* object =
            ProduceObjectFromType(nullptr, Shader::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault);
        produced.push_back(object);
        object->SetName(name);
        return static_cast<Shader*>(object);
    }

    std::vector<Object*> produced;
};

// A pass with a vertex and a fragment program, one empty sub-program each: enough for the
// compiled form to count the pass as usable.
inline SerializedPass MakeVertexFragmentPass()
{
    SerializedPass pass;
    pass.m_ProgramMask = (1u << kShaderStageVertex) | (1u << kShaderStageFragment);
    pass.m_Programs[kShaderStageVertex].m_SubPrograms.push_back(SerializedSubProgram());
    pass.m_Programs[kShaderStageFragment].m_SubPrograms.push_back(SerializedSubProgram());
    return pass;
}

// Declares a property in a parsed form with up to four default values.
inline void AddSerializedProperty(SerializedShader& parsed, const char* name, int32_t type,
                                  std::initializer_list<float> values)
{
    SerializedProperty p;
    p.m_Name = name;
    p.m_Type = type;
    int i = 0;
    for (float v : values)
        if (i < 4)
            p.m_DefValue[i++] = v;
    parsed.m_PropInfo.m_Props.push_back(p);
}

// The streamed bytes of a record (its Transfer at stream position 0).
template <class T>
std::vector<uint8_t> WriteRecord(T& value)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    EXPECT_TRUE(WriteValueToMemory(value, bytes));
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

template <class T>
void ReadRecord(T& value, const std::vector<uint8_t>& bytes)
{
    dynamic_array<uint8_t> stored(kMemTempAlloc);
    stored.assign(bytes.data(), bytes.data() + bytes.size());
    ReadValueFromMemory(value, stored);
}

// Hand-made stored bytes: little-endian words, strings with their pad, raw bytes.
class StoredBytes
{
public:
    StoredBytes& Int(int32_t value)
    {
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<uint8_t>(uint32_t(value) >> shift));
        return *this;
    }
    StoredBytes& Float(float value)
    {
        uint32_t word;
        std::memcpy(&word, &value, 4);
        return Int(int32_t(word));
    }
    StoredBytes& Bytes(std::initializer_list<uint8_t> raw)
    {
        bytes.insert(bytes.end(), raw.begin(), raw.end());
        return *this;
    }
    StoredBytes& String(const std::string& text)
    {
        Int(int32_t(text.size()));
        for (const char c : text)
            bytes.push_back(static_cast<uint8_t>(c));
        return Align();
    }
    StoredBytes& Align()
    {
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
        return *this;
    }
    std::vector<uint8_t> bytes;
};
