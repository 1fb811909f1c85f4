// Reference counting shared by resources with several holders (live particle
// systems, shaders, textures, programs, models).
//
// The counter only records users: Release never deletes. The owner deletes the
// object when it sees the count reach 0.
#pragma once

#include "core/assert.h"

class CRefCounter {
public:
    virtual ~CRefCounter() = default;

    // Drops one reference; releasing at 0 is an assertion failure and does nothing.
    virtual void Release()
    {
        ASSERT_RETURN(m_refCount>0); // the condition text is the reported message
        --m_refCount;
    }
    void AddRef() { ++m_refCount; }
    int GetRefCount() const { return m_refCount; }

protected:
    int m_refCount = 0; // holders, >= 0
};
