#pragma once
// PPtr<T>: a typed reference to an engine object. In memory it is the instance ID (0 = null); the
// transfer kinds store it as ("m_FileID", "m_PathID") through InstanceIDToLocalIdentifier and
// LocalIdentifierToInstanceID. Dereferencing resolves the ID (loading a persistent object on
// demand) and checks the class: an object that is not a T reads as null, never as a wrong T.
//
// A PPtr owns nothing; the object may be deleted at any time, after which the reference reads as
// null. Threads: as ObjectFromInstanceID (see BaseObject.h).

#include <cstddef>
#include <cstdint>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Serialize/TransferOptions.h"

// "PPtr<" + class name + ">", built at compile time from the class's kClassName.
template <size_t N>
struct PPtrTypeString
{
    char text[N + 6] = {};
    constexpr explicit PPtrTypeString(const char (&name)[N])
    {
        const char prefix[] = "PPtr<";
        size_t at = 0;
        for (size_t i = 0; i + 1 < sizeof(prefix); ++i)
            text[at++] = prefix[i];
        for (size_t i = 0; i + 1 < N; ++i)
            text[at++] = name[i];
        text[at++] = '>';
        text[at] = '\0';
    }
};

// The object behind the ID when it is of the type (or derived), else null.
// The produce mode a reference read resolves with: produce unread for reads of serialized files in
// the persistent manager's mode, else load.
inline ReadProduceMode PPtrReadProduceMode(uint32_t transferOptions)
{
    return (transferOptions & kTransferFileReferences) != 0 &&
                   (transferOptions & kTransferProduceUnreadTargets) != 0
               ? ReadProduceMode::kProduceUnread
               : ReadProduceMode::kLoad;
}

inline Object* CheckObjectClass(Object* object, const RuntimeTypeRecord* type)
{
    return object != nullptr && object->IsDerivedFrom(type) ? object : nullptr;
}

template <class T>
class PPtr
{
public:
    PPtr() = default;
    PPtr(const T* object) : m_InstanceID(object != nullptr ? object->GetInstanceID() : kInstanceIDNone) {}
    static PPtr FromInstanceID(int32_t instanceID)
    {
        PPtr p;
        p.m_InstanceID = instanceID;
        return p;
    }

    int32_t GetInstanceID() const { return m_InstanceID; }
    void SetInstanceID(int32_t instanceID) { m_InstanceID = instanceID; }
    bool IsNull() const { return m_InstanceID == kInstanceIDNone; }

    // Resolves the ID (ObjectFromInstanceID) with the class check.
    T* Get() const
    {
        if (m_InstanceID == kInstanceIDNone)
            return nullptr;
        return static_cast<T*>(
            CheckObjectClass(ObjectFromInstanceID(m_InstanceID), T::GetClassRuntimeType()));
    }
    // The target as a read with these transfer options resolves it: when an object of a file being
    // read names another object of it that is not read yet, that object is produced unread instead
    // of loaded (loading it from inside a read would recurse). Transfer routines that keep pointers
    // use this after the reference is read.
    T* GetForRead(uint32_t transferOptions) const
    {
        if (m_InstanceID == kInstanceIDNone)
            return nullptr;
        const ReadProduceMode produceMode = PPtrReadProduceMode(transferOptions);
        return static_cast<T*>(
            CheckObjectClass(InstanceIDToObjectForRead(m_InstanceID, produceMode), T::GetClassRuntimeType()));
    }

    operator T*() const { return Get(); }
    T* operator->() const { return Get(); }
    // Whether the object is in memory or can be loaded, without loading it.
    bool IsValid() const { return m_InstanceID != kInstanceIDNone && IsObjectAvailable(m_InstanceID); }

    // The read side of every PPtr transfer: resolve the stored ID with the produce mode and keep
    // it only when it names an object of this class; otherwise the reference becomes null.
    void AssignCheckedForRead(int32_t instanceID, ReadProduceMode produceMode)
    {
        // A null reference needs no look-up of the target or its class.
        if (instanceID == kInstanceIDNone)
        {
            m_InstanceID = kInstanceIDNone;
            return;
        }
        Object* object = InstanceIDToObjectForRead(instanceID, produceMode);
        m_InstanceID =
            CheckObjectClass(object, T::GetClassRuntimeType()) != nullptr ? instanceID : kInstanceIDNone;
    }

    // The type-tree node type name, e.g. "PPtr<GameObject>".
    // Built where it is first asked for, so a PPtr of a class only declared can be a member.
    static const char* GetTypeString()
    {
        static constexpr PPtrTypeString<sizeof(T::kClassName)> kTypeString{T::kClassName};
        return kTypeString.text;
    }

    friend bool operator==(const PPtr& a, const PPtr& b) { return a.m_InstanceID == b.m_InstanceID; }
    friend bool operator<(const PPtr& a, const PPtr& b) { return a.m_InstanceID < b.m_InstanceID; }

private:
    int32_t m_InstanceID = kInstanceIDNone;
};
