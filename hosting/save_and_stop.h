#pragma once
// A deletion waiting for its server to save and stop before any file is removed.

#include <cstdint>
#include <memory>
#include <string>

#include "net/protocol/server_files.h"

namespace korvale {

struct PendingDeletion {
    bool waiting = false;     // in progress
    bool deleted = false;     // the profile folder is gone
    std::string message;      // why it was cancelled; empty otherwise
    std::string session;      // session the stop request went to; empty until written or adopted
    std::string requestId;
    int64_t startMs = 0;      // monotonic milliseconds
    int64_t processId = 0;    // the server process known at the start; 0 none
    bool runningAtStart = false;
    std::unique_ptr<net::ServerLock> operationLock;  // held until the outcome
};

struct DeletionProgress {
    bool waiting = false;
    bool deleted = false;
    std::string message;
};

// Milliseconds a running server has to confirm its Save & Stop before a deletion gives up.
constexpr int64_t deletionStopLimitMs = 120000;

}  // namespace korvale
