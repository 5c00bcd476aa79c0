#pragma once
// JSONWrite: the transfer kind that writes engine values as a JSON document, one member per field,
// nested as the fields nest, and then as text (JSONWriteOutputToString), compact or pretty.
//
// Field rule (Transfer, TransferArray): a field whose own meta flags hold kJSONMetaOptional is left
// out when the options hold kJSONWriteSkipOptional; otherwise its meta flags OR-ed with those of the
// enclosing fields are pushed, a new value is made the current node, filled by the field's kind, and
// appended to the parent under the field's name (AppendToNode), and the stack and the current node
// are restored. Two fields of one name give two members.
//
// Values: integers as exact integers; an 8-bit unsigned value under kJSONMetaBoolean as false/true;
// a 64-bit integer under kJSONMetaHex64 as the 16 lowercase hexadecimal digits of its bytes, least
// significant byte first; floats widened to double; zero of either sign as 0.0; NaN, Infinity and
// -Infinity as those bare words; strings up to their first NUL. A container is an array of its
// elements, each written under "data" with meta flags 0. SetVersion(v) adds "serializedVersion" as
// the "%d" text of v. A reference (PPtr) is m_FileID (SInt32) and m_PathID (SInt64), both with meta
// flags 0x800001: with kTransferFileReferences the file-local pair of its instance ID, else the
// instance ID and 0. Align() writes nothing; a typeless blob is an array of its byte values.
//
// Text: the tree's Writer (no white space) or PrettyWriter (4 spaces per level, ": " after keys,
// ",\n" between items, "\n" line ends, {} and [] when empty); strings escaped by the standard rules
// (" and \ with a backslash; 0x08 0x09 0x0A 0x0C 0x0D as \b \t \n \f \r; other bytes below 0x20 as
// \u00XX with uppercase digits; everything else, "/" and non-ASCII bytes included, as it is); the
// shortest digits that read back as the same double, in plain notation while the decimal exponent
// lies in -6..20 (1.0, 100.0) and as 1e21, 1.5e-7 otherwise.
//
// A rectangle (Rectf) is written with "serializedVersion" "2" before its members; its binary form and
// type tree carry no version, so only the JSON kinds add the member (JSONValueFormOf below).
//
// Every engine class reaches this kind through its object route (IMPLEMENT_OBJECT_TRANSFER). The
// header names the document's node types only by their forward declarations, so the many sources
// that instantiate transfer routines do not compile the tree library; the tree is reached through
// the out-of-line members. Callers that build nodes themselves include JSONParser.h.
//
// Threads: one writer per user, used on one thread.

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/JSONNodeTypes.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/TransferBase.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

struct Rectf;

// Option bits the JSON kinds read (the managed entries pass kTransferCopyState besides).
inline constexpr uint32_t kJSONFileReferences = 0x1;
inline constexpr uint32_t kJSONWriteSkipOptional = 0x2;
inline constexpr uint32_t kJSONDontInvokeCallbacks = 0x80;
inline constexpr uint32_t kJSONInstanceIDLookupFlag = 0x800000;
// Meta-flag bits that change the JSON forms.
inline constexpr uint32_t kJSONMetaBoolean = 0x100;
inline constexpr uint32_t kJSONMetaOptional = 0x80000;
inline constexpr uint32_t kJSONMetaHex64 = 0x1000000;
// The meta flags of a reference's two members.
inline constexpr uint32_t kJSONMetaReferenceMember = 0x800001;

inline constexpr size_t kJSONMetaFlagStackReserve = 64;

// References of PPtr<T> whose form is {"instanceID": SInt32} (the style's texture and font) instead
// of m_FileID/m_PathID: specialised with kInstanceIDForm true before the transfer is instantiated.
template <class T>
struct JSONReferenceForm
{
    static constexpr bool kInstanceIDForm = false;
};
// The form of a reference type: PPtr<T> by T's, every other reference (a reference by class name)
// as m_FileID/m_PathID.
template <class PPtrType>
struct JSONReferenceFormOf
{
    static constexpr bool kInstanceIDForm = false;
};
template <class T>
struct JSONReferenceFormOf<PPtr<T>>
{
    static constexpr bool kInstanceIDForm = JSONReferenceForm<T>::kInstanceIDForm;
};

