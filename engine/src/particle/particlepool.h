// TParticlePool: the fixed pool of particles (or beam joints) of one live
// system, allocated once at creation. Every entry is either on the active
// list (newest first, linked both ways) or on the free list (linked forwards),
// so births and deaths never allocate. T has the members T* prev and T* next,
// which belong to the pool; the rest of T is the system's.
//
// New entries are value-initialised and free in pool order. Main thread only.
#pragma once

#include <cstddef>
#include <vector>

template <class T>
class TParticlePool {
public:
    TParticlePool() = default;
    // The lists point into the entries: a copy would point into the original.
    TParticlePool(const TParticlePool&) = delete;
    TParticlePool& operator=(const TParticlePool&) = delete;

    // count entries (none for 0 or less), all free; replaces any earlier ones.
    void Allocate(int count)
    {
        Free();
        m_items.assign(count > 0 ? static_cast<size_t>(count) : 0, T());
        for (size_t i = 0; i < m_items.size(); ++i)
            m_items[i].next = i + 1 < m_items.size() ? &m_items[i + 1] : nullptr;
        m_free = m_items.empty() ? nullptr : &m_items[0];
    }
    // Moves a free entry to the front of the active list and returns it, its
    // own fields as they were; null when every entry is active.
    T* Take()
    {
        T* item = m_free;
        if (!item)
            return nullptr;
        m_free = item->next;
        item->prev = nullptr;
        item->next = m_active;
        if (m_active)
            m_active->prev = item;
        m_active = item;
        ++m_numActive;
        return item;
    }
    // Moves an active entry to the free list.
    void Give(T* item)
    {
        if (item->prev)
            item->prev->next = item->next;
        else
            m_active = item->next;
        if (item->next)
            item->next->prev = item->prev;
        item->prev = nullptr;
        item->next = m_free;
        m_free = item;
        --m_numActive;
    }
    // Gives the memory back; safe to call twice.
    void Free()
    {
        // Swapping with an empty vector gives the memory back; clear() would keep it.
        std::vector<T>().swap(m_items);
        m_active = nullptr;
        m_free = nullptr;
        m_numActive = 0;
    }

    // Newest first; null when none is active.
    T* GetActive() const { return m_active; }
    bool HasFree() const { return m_free != nullptr; }
    int GetNumActive() const { return m_numActive; }
    int GetSize() const { return static_cast<int>(m_items.size()); }

private:
    std::vector<T> m_items;
    T* m_active = nullptr; // newest first
    T* m_free = nullptr;
    int m_numActive = 0;
};
