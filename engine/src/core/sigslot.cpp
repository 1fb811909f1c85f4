#include "core/sigslot.h"

namespace {

std::vector<CSlot*>& DeferredSlots()
{
    // Never destroyed: slots waiting here stay reachable until a collection,
    // even when the process ends without one.
    static std::vector<CSlot*>* s_deferred = new std::vector<CSlot*>;
    return *s_deferred;
}

} // namespace

void CSlot::Release()
{
    ASSERT_RETURN(m_refCount);
    if (--m_refCount == 0 && !m_deferred) {
        m_deferred = true;
        DeferredSlots().push_back(this);
    }
}

size_t Slot_GetNumDeferred()
{
    return DeferredSlots().size();
}

int Slot_CollectDeferred()
{
    std::vector<CSlot*> slots;
    slots.swap(DeferredSlots());
    int freed = 0;
    for (CSlot* slot : slots) {
        // A slot taken up again after reaching 0 stays with its new holders.
        if (slot->GetRefCount() != 0) {
            slot->m_deferred = false;
            continue;
        }
        delete slot;
        freed += 12;
    }
    return freed;
}
