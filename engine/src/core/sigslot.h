// Signals and slots.
//
// A slot is a callable object: a free function or an object with a member
// function. A signal is an ordered list of connections to slots; one slot may be
// connected more than once and is then invoked once per connection.
//
// Lifetime: slots are created by their users with a count of 0. Connections and
// holders (the registry) take references; when the count drops back to 0 the
// slot goes onto the deferred list, and the "Slot Callbacks" collector deletes it
// at the next collection. A slot whose target is gone marks itself dead on its
// next invocation and is disconnected at the end of that broadcast.
#pragma once

#include <algorithm>
#include <vector>

#include "core/assert.h"

class CSlot {
public:
    virtual ~CSlot() = default;

    virtual void Disconnect() { m_alive = false; }
    bool IsAlive() const { return m_alive; }

    void AddRef() { ++m_refCount; }
    // Drops a reference; at 0 the slot waits on the deferred list for deletion.
    void Release();
    int GetRefCount() const { return m_refCount; }

protected:
    bool m_alive = true;
    int m_refCount = 0;      // connections and holders
    bool m_deferred = false; // on the deferred list

    friend int Slot_CollectDeferred();
};

template <typename... Args>
class CSlotT : public CSlot {
public:
    // Calls the target, or marks the slot dead when it has none.
    virtual void Invoke(Args... args) = 0;
    void operator()(Args... args) { Invoke(args...); }
};

template <typename... Args>
class CFunctionSlot : public CSlotT<Args...> {
public:
    typedef void (*Function)(Args...);
    explicit CFunctionSlot(Function function) : m_function(function) {}

    void Invoke(Args... args) override
    {
        if (!m_function) {
            this->m_alive = false;
            return;
        }
        m_function(args...);
    }
    // Forgets the target: the next invocation marks the slot dead.
    void ClearTarget() { m_function = nullptr; }

private:
    Function m_function;
};

template <class T, typename... Args>
class CMemberSlot : public CSlotT<Args...> {
public:
    typedef void (T::*Method)(Args...);
    CMemberSlot(T* object, Method method) : m_object(object), m_method(method) {}

    void Invoke(Args... args) override
    {
        if (!m_object || !m_method) {
            this->m_alive = false;
            return;
        }
        (m_object->*m_method)(args...);
    }
    // The owner calls this when it dies before the slot does.
    void ClearTarget() { m_object = nullptr; }

private:
    T* m_object;
    Method m_method;
};

template <typename... Args>
CFunctionSlot<Args...>* NewSlot(void (*function)(Args...))
{
    return new CFunctionSlot<Args...>(function);
}

template <class T, typename... Args>
CMemberSlot<T, Args...>* NewSlot(T* object, void (T::*method)(Args...))
{
    return new CMemberSlot<T, Args...>(object, method);
}

// The slot kinds the engine uses.
typedef CSlotT<> CCommandSlot;                        // registry commands
typedef CSlotT<bool> CButtonSlot;                     // button commands: pressed
typedef CSlotT<const char*> CTextSlot;                // the console's print signal
typedef CSlotT<const char*, void*> CVariableSlot;     // variable changed: name, storage

template <typename... Args>
class CSignal {
public:
    typedef CSlotT<Args...> Slot;

    ~CSignal() { DisconnectAll(); }

    // Appends a connection; returns the slot.
    Slot* Connect(Slot* slot)
    {
        ASSERT_RETURN(slot != nullptr, nullptr);
        slot->AddRef();
        m_connections.push_back(slot);
        return slot;
    }

    // Invokes every alive slot in order; slots found dead are disconnected and
    // released once at the end, so slots dying mid-broadcast are skipped safely.
    void Broadcast(Args... args)
    {
        std::vector<Slot*> dead;
        // Index walk: a slot may connect further slots while it runs.
        for (size_t i = 0; i < m_connections.size(); ++i) {
            Slot* slot = m_connections[i];
            if (slot->IsAlive())
                slot->Invoke(args...);
            if (!slot->IsAlive() && std::find(dead.begin(), dead.end(), slot) == dead.end())
                dead.push_back(slot);
        }
        for (Slot* slot : dead) {
            RemoveConnections(slot);
            slot->Release();
        }
    }

    // Removes every connection to the slot; its count is not changed.
    void Disconnect(Slot* slot) { RemoveConnections(slot); }

    // Releases the slot of every connection once per connection.
    void DisconnectAll()
    {
        std::vector<Slot*> connections;
        connections.swap(m_connections);
        for (Slot* slot : connections)
            slot->Release();
    }

    size_t GetNumConnections() const { return m_connections.size(); }

private:
    void RemoveConnections(Slot* slot)
    {
        m_connections.erase(std::remove(m_connections.begin(), m_connections.end(), slot),
                            m_connections.end());
    }

    std::vector<Slot*> m_connections;
};

// The deferred slot list: slots released to 0, waiting for the collector.
size_t Slot_GetNumDeferred();
// The "Slot Callbacks" collector: deletes the deferred slots; 12 bytes per slot.
int Slot_CollectDeferred();
