#pragma once
// ReferenceRemapTransfer: the transfer kind that visits every object reference (PPtr) of an
// object and hands its instance ID, with the meta flags of every enclosing field OR-ed together,
// to a GenerateIDFunctor. With read-references set, the ID the functor returns replaces the
// reference (resolved and class-checked like a read); otherwise the result is dropped and the
// functor only collects. No data is read or written; fields that cannot hold a reference are
// skipped without being visited.
//
// The meta-flag stack lives for one remapping pass (temporary memory). One thread at a time.

#include <cstddef>
#include <cstdint>

#include "Runtime/BaseClasses/PersistentObjectServices.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/TransferBase.h"
#include "Runtime/Utilities/DynamicArray.h"

class GenerateIDFunctor
{
public:
    virtual int32_t GenerateInstanceID(int32_t oldInstanceID, uint32_t metaFlags) = 0;
    virtual ~GenerateIDFunctor() {}
};

class ReferenceRemapTransfer : public TransferBase
{
public:
    ReferenceRemapTransfer(uint32_t options, bool readReferences, GenerateIDFunctor* functor = nullptr);
    ReferenceRemapTransfer(const ReferenceRemapTransfer&) = delete;
    ReferenceRemapTransfer& operator=(const ReferenceRemapTransfer&) = delete;

    static constexpr bool IsRemapPPtrTransfer() { return true; }
    bool IsReadingReferences() const { return m_ReadReferences; }

    void SetGenerateIDFunctor(GenerateIDFunctor* functor) { m_Functor = functor; }
    GenerateIDFunctor* GetGenerateIDFunctor() const { return m_Functor; }

    template <class T>
    void Transfer(T& data, const char* name, uint32_t metaFlags = kNoTransferMetaFlags)
    {
        (void)name;
        if constexpr (SerializeTraits<T>::kMightContainPPtr)
        {
            PushMetaFlag(metaFlags);
            SerializeTraits<T>::Transfer(data, *this);
            PopMetaFlag();
        }
        else
            (void)data, (void)metaFlags;
    }

    template <class T>
    void TransferWithTypeString(T& data, const char* name, const char* typeName,
                                uint32_t metaFlags = kNoTransferMetaFlags)
    {
        (void)typeName;
        Transfer(data, name, metaFlags);
    }

    void TransferTypeless(uint32_t*, const char*, uint32_t = kNoTransferMetaFlags) {}
    void TransferTypelessData(uint32_t, void*, uint32_t = kNoTransferMetaFlags) {}

    // Pushes flags OR-ed with the current ones; Pop restores the enclosing flags. Pushes and pops
    // pair up; a pop of the first entry is refused.
    void PushMetaFlag(uint32_t flags);
    void PopMetaFlag();
    uint32_t GetMetaFlags() const { return m_CurrentMetaFlags; }
    size_t GetMetaFlagDepth() const { return m_MetaFlags.size(); }

    // --- Hooks for SerializeTraits ---

    template <class T>
    void TransferBasicData(T&)
    {
    }

    template <class Container>
    void TransferSTLStyleArray(Container& data, uint32_t metaFlags)
    {
        (void)metaFlags;
        using Element = typename Container::value_type;
        if constexpr (SerializeTraits<Element>::kMightContainPPtr)
        {
            for (auto& element : data)
                Transfer(element, CommonString::kData);
        }
        else
            (void)data;
    }

    template <class PPtrType>
    void TransferPPtr(PPtrType& data)
    {
        ReadProduceMode produceMode = ReadProduceMode::kLoad;
        int32_t instanceID = data.GetInstanceID();
        if (RemapInstanceID(instanceID, produceMode))
            data.AssignCheckedForRead(instanceID, produceMode);
    }

private:
    // Hands the ID to the functor; true when the result is to replace the reference.
    bool RemapInstanceID(int32_t& instanceID, ReadProduceMode& produceMode);

    GenerateIDFunctor* m_Functor;
    dynamic_array<uint32_t> m_MetaFlags;
    uint32_t m_CurrentMetaFlags;
    bool m_ReadReferences;
};
