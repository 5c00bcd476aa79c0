#pragma once
// JSONRead: the transfer kind that fills engine values from a JSON document, leniently. A type's
// transfer routine asks for named fields; each name is looked up in the JSON object that stands for
// the value being read, converted and stored. A missing key leaves the field as it was, unknown keys
// are ignored, a value of another kind converts by the table below or leaves the field.
//
// Field rule (Transfer, TransferArray): clear the last-read flag; a field whose own meta flags hold
// kJSONMetaOptional is skipped when the options hold kJSONWriteSkipOptional; the current node must be
// an object holding the key (first member of that exact name; when absent, the former names the
// rename registry lists for (current type name, name) in its order); the found value becomes the
// current node and the field's type name the current type name, (-1, flags | enclosing flags) is
// pushed on the field stack, the value is read, the flag is set, and all is restored.
//
// Conversions (the u32 rule: a double truncated toward zero, below 0 and NaN giving 0, above
// 4294967295 giving 4294967295; the int parse: blanks, a sign, digits, wrapping; the decimal parse:
// a sign, digits, a point and digits, no exponent):
//   SInt32        int exact; other numbers u32 rule as the bit pattern; string int parse; else 0
//   SInt16, SInt8 the same, low bits
//   UInt32        int (negative 0); uint exact; other numbers u32 rule; string int parse (with
//                 kJSONMetaBoolean "true"/"false" in any case first); else 0
//   UInt16, UInt8 as UInt32, low bits; UInt8 under kJSONMetaBoolean reads true/false as 1/0
//   SInt64, UInt64 integers of the type exact (negative into UInt64: 0); any other number truncated
//                 toward zero and clamped to the type's range, NaN giving 0; string int parse in 64
//                 bits; anything else leaves the field. Under kJSONMetaHex64: a string of exactly 16
//                 hexadecimal digits (bytes least significant first); anything else leaves it.
//   float, double numbers; string decimal parse (double at float precision); else 0
//   bool          number != 0; string "true" in any case; true/false; else false
//   string        numbers as "%i" "%u" "%lli" "%llu" "%f"; a string up to its first NUL;
//                 "true"/"false"; else empty
// Containers: null empties them; an array resizes them (new elements zeroed) and reads each element
// from its own node under the element's type name, with no stack entry per element; anything else
// logs "Unexpected node type." and leaves them. ReadVersion: the top entry's version, else the
// current node's "serializedVersion" (int, other number by the u32 rule, string by the int parse,
// else 0), else 1. A reference reads m_FileID and m_PathID (with kJSONFileReferences through the
// file-local identifier service) into its instance ID.
//
// Threads: one reader per user, used on one thread; the rename registry is only read.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "Runtime/Serialize/JSONWrite.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/TransferBase.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

struct JSONReadFieldEntry
{
    int32_t version = -1;
    uint32_t metaFlags = 0;
};

class JSONRead : public TransferBase
{
public:
    // Parses text (up to length bytes or its first NUL). inPlace: the text buffer is decoded into and
    // must outlive the reader.
    JSONRead(const char* text, size_t length, uint32_t options);
    JSONRead(char* text, size_t length, uint32_t options, bool inPlace);
    ~JSONRead();
    JSONRead(const JSONRead&) = delete;
    JSONRead& operator=(const JSONRead&) = delete;

    static constexpr bool IsReading() { return true; }

    const JSONParseResult& GetParseResult() const { return m_ParseResult; }
    bool IsRootObject() const;

    // The member named key of the current node; on an array node the next element (counted across
    // calls, never reset); null otherwise or past the end.
    const JSONValue* GetMember(const char* key);

    template <class T>
    void Transfer(T& data, const char* name, uint32_t metaFlags = 0, bool ownTypeNameAsKey = false)
    {
        const JSONValue* value =
            BeginField(name, SerializeTraits<T>::GetTypeString(), metaFlags, ownTypeNameAsKey);
        if (value == nullptr)
            return;
        TransferJSONValue(data, *this);
        EndField();
    }
    template <class T>
    void TransferWithTypeString(T& data, const char* name, const char* typeName, uint32_t metaFlags = 0)
    {
        if (BeginField(name, typeName, metaFlags, false) == nullptr)
            return;
        TransferJSONValue(data, *this);
        EndField();
    }
    template <class Container>
    void TransferArray(Container& data, const char* name, uint32_t metaFlags = 0)
    {
        if (BeginField(name, "vector", metaFlags, false) == nullptr)
            return;
        ReadElements(data);
        EndField();
    }

    int ReadVersion();
    bool IsOldVersion(int16_t version) { return ReadVersion() == version; }
    bool IsVersionSmallerOrEqual(int16_t version) { return ReadVersion() <= version; }
    bool DidReadLastProperty() const { return m_DidReadLastProperty; }

    void TransferTypeless(uint32_t* byteSize, const char* name, uint32_t metaFlags = 0);
    void TransferTypelessData(uint32_t byteSize, void* data, uint32_t metaFlags = 0);

    // The field rule's halves for callers that read the found value themselves (the managed
    // commands): BeginField answers the found value (now the current node) or null (nothing pushed);
    // EndField sets the last-read flag and restores.
    const JSONValue* BeginField(const char* name, const char* typeName, uint32_t metaFlags,
                                bool ownTypeNameAsKey);
    void EndField();

