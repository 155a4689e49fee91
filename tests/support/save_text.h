#pragma once

#include <string>
#include <utility>

#include "save/number_text.h"

namespace korvale::test {

// A save text stream over a text the fixture owns.
struct SaveTextInput {
    explicit SaveTextInput(std::string source) : text(std::move(source)), in(text.data(), text.size()) {}
    SaveTextInput(const SaveTextInput&) = delete;  // the stream points into text
    SaveTextInput& operator=(const SaveTextInput&) = delete;
    std::string text;
    detail::WorldTextInput in;
};

// What write puts into a save text stream set up as the save writer sets it up.
template <class Write>
std::string writeSaveText(Write&& write)
{
    detail::WorldTextOutput out;
    out.precision(17);
    write(out);
    return out.str();
}

}  // namespace korvale::test