// The rectangle's versioned JSON form over the value itself (a template, so that this header needs
// only the rectangle's declaration).
template <class Rect>
struct JSONRectVersionedForm
{
    Rect& value;
    static const char* GetTypeString() { return "Rectf"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(value.x, "x");
        transfer.Transfer(value.y, "y");
        transfer.Transfer(value.width, "width");
        transfer.Transfer(value.height, "height");
    }
};

// Values whose JSON form differs from what their own transfer routine gives the binary kinds.
template <class T>
struct JSONValueFormOf
{
    static constexpr bool kHasForm = false;
};
template <>
struct JSONValueFormOf<Rectf>
{
    static constexpr bool kHasForm = true;
    using Form = JSONRectVersionedForm<Rectf>;
};

// Visits a value by its JSON form (the kinds' Transfer and container elements).
template <class T, class TransferFunction>
void TransferJSONValue(T& data, TransferFunction& transfer)
{
    if constexpr (JSONValueFormOf<T>::kHasForm)
    {
        typename JSONValueFormOf<T>::Form form{data};
        form.Transfer(transfer);
    }
    else
        SerializeTraits<T>::Transfer(data, transfer);
}

class JSONWrite : public TransferBase
{
public:
    explicit JSONWrite(uint32_t options = 0);
    ~JSONWrite();
    JSONWrite(const JSONWrite&) = delete;
    JSONWrite& operator=(const JSONWrite&) = delete;

    static constexpr bool IsWriting() { return true; }

    template <class T>
    void Transfer(T& data, const char* name, uint32_t metaFlags = 0)
    {
        JSONValue* parent = OpenField(metaFlags);
        if (parent == nullptr)
            return;
        TransferJSONValue(data, *this);
        CloseField(parent, name);
    }
    template <class T>
    void TransferWithTypeString(T& data, const char* name, const char*, uint32_t metaFlags = 0)
    {
        Transfer(data, name, metaFlags);
    }
    template <class Container>
    void TransferArray(Container& data, const char* name, uint32_t metaFlags = 0)
    {
        JSONValue* parent = OpenField(metaFlags);
        if (parent == nullptr)
            return;
        WriteElements(data);
        CloseField(parent, name);
    }

    void SetVersion(int version);
    void Align() {}

    // The blob: TransferTypeless keeps the name and flags, TransferTypelessData writes the member.
    void TransferTypeless(uint32_t* byteSize, const char* name, uint32_t metaFlags = 0);
    void TransferTypelessData(uint32_t byteSize, const void* data, uint32_t metaFlags = 0);

    // Adds a finished value (moved) to the parent: appended to an array (the name ignored), added as
    // the last member of an object, or dropped with "Unexpected node type." for any other parent.
    void AppendToNode(JSONValue& parent, const char* name, JSONValue& value);

    // The whole document as text, replacing out's content.
    void OutputToString(core::string& out, bool pretty) const;
    // The whole document as text, handed to `use` (text, length, context) without a copy: the bytes
    // live in the calling thread's text buffer, which is reused by the thread's next output. False
    // (and `use` not called) when the document could not be written.
    bool OutputText(bool pretty, void (*use)(const char* text, size_t length, void* context),
                    void* context) const;

    // Keys are copied into the document; a writer whose every field name outlives it (the managed
    // entry's: the runtime's field names and literals) may keep them by reference instead.
    void SetNamesOutliveDocument(bool outlive) { m_BorrowNames = outlive; }

    JSONValue* GetCurrentNode() { return m_Current; }
    void SetCurrentNode(JSONValue* node) { m_Current = node; }
    JSONAllocator& GetAllocator();
    uint32_t GetEffectiveMetaFlags() const { return m_MetaFlags.back(); }
    size_t GetMetaFlagDepth() const { return m_MetaFlags.size(); }
    const JSONValue& GetRoot() const;