    const JSONValue* GetCurrentNode() const { return m_Current; }
    void SetCurrentNode(const JSONValue* node) { m_Current = node; }
    const char* GetCurrentTypeName() const { return m_CurrentTypeName; }
    void SetCurrentTypeName(const char* typeName) { m_CurrentTypeName = typeName; }
    uint32_t GetEffectiveMetaFlags() const { return m_FieldStack.back().metaFlags; }
    size_t GetFieldDepth() const { return m_FieldStack.size(); }

    // --- Hooks for SerializeTraits ---

    template <class T>
    void TransferBasicData(T& data)
    {
        ReadBasic(data);
    }

    template <class Container>
    void TransferSTLStyleArray(Container& data, uint32_t)
    {
        ReadElements(data);
    }

    template <class PPtrType>
    void TransferPPtr(PPtrType& data)
    {
        int32_t instanceID = data.GetInstanceID();
        if constexpr (JSONReferenceFormOf<PPtrType>::kInstanceIDForm)
        {
            // A style reference whose object lacks the key is none.
            if (!CurrentIsObject())
                return;
            instanceID = 0;
            Transfer(instanceID, "instanceID");
            data.SetInstanceID(instanceID);
        }
        else if (ReadReference(instanceID))
            data.SetInstanceID(instanceID);
    }

    // The instance ID of the reference in the current node (a missing m_FileID gives 0); false when
    // the node is not an object.
    bool ReadReference(int32_t& instanceID);
    // A reference field by the field rule; false when the key was not found or held no object.
    bool TransferReferenceField(int32_t& instanceID, const char* name, const char* typeName,
                                uint32_t metaFlags);

    // Conversions of the current node into a value.
    void ReadBasic(bool& value);
    void ReadBasic(char& value);
    void ReadBasic(int8_t& value);
    void ReadBasic(uint8_t& value);
    void ReadBasic(int16_t& value);
    void ReadBasic(uint16_t& value);
    void ReadBasic(int32_t& value);
    void ReadBasic(uint32_t& value);
    void ReadBasic(int64_t& value);
    void ReadBasic(uint64_t& value);
    void ReadBasic(long long& value);
    void ReadBasic(unsigned long long& value);
    void ReadBasic(float& value);
    void ReadBasic(double& value);
    void ReadText(core::string& value);

    // Resizes a container by the array rule: the element count to read, or -1 when the container is
    // to be left as it is (after null: 0).
    long ArrayElementCount() const;
    bool CurrentIsObject() const;
    // Element i of an array node (the caller checked the count).
    static const JSONValue* ElementOf(const JSONValue* array, size_t i);

private:
    template <class Container>
    void ReadElements(Container& data)
    {
        if constexpr (std::is_same_v<Container, core::string>)
            ReadText(data);
        else
        {
            using Element = typename Container::value_type;
            const long count = ArrayElementCount();
            if (count < 0)
                return;
            const size_t oldSize = data.size();
            data.resize(static_cast<size_t>(count));
            if (data.size() != static_cast<size_t>(count))
                return;
            // New elements are zero before their members are read (value-initialised when not plain).
            if constexpr (std::is_trivially_copyable_v<Element>)
                for (size_t i = oldSize; i < data.size(); ++i)
                    std::memset(static_cast<void*>(&data[i]), 0, sizeof(Element));
            if (count == 0)
                return;
            const JSONValue* arrayNode = m_Current;
            const char* arrayTypeName = m_CurrentTypeName;
            for (size_t i = 0; i < static_cast<size_t>(count); ++i)
            {
                m_Current = ElementOf(arrayNode, i);
                m_CurrentTypeName = SerializeTraits<Element>::GetTypeString();
                TransferJSONValue(data[i], *this);
            }
            m_Current = arrayNode;
            m_CurrentTypeName = arrayTypeName;
        }
    }

    const JSONValue* FindMember(const JSONValue& object, const char* name) const;
    void InitStacks();

    JSONDocument* m_Document = nullptr;
    JSONParseResult m_ParseResult;
    const JSONValue* m_Current = nullptr;
    const char* m_CurrentTypeName = nullptr;
    bool m_DidReadLastProperty = false;
    dynamic_array<JSONReadFieldEntry> m_FieldStack;
    dynamic_array<uint32_t> m_ElementCounter;
    // The saved node and type name of each open field.
    struct Saved
    {
        const JSONValue* node;
        const char* typeName;
    };
    dynamic_array<Saved> m_Saved;
    // The array a typeless blob's count was read from, until its data is read.
    const JSONValue* m_TypelessBlob = nullptr;
};

// The managed entry's reader: parsed in place over text with options | kTransferCopyState. Null with
// error set to "JSON parse error: <message>" or "JSON must represent an object type." on failure.
JSONRead* JSONReadFromText(char* text, size_t length, uint32_t options, core::string& error);
void DestroyJSONRead(JSONRead* reader);

// The conversions' building blocks (also what the tests compare against).
uint32_t JSONU32Rule(double value);
int64_t JSONDoubleToInt64(double value);
uint64_t JSONDoubleToUInt64(double value);
// The int parse, wrapping modulo 2^64 (callers keep the low bits they need).
uint64_t JSONIntParse(const char* text, size_t length);
// The decimal parse.
float JSONDecimalParse(const char* text, size_t length);
