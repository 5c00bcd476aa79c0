#pragma once
// What every transfer kind shares. A serializable class describes its serialized form once:
//
//     template <class TransferFunction>
//     void Transfer(TransferFunction& transfer)
//     {
//         transfer.SetVersion(2);                      // optional: this class's layout version
//         transfer.Transfer(m_Count, "m_Count");       // basic field
//         transfer.Transfer(m_Enabled, "m_Enabled");   // bool: 1 byte ...
//         transfer.Align();                            // ... so pad to 4 after it
//         transfer.Transfer(m_Name, "m_Name");         // core::string (aligns by itself)
//         transfer.Transfer(m_Items, "m_Items");       // dynamic_array / std::vector
//         transfer.Transfer(m_Target, "m_Target", kMetaStrongReference); // PPtr<T>
//     }
//
// and that one routine is run by each of the five kinds: StreamedBinaryWrite, StreamedBinaryRead,
// ReferenceRemapTransfer, TypeTreeBuilder and TypeTreeReader (the type-checked read). The field
// names, their order and their type names are the stored format: never rename or reorder a field.
//
// Member API, the same names on every kind (TransferBase gives the defaults; a kind hides what it
// does differently; nothing is virtual, the class's routine is instantiated per kind):
//
//   Transfer(value, "m_Name", metaFlags = 0)
//       Visits one field. The field's type name and its contents come from SerializeTraits<T>
//       (SerializeTraits.h): basic types, core::string, dynamic_array, std::vector, std::pair,
//       PPtr<T> and any class with a Transfer template and a static
//       `const char* GetTypeString()`. metaFlags are TransferMetaFlags (TransferOptions.h); do not
//       pass kMetaAlignAfter or kMetaChildAligns, use Align().
//   TransferWithTypeString(value, "m_Name", "TypeName", metaFlags = 0)
//       The same with a type name of the caller's choosing. Pass common strings through their
//       CommonString::k* pointers (the common check is an address comparison).
//   Align()
//       The field just visited is followed by zero padding up to the next multiple of 4 of the
//       absolute stream position. Padding is not part of any byte size.
//   SetVersion(v), IsOldVersion(v), IsVersionSmallerOrEqual(v), IsCurrentVersion()
//       SetVersion records the class's version in its type-tree node. Only the type-checked read knows
//       a stored version; on the other kinds the queries say "current".
//   GetOptions(), HasOption(bits), NeedsInstanceIDRemapping(), ConvertEndianess()
//       The TransferInstructionFlags word of this transfer.
//   IsReading(), IsWriting(), IsRemapPPtrTransfer(), IsBuildingTypeTree(), IsTypeCheckedRead()
//       Which kind this is (static constexpr, usable in if constexpr). IsReading() is true for both
//       reads. Reading kinds may leave a field unchanged (a corrupt count, a field not stored), so
//       fields keep sound defaults before they are read.
//   TransferTypeless(&byteCount, "m_Name", metaFlags) then TransferTypelessData(byteCount, bytes)
//       A byte blob the class interprets itself: stored as an "int" count (type "TypelessData"),
//       the bytes, padding to 4 (a count of 0 stores no padding). On reading, resize the
//       destination to the count in between; a count larger than the bytes left is refused
//       (logged, count 0), so it is safe to allocate. A null destination skips the bytes.
//   SetUserData(pointer), GetUserData()
//       One pointer the caller hands to the routines it runs (for example the allocator that records
//       read from the data are taken from). Null unless set; the transfer never follows it.
//   PushMetaFlag(flags) / PopMetaFlag()
//       Reference remapping tracks the flags of every enclosing field; its Transfer() brackets each
//       field by itself, so routines call these only around hand-written visits. A no-op elsewhere.
//
// Hooks that SerializeTraits calls and each kind implements (transfer routines do not call them):
//   TransferBasicData(T&)                 a fixed-size value of 1, 2, 4 or 8 bytes
//   TransferSTLStyleArray(C&, metaFlags)  an "Array" node: "size" ("int" count) then each "data"
//   TransferPPtr(PPtr<T>&)                "m_FileID" ("int") and "m_PathID" ("SInt64")
//
// Objects: an engine class's routine starts with Super::Transfer(transfer) (Object's is empty). The
// root node of an object's tree ("Base", typed with the class name) is opened by
// BuildObjectTypeTree, not by the routine.
//
// Stored layout the streamed kinds produce: fields in transfer order with no padding except after
// Align(); basic values little-endian; an array is a signed 32-bit count followed by the elements; a
// string is an array of "char" followed by padding to 4.
//
// Threads: a transfer object is used by one thread for one transfer.

#include <cstdint>

#include "Runtime/Serialize/TransferOptions.h"

class TransferBase
{
public:
    explicit TransferBase(uint32_t options = kNoTransferInstructionFlags) : m_Flags(options) {}

    uint32_t GetOptions() const { return m_Flags; }
    void SetOptions(uint32_t options) { m_Flags = options; }
    bool HasOption(uint32_t bits) const { return (m_Flags & bits) != 0; }
    bool NeedsInstanceIDRemapping() const { return HasOption(kTransferFileReferences); }
    bool ConvertEndianess() const { return HasOption(kTransferSwapBytes); }

    static constexpr bool IsReading() { return false; }
    static constexpr bool IsWriting() { return false; }
    static constexpr bool IsRemapPPtrTransfer() { return false; }
    static constexpr bool IsBuildingTypeTree() { return false; }
    static constexpr bool IsTypeCheckedRead() { return false; }

    void SetVersion(int16_t) {}
    bool IsOldVersion(int16_t) const { return false; }
    bool IsVersionSmallerOrEqual(int16_t) const { return false; }
    bool IsCurrentVersion() const { return true; }

    void Align() {}
    void PushMetaFlag(uint32_t) {}
    void PopMetaFlag() {}

    void SetUserData(void* userData) { m_UserData = userData; }
    void* GetUserData() const { return m_UserData; }

protected:
    uint32_t m_Flags;
    void* m_UserData = nullptr;
};