    // The field rule's two halves for callers that fill the new value themselves (the managed
    // commands): BeginField pushes (false: the field is skipped, nothing pushed), EndField appends
    // and pops.
    bool BeginField(uint32_t metaFlags);
    void EndField(JSONValue* parent, const char* name, JSONValue& value);
    // The field rule over a pooled node: OpenField answers the parent (null: the field is skipped,
    // nothing pushed) and makes a fresh empty object the current node; CloseField appends it to the
    // parent under name, pops and restores the parent.
    JSONValue* OpenField(uint32_t metaFlags);
    void CloseField(JSONValue* parent, const char* name);

    // --- Hooks for SerializeTraits ---

    template <class T>
    void TransferBasicData(T& data)
    {
        WriteBasic(data);
    }

    template <class Container>
    void TransferSTLStyleArray(Container& data, uint32_t)
    {
        WriteElements(data);
    }

    template <class PPtrType>
    void TransferPPtr(PPtrType& data)
    {
        if constexpr (JSONReferenceFormOf<PPtrType>::kInstanceIDForm)
        {
            int32_t instanceID = data.GetInstanceID();
            Transfer(instanceID, "instanceID");
        }
        else
            WriteReference(data.GetInstanceID());
    }

    // The members of a reference in the current (object) node.
    void WriteReference(int32_t instanceID);
    // A reference field by the field rule: name -> {"m_FileID", "m_PathID"}.
    void TransferReferenceField(int32_t instanceID, const char* name, uint32_t metaFlags);

    // Values into the current node.
    void WriteBasic(bool value);
    void WriteBasic(char value) { WriteSigned(static_cast<signed char>(value)); }
    void WriteBasic(int8_t value) { WriteSigned(value); }
    void WriteBasic(uint8_t value);
    void WriteBasic(int16_t value) { WriteSigned(value); }
    void WriteBasic(uint16_t value) { WriteUnsigned(value); }
    void WriteBasic(int32_t value) { WriteSigned(value); }
    void WriteBasic(uint32_t value) { WriteUnsigned(value); }
    void WriteBasic(int64_t value);
    void WriteBasic(uint64_t value);
    void WriteBasic(long long value) { WriteBasic(static_cast<int64_t>(value)); }
    void WriteBasic(unsigned long long value) { WriteBasic(static_cast<uint64_t>(value)); }
    void WriteBasic(float value) { WriteBasic(static_cast<double>(value)); }
    void WriteBasic(double value);
    void WriteText(const char* text, size_t length);
    void WriteSigned(int32_t value);
    void WriteUnsigned(uint32_t value);
    // Makes the current node an empty array.
    void SetCurrentArray();

private:
    template <class Container>
    void WriteElements(Container& data)
    {
        if constexpr (std::is_same_v<Container, core::string>)
            WriteText(data.data(), data.size());
        else
        {
            SetCurrentArray();
            for (auto& element : data)
                Transfer(element, "data", 0);
        }
    }

    JSONDocument* m_Document = nullptr;
    dynamic_array<uint32_t> m_MetaFlags;
    // The nodes of the open fields, one per depth, reused from field to field.
    dynamic_array<JSONValue*> m_FieldNodes;
    size_t m_OpenFields = 0;
    JSONValue* m_Current = nullptr;
    const char* m_TypelessName = nullptr;
    uint32_t m_TypelessMetaFlags = 0;
    bool m_BorrowNames = false;
};

// The number text of a double (no NUL added): NaN, Infinity, -Infinity, 0.0, or the tree library's
// shortest round-trip digits (Grisu2), plain while the first digit's decimal exponent lies in -6..20,
// else in exponent form. Needs kJSONDoubleTextCapacity bytes.
inline constexpr size_t kJSONDoubleTextCapacity = 64;
size_t FormatJSONDouble(double value, char* out);

void JSONWriteOutputToString(const JSONWrite& writer, core::string& out, bool pretty);
// A thread's text buffer keeps its room between outputs up to this many bytes (one larger document
// gives its room back after it).
inline constexpr size_t kJSONKeptTextBufferBytes = size_t(16) << 20;
// The SInt32 and engine-string members of the transfer family, for builders of small documents.
void JSONWriteTransferInt(JSONWrite& writer, int32_t value, const char* name);
void JSONWriteTransferString(JSONWrite& writer, const core::string& value, const char* name);
