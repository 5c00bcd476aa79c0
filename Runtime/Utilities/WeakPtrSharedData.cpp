#include "Runtime/Utilities/WeakPtrSharedData.h"

void WeakPtrSharedData::AddRef()
{
    m_RefCount.fetch_add(1, std::memory_order_relaxed);
}

void WeakPtrSharedData::Release()
{
    OnReferenceReleased();
    // acq_rel: the thread that destroys the block sees every write made before the other releases.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        DeleteWithLabel(this, m_MemLabel);
}
