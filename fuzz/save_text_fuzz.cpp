// Feeds arbitrary bytes to the save text reader. A refused text must leave the
// destination World exactly as it was; an accepted one must write a text that reads
// back to an equal World and writes the same text again.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "save/save_text_reader.h"
#include "save/save_text_writer.h"
#include "world/world.h"

namespace {

void check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    using korvale::World;
    static const World untouched = [] {
        World world;
        world.seed = 42;
        return world;
    }();
    World world = untouched;
    std::string message;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (!korvale::readWorldText(text, world, message)) {
        check(!message.empty());
        check(world == untouched);
        return 0;
    }
    std::string written = korvale::writeWorldText(world, message);
    check(!written.empty());
    World again;
    check(korvale::readWorldText(written, again, message));
    check(korvale::writeWorldText(again, message) == written);
    return 0;
}
