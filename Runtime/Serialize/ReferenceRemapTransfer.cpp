/*
 * Keeps a stack of accumulated meta flags while fields nest, and passes a visited reference's ID
 * together with the current flags to the functor. The constructor seeds the stack with 0, the
 * entry that stays when every push has been popped.
 */
#include "Runtime/Serialize/ReferenceRemapTransfer.h"

#include "Runtime/Logging/LogAssert.h"

namespace
{
constexpr size_t kInitialMetaFlagCapacity = 4;
}

ReferenceRemapTransfer::ReferenceRemapTransfer(uint32_t options, bool readReferences,
                                               GenerateIDFunctor* functor)
    : TransferBase(options), m_Functor(functor), m_MetaFlags(kMemTempAlloc), m_CurrentMetaFlags(0),
      m_ReadReferences(readReferences)
{
    m_MetaFlags.reserve(kInitialMetaFlagCapacity);
    m_MetaFlags.push_back(0);
}

void ReferenceRemapTransfer::PushMetaFlag(uint32_t flags)
{
    // Pushing 4 inside a field that has 1 gives 5; the matching pop brings back 1.
    const uint32_t combined = flags | m_CurrentMetaFlags;
    if (m_MetaFlags.push_back(combined))
        m_CurrentMetaFlags = combined;
}

void ReferenceRemapTransfer::PopMetaFlag()
{
    if (m_MetaFlags.size() <= 1)
    {
        AssertMsg(false, "ReferenceRemapTransfer: meta flag pop without a matching push");
        return;
    }
    m_MetaFlags.pop_back();
    m_CurrentMetaFlags = m_MetaFlags.back();
}

bool ReferenceRemapTransfer::RemapInstanceID(int32_t& instanceID, ReadProduceMode& produceMode)
{
    produceMode = ReadProduceMode::kLoad;
    if (m_Functor == nullptr)
        return false;
    const int32_t result = m_Functor->GenerateInstanceID(instanceID, m_CurrentMetaFlags);
    if (!m_ReadReferences)
        return false;
    // Written only when references are being read, so a collecting pass leaves the caller's ID as
    // it was.
    instanceID = result;
    return true;
}
