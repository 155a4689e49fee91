// Runs every text-message reader on arbitrary payloads. Whatever a reader accepts
// must write back to a text that reads again to the same text (a fixed point), so
// a reader can never accept something its writer cannot reproduce.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "net/protocol/wire_messages.h"

namespace {

using namespace korvale;
using namespace korvale::net;

void check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

template <typename T>
void roundTrip(std::string_view payload, std::string (*write)(const T&), bool (*read)(std::string_view, T&))
{
    T first{};
    if (!read(payload, first)) {
        return;
    }
    const std::string text = write(first);
    T second{};
    check(read(text, second));
    check(write(second) == text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view payload(reinterpret_cast<const char*>(data), size);
    roundTrip<Hello>(payload, writeHello, readHello);
    roundTrip<Welcome>(payload, writeWelcome, readWelcome);
    roundTrip<ChatLine>(payload, writeChatLine, readChatLine);
    roundTrip<InputSample>(payload, writeInputSample, readInputSample);
    roundTrip<ClientCommand>(payload, writeCommand, readCommand);
    roundTrip<ServerMetrics>(payload, writeMetrics, readMetrics);

    double clock = 0.0;
    if (readPing(payload, clock)) {
        double again = 0.0;
        check(readPing(writePing(clock), again));
    }
    std::string trimmed;
    if (cleanChatText(payload, trimmed)) {
        check(!trimmed.empty() && trimmed.size() <= payload.size());
        check(trimmed.front() != ' ' && trimmed.back() != ' ');
        check(isPrintableText(trimmed, maxChatText));
    }
    isIdentityToken(payload);
    return 0;
}
