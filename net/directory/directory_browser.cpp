#include "net/directory/directory_browser.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

#include "net/directory/directory_transport.h"
#include "net/directory/status_query.h"

// The handle, the detached refresh thread and its status workers share one state through
// shared pointers, so whichever lets go last frees it and destroying the browser never
// waits for the network. The refresh thread writes the state's list once, before any
// worker starts; workers then replace single entries by index under the mutex, so an
// entry keeps its place for the whole refresh. No lock is held across network activity.

namespace korvale::net {

namespace {

constexpr std::size_t maxStatusWorkers = 8;
constexpr std::size_t maxListedServers = 512;
constexpr std::size_t listResponseLimit = 1048576;
constexpr const char* refreshFailedText = "Server refresh failed. Direct connections remain available.";

struct BrowserState {
    explicit BrowserState(std::uint32_t timeoutMs) : statusTimeoutMs(timeoutMs) {}

    const std::uint32_t statusTimeoutMs;  // each status query's time-out
    std::mutex mutex;  // guards changed, servers and statusText
    std::atomic<bool> busy{false};
    std::atomic<bool> stop{false};  // the browser is gone: take no further entries
    bool changed = false;
    std::vector<ServerListing> servers;
    std::string statusText;
};

struct RefreshJob {
    std::shared_ptr<BrowserState> state;
    std::string directoryUrl;
    std::vector<ServerListing> saved;
    bool fetch = false;
};

void publishFailure(BrowserState& state)
{
    try {
        const std::lock_guard lock(state.mutex);
        state.statusText = refreshFailedText;
        state.changed = true;
    } catch (...) {
        // Out of memory while reporting: the refresh still ends and clears busy.
    }
}

ServerListing checkedEntry(const ServerListing& entry, std::uint32_t statusTimeoutMs)
{
    ServerListing found;
    std::string error;
    bool answered = false;
    try {
        answered = queryServerStatus(entry.host, entry.port, found, error, statusTimeoutMs);
    } catch (...) {
        answered = false;
    }
    // A known id must match, so that another server answering at a listed address is
    // not shown under that entry's name.
    const bool counts = answered && (entry.id.empty() || found.id == entry.id);
    ServerListing result = counts ? std::move(found) : entry;
    result.statusKnown = true;
    result.online = counts;
    if (!counts) {
        result.pingMs = -1;
    }
    return result;
}

void checkEntries(BrowserState& state, const std::vector<ServerListing>& entries, std::atomic<std::size_t>& next)
{
    try {
        while (!state.stop.load()) {
            const std::size_t i = next.fetch_add(1);
            if (i >= entries.size()) {
                return;
            }
            ServerListing result = checkedEntry(entries[i], state.statusTimeoutMs);
            const std::lock_guard lock(state.mutex);
            if (i < state.servers.size()) {
                state.servers[i] = std::move(result);
                state.changed = true;
            }
        }
    } catch (...) {
        // Only allocation can fail here; the other workers go on with the list.
    }
}

std::vector<ServerListing> listWithSaved(std::vector<ServerListing> list, const std::vector<ServerListing>& saved)
{
    for (const ServerListing& entry : saved) {
        if (list.size() >= maxListedServers) {
            continue;
        }
        const bool listed = std::any_of(list.begin(), list.end(), [&](const ServerListing& other) {
            return other.host == entry.host && other.port == entry.port;
        });
        if (listed) {
            continue;
        }
        ServerListing added = entry;
        added.online = false;
        added.pingMs = -1;
        list.push_back(std::move(added));
    }
    return list;
}

void runRefresh(RefreshJob job)
{
    BrowserState& state = *job.state;
    try {
        std::vector<ServerListing> fetched;
        std::string error;
        if (job.fetch) {
            fetchDirectoryList(job.directoryUrl, fetched, error);
        }
        const std::vector<ServerListing> entries = listWithSaved(std::move(fetched), job.saved);
        {
            const std::lock_guard lock(state.mutex);
            state.servers = entries;
            state.statusText = error;
            state.changed = true;
        }

        std::atomic<std::size_t> next{0};
        std::vector<std::thread> workers;
        const std::size_t count = std::min(entries.size(), maxStatusWorkers);
        try {
            workers.reserve(count);
            for (std::size_t i = 0; i < count; ++i) {
                workers.emplace_back(checkEntries, std::ref(state), std::cref(entries), std::ref(next));
            }
        } catch (...) {
            // The workers that did start still share out every entry; join them first.
            for (std::thread& worker : workers) {
                worker.join();
            }
            throw;
        }
        for (std::thread& worker : workers) {
            worker.join();
        }
    } catch (...) {
        publishFailure(state);
    }
    state.busy.store(false);
}

}  // namespace

struct DirectoryBrowser::Impl {
    std::shared_ptr<BrowserState> state;
};

DirectoryBrowser::DirectoryBrowser(std::uint32_t statusTimeoutMs)
    : impl(std::make_unique<Impl>(Impl{std::make_shared<BrowserState>(statusTimeoutMs)}))
{
}

DirectoryBrowser::~DirectoryBrowser()
{
    impl->state->stop.store(true);
}

bool DirectoryBrowser::isBusy() const
{
    return impl->state->busy.load();
}

bool DirectoryBrowser::refresh(const std::string& directoryUrl, const std::vector<ServerListing>& saved, bool fetch)
{
    BrowserState& state = *impl->state;
    if (state.busy.exchange(true)) {
        return false;
    }
    try {
        std::thread(runRefresh, RefreshJob{impl->state, directoryUrl, saved, fetch}).detach();
    } catch (...) {
        publishFailure(state);
        state.busy.store(false);
        return false;
    }
    return true;
}

bool DirectoryBrowser::takeResults(Results& out)
{
    BrowserState& state = *impl->state;
    const std::lock_guard lock(state.mutex);
    if (!state.changed) {
        return false;
    }
    Results copy{state.servers, state.statusText};
    state.changed = false;
    out = std::move(copy);
    return true;
}

bool fetchDirectoryList(const std::string& directoryUrl, std::vector<ServerListing>& list, std::string& error)
{
    std::string response;
    if (!directoryRequest("GET", directoryUrl, "", response, error, listResponseLimit)) {
        return false;
    }
    return parseDirectoryList(response, list, error);
}

}  // namespace korvale::net
