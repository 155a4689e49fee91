#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <list>
#include <map>
#include <tuple>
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
// entries are released after the lock, since a caller may still hold them. An index
// by key keeps lookups cheap in the large caches that hold content ahead of movers.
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
            index.emplace(order(key), entries.begin());
            if (entries.size() > capacity) {
                index.erase(order(entries.back().key));
                evicted = std::move(entries.back().value);
                entries.pop_back();
            }
        }
        return fresh;
    }

    // Keeps at most capacity entries from now on, dropping the least recently used.
    void resize(std::size_t newCapacity)
    {
        std::list<Entry> evicted;
        {
            std::lock_guard<std::mutex> lock(mutex);
            capacity = newCapacity;
            while (entries.size() > capacity) {
                index.erase(order(entries.back().key));
                evicted.splice(evicted.begin(), entries, std::prev(entries.end()));
            }
        }
    }

private:
    struct Entry {
        GridContentKey key;
        std::shared_ptr<const T> value;
    };

    using Order = std::tuple<uint32_t, int, int32_t, int32_t>;
    static Order order(const GridContentKey& key) { return {key.seed, key.generation, key.x, key.z}; }

    // Under the lock: the entry moved to the front, or null.
    std::shared_ptr<const T> find(const GridContentKey& key)
    {
        const auto found = index.find(order(key));
        if (found == index.end()) {
            return nullptr;
        }
        entries.splice(entries.begin(), entries, found->second);
        return entries.front().value;
    }

    std::mutex mutex;
    std::list<Entry> entries;  // most recently used first
    std::map<Order, typename std::list<Entry>::iterator> index;  // list iterators stay valid on splice
    std::size_t capacity;
};

}  // namespace korvale::detail
