#pragma once

#include <cstdint>
#include <string>

#include "net/protocol/command_type.h"
#include "sim/construction/part.h"
#include "world/vec.h"

namespace korvale {

// One gameplay command from a client; the meaning of each argument depends on the
// type. A fresh record has every number 0 except the count a3 = 1.
struct ClientCommand {
    std::int32_t type = 0;  // a CommandType number as received; may lie outside 0..73
    std::uint64_t worldId = 0;
    std::int32_t a0 = 0;
    std::int32_t a1 = 0;
    std::int32_t a2 = 0;
    std::int32_t a3 = 1;
    std::int32_t a4 = 0;
    std::int32_t a5 = 0;
    std::int32_t a6 = 0;
    std::int32_t a7 = 0;
    std::int32_t a8 = 0;
    float float0 = 0.0f;
    float float1 = 0.0f;
    bool flag = false;
    Vec3 pointA;
    Vec3 pointB;
    // Of it only position, yaw, pitch, roll, onJeep, assemblyId and onRotatingFace
    // (the pivot flag) travel; the server fills the rest.
    Part placement;
    std::string text;  // travels only with type renameStorageCommand
    bool operator==(const ClientCommand&) const = default;
};

// The one command type that carries text (a storage container's new name).
constexpr std::int32_t renameStorageCommand = commandNumber(CommandType::RenameStorage);

// The command's type; a number outside 0..73 gives a value no case names.
constexpr CommandType commandTypeOf(const ClientCommand& command)
{
    return static_cast<CommandType>(command.type);
}

}  // namespace korvale
