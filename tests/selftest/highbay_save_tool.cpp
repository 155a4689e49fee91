// Writes the test bay's highbay save: korvale_highbay_save <file>.

#include <fstream>
#include <iostream>
#include <string>

#include "save/save_text_writer.h"
#include "selftest/world/test_bay_check.h"
#include "world/world.h"

// Returns 2 for a wrong argument count and 1 when the world can't be serialized or written.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: korvale_highbay_save <file>\n";
        return 2;
    }
    std::string message;
    const std::string text = korvale::serializeWorld(korvale::highbaySaveWorld(), message);
    // An empty text marks a failed serialization, with the reason in message.
    if (text.empty()) {
        std::cerr << "The highbay world could not be written: " << message << '\n';
        return 1;
    }
    std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
    file << text;
    // Closing flushes the buffer, so a late write error is visible to the test below.
    file.close();
    if (!file) {
        std::cerr << "Could not write " << argv[1] << '\n';
        return 1;
    }
    return 0;
}
