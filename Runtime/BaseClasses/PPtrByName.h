#pragma once
// PPtrByName: a reference to an object of a class known only by name, for records whose target class
// lives in a module above theirs (textures and sprites for the player settings, script behaviours for
// the animator controller). It stores and remaps like a PPtr, and a read keeps the reference only when
// the target is of the named class (or derived). While no class of that name is registered the read
// keeps the stored reference unresolved, so data passing through is not lost, and GetIfLoaded answers
// null: nothing can reach the target as an object of the wrong class.
//
// Threads: as the object holding the reference.

#include <cstddef>
#include <cstdint>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/SerializeTraits.h"

// A class name usable as a template argument.
template <size_t N>
struct ClassNameLiteral
{
    char text[N] = {};
    constexpr ClassNameLiteral(const char (&name)[N])
    {
        for (size_t i = 0; i < N; ++i)
            text[i] = name[i];
    }
};

template <ClassNameLiteral kClass>
class PPtrByName
{
public:
    PPtrByName() = default;
    static PPtrByName FromInstanceID(int32_t instanceID)
    {
        PPtrByName p;
        p.m_InstanceID = instanceID;
        return p;
    }

    int32_t GetInstanceID() const { return m_InstanceID; }
    void SetInstanceID(int32_t instanceID) { m_InstanceID = instanceID; }
    bool IsNull() const { return m_InstanceID == kInstanceIDNone; }

    // The registered class of that name; null while there is none.
    static const RuntimeTypeRecord* GetClassType()
    {
        return FindRuntimeTypeByName(kClass.text, kFindTypeNameExact);
    }

    // The target when it is in memory and of the class; never loads.
    Object* GetIfLoaded() const
    {
        const RuntimeTypeRecord* type = GetClassType();
        if (m_InstanceID == kInstanceIDNone || type == nullptr)
            return nullptr;
        return CheckObjectClass(InstanceIDMapFind(m_InstanceID), type);
    }

    // The read side of every transfer, as PPtr's (see above for a class that is not registered).
    void AssignCheckedForRead(int32_t instanceID, ReadProduceMode produceMode)
    {
        if (instanceID == kInstanceIDNone)
        {
            m_InstanceID = instanceID;
            return;
        }
        const RuntimeTypeRecord* type = GetClassType();
        if (type == nullptr)
        {
            m_InstanceID = instanceID;
            return;
        }
        Object* object = InstanceIDToObjectForRead(instanceID, produceMode);
        m_InstanceID = CheckObjectClass(object, type) != nullptr ? instanceID : kInstanceIDNone;
    }

    static const char* GetTypeString() { return kTypeString.text; }

    friend bool operator==(const PPtrByName& a, const PPtrByName& b)
    {
        return a.m_InstanceID == b.m_InstanceID;
    }

private:
    static constexpr PPtrTypeString<sizeof(kClass.text)> kTypeString{kClass.text};

    int32_t m_InstanceID = kInstanceIDNone;
};

template <ClassNameLiteral kClass>
struct SerializeTraits<PPtrByName<kClass>>
{
    static constexpr bool kIsBasicType = false;
    static constexpr bool kAllowBulkCopy = false;
    static constexpr bool kMightContainPPtr = true;

    static const char* GetTypeString() { return PPtrByName<kClass>::GetTypeString(); }

    template <class TransferFunction>
    static void Transfer(PPtrByName<kClass>& data, TransferFunction& transfer)
    {
        transfer.TransferPPtr(data);
    }
};
