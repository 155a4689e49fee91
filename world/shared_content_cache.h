#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <utility>

namespace korvale::detail {

// What generated content depends on: the world seed, the generator version and a
// grid square (cell, region, ...).
struct GridContentKey {
    uint32_t seed = 0;
    int generation = 0;
    int32_t x = 0;
    int32_t z = 0;
    bool operator==(const GridContentKey&) const = default;
};

// A process-wide cache of immutable generated content, most recently used first.
// Generation runs outside the lock, so a slow build never blocks other threads; when
// another thread finished the same key first its copy wins and is shared. Evicted
// entries are released after the lock, since a caller may still hold them.
template <typename T>
class SharedContentCache {
public:
    explicit SharedContentCache(std::size_t capacity) : capacity(capacity) {}
    SharedContentCache(const SharedContentCache&) = delete;
    SharedContentCache& operator=(const SharedContentCache&) = delete;

    template <typename Generate>
    std::shared_ptr<const T> get(const GridContentKey& key, Generate&& generate)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (auto hit = find(key)) {
                return hit;
            }
        }
        auto fresh = std::make_shared<const T>(std::forward<Generate>(generate)());
        std::shared_ptr<const T> evicted;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (auto raced = find(key)) {
                return raced;
            }
            entries.push_front({key, fresh});
            if (entries.size() > capacity) {
                evicted = std::move(entries.back().value);
                entries.pop_back();
            }
        }
        return fresh;
    }

private:
    struct Entry {
        GridContentKey key;
        std::shared_ptr<const T> value;
    };

    // Under the lock: the entry moved to the front, or null.
    std::shared_ptr<const T> find(const GridContentKey& key)
    {
        for (auto it = entries.begin(); it != entries.end(); ++it) {
            if (it->key == key) {
                entries.splice(entries.begin(), entries, it);
                return entries.front().value;
            }
        }
        return nullptr;
    }

    std::mutex mutex;
    std::list<Entry> entries;
    std::size_t capacity;
};

}  // namespace korvale::detail
