// The layer's program-wide tables are made once and never destroyed: the
// program's own static objects (a sound player, say) may still call in while
// static destruction runs.
//
// A table of records behind opaque handles. Handle values count up across
// every table and are never reused, so a stale handle, or one of another
// kind, finds nothing instead of a stranger.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

namespace platform {

// One counter for every kind of handle.
inline std::uintptr_t NextHandleValue() {
    static std::uintptr_t next = 0x1000;
    return next++;
}

template <class Handle, class Record>
class HandleTable {
public:
    Handle Add(std::unique_ptr<Record> record) {
        const std::uintptr_t value = NextHandleValue();
        m_records.emplace(value, std::move(record));
        return reinterpret_cast<Handle>(value);
    }
    Record* Find(Handle handle) const {
        auto it = m_records.find(reinterpret_cast<std::uintptr_t>(handle));
        return it == m_records.end() ? nullptr : it->second.get();
    }
    std::unique_ptr<Record> Remove(Handle handle) {
        auto it = m_records.find(reinterpret_cast<std::uintptr_t>(handle));
        if (it == m_records.end()) return nullptr;
        auto record = std::move(it->second);
        m_records.erase(it);
        return record;
    }
    template <class Visit>
    void ForEach(Visit visit) const {
        for (auto& [value, record] : m_records) visit(reinterpret_cast<Handle>(value), *record);
    }

private:
    std::map<std::uintptr_t, std::unique_ptr<Record>> m_records;
};

}  // namespace platform
