/*
 * Turns the protocol's message structs into text payloads and back, and holds the character rules
 * for names, tokens and chat. A writer chains fields onto a WireWriter, and its reader has to take
 * the same fields in the same order, because a payload carries no field names and two swapped
 * numbers would decode without an error. Readers do not test between fields: a failed WireReader
 * stays failed, so one look at the end is enough. The chat, command and metrics readers also call
 * atEnd, so surplus fields make those messages fail.
 */
#include "net/protocol/wire_messages.h"

#include <initializer_list>
#include <utility>

#include "net/protocol/wire_text.h"

// Every text payload is its fields in wire order with one blank between them
// (net/wire_text.h). The command's placement jeep-mounted flag travels after roll,
// and the metrics body does not follow the record's field order; both orders are
// part of the protocol.

namespace korvale::net {

namespace {

bool isBlank(char c)
{
    return c == ' ';
}

}  // namespace

// The length is compared first, so an oversized text is refused without being scanned. maxLength
// itself is allowed: with 24, a text of 24 characters passes and one of 25 does not.
bool isPrintableText(std::string_view text, std::size_t maxLength)
{
    if (text.size() > maxLength) {
        return false;
    }
    for (const char c : text) {
        // The cast makes the result independent of whether char is signed: a UTF-8 byte such as
        // 0xC3 becomes 195 and fails the upper bound, while tab and newline (9 and 10) fail the
        // lower one.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte > 0x7E) {
            return false;
        }
    }
    return true;
}

bool isIdentityToken(std::string_view text)
{
    if (text.size() != 64) {
        return false;
    }
    for (const char c : text) {
        // Upper-case digits are refused, so a token has one spelling only. parseCheckpoint relies
        // on this when it finds duplicate tokens by comparing strings.
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

bool cleanChatText(std::string_view text, std::string& trimmed)
{
    // The limit applies before trimming: 240 letters followed by one blank make 241 characters and
    // are refused. Tabs and line breaks are refused here too, so the blank is the only whitespace
    // left to strip.
    if (!isPrintableText(text, maxChatText)) {
        return false;
    }
    std::size_t first = 0;
    while (first < text.size() && isBlank(text[first])) {
        ++first;
    }
    if (first == text.size()) {
        return false;  // empty or only blanks
    }
    // The character at first is not a blank, so this loop stops at first + 1 at the latest. For "
    // hi " first is 2 and last goes from 5 to 4, which keeps the 2 characters "hi".
    std::size_t last = text.size();
    while (last > first && isBlank(text[last - 1])) {
        --last;
    }
    trimmed.assign(text.substr(first, last - first));
    return true;
}

std::string writeHello(const Hello& hello)
{
    WireWriter w;
    w.integer(hello.protocol).quoted(hello.version).quoted(hello.name).quoted(hello.password).quoted(hello.identity);
    // The move is needed because w.text is a member, not a local variable of its own: a plain
    // return would copy the whole payload.
    return std::move(w.text);
}

bool readHello(std::string_view payload, Hello& out)
{
    Hello hello;
    WireReader r(payload);
    // Protocol and version are decoded but not compared with this build's own. A hello with
    // protocol 39 still returns true, and the caller has to look at the numbers.
    r.read(hello.protocol).readQuoted(hello.version).readQuoted(hello.name).readQuoted(hello.password)
        .readQuoted(hello.identity);
    if (r.failed) {
        return false;
    }
    out = std::move(hello);
    return true;
}

std::string writeWelcome(const Welcome& welcome)
{
    WireWriter w;
    w.integer(welcome.characterId).quoted(welcome.identityToken);
    return std::move(w.text);
}

bool readWelcome(std::string_view payload, Welcome& out)
{
    Welcome welcome;
    WireReader r(payload);
    r.read(welcome.characterId).readQuoted(welcome.identityToken);
    if (r.failed) {
        return false;
    }
    out = std::move(welcome);
    return true;
}

std::string writeChatLine(const ChatLine& line)
{
    WireWriter w;
    w.unsignedInteger(line.sequence).integer(line.senderId).quoted(line.senderName).quoted(line.text);
    return std::move(w.text);
}

bool readChatLine(std::string_view payload, ChatLine& out)
{
    ChatLine line;
    WireReader r(payload);
    r.read(line.sequence).read(line.senderId).readQuoted(line.senderName).readQuoted(line.text);
    // Both tests are needed: atEnd does not look at the failed flag, and an empty payload is at
    // its end although its first field failed.
    if (r.failed || !r.atEnd()) {
        return false;
    }
    out = std::move(line);
    return true;
}

std::string writePing(double clock)
{
    WireWriter w;
    // Has to be set before real is called, since the writer uses the precision at the moment a
    // value is appended; the default would be 17.
    w.precision = 16;
    w.real(clock);
    return std::move(w.text);
}

bool readPing(std::string_view payload, double& clock)
{
    double value = 0.0;
    WireReader r(payload);
    r.read(value);
    if (r.failed) {
        return false;
    }
    clock = value;
    return true;
}

std::string writeInputSample(const InputSample& sample)
{
    WireWriter w;
    w.real(sample.input.forward).real(sample.input.right).real(sample.input.steer);
    w.boolean(sample.input.run).boolean(sample.input.jumpHeld).boolean(sample.input.jump);
    w.real(sample.yaw).real(sample.pitch).integer(sample.posture);
    return std::move(w.text);
}

bool readInputSample(std::string_view payload, InputSample& out)
{
    InputSample sample;
    WireReader r(payload);
    r.read(sample.input.forward).read(sample.input.right).read(sample.input.steer);
    r.read(sample.input.run).read(sample.input.jumpHeld).read(sample.input.jump);
    // The posture is only parsed as an integer, so 9 decodes as readily as 3; its range is for the
    // receiver to check. The floating values are finite, because the reader refuses "inf", "nan"
    // and overflowing numbers.
    r.read(sample.yaw).read(sample.pitch).read(sample.posture);
    if (r.failed) {
        return false;
    }
    out = sample;
    return true;
}

std::string writeCommand(const ClientCommand& command)
{
    WireWriter w;
    w.integer(command.type).unsignedInteger(command.worldId);
    for (const std::int32_t a : {command.a0, command.a1, command.a2, command.a3, command.a4, command.a5,
                                 command.a6, command.a7, command.a8}) {
        w.integer(a);
    }
    w.real(command.float0).real(command.float1).boolean(command.flag);
    w.real(command.pointA.x).real(command.pointA.y).real(command.pointA.z);
    w.real(command.pointB.x).real(command.pointB.y).real(command.pointB.z);
    const Part& p = command.placement;
    w.real(p.position.x).real(p.position.y).real(p.position.z);
    w.real(p.yaw).real(p.pitch).real(p.roll).boolean(p.onJeep).integer(p.assemblyId).boolean(p.onRotatingFace);
    // The text is written for this one command type only. readCommand makes the same choice from
    // the type it has decoded, so the two conditions have to change together.
    if (command.type == renameStorageCommand) {
        w.quoted(command.text);
    }
    return std::move(w.text);
}

bool readCommand(std::string_view payload, ClientCommand& out)
{
    // Starts from the caller's value instead of a default one, so that members without a wire
    // field, such as the text of a command other than a rename, come through the final assignment
    // unchanged.
    ClientCommand command = out;
    WireReader r(payload);
    r.read(command.type).read(command.worldId);
    r.read(command.a0).read(command.a1).read(command.a2).read(command.a3).read(command.a4);
    r.read(command.a5).read(command.a6).read(command.a7).read(command.a8);
    r.read(command.float0).read(command.float1).read(command.flag);
    r.read(command.pointA.x).read(command.pointA.y).read(command.pointA.z);
    r.read(command.pointB.x).read(command.pointB.y).read(command.pointB.z);
    Part& p = command.placement;
    r.read(p.position.x).read(p.position.y).read(p.position.z);
    r.read(p.yaw).read(p.pitch).read(p.roll).read(p.onJeep).read(p.assemblyId).read(p.onRotatingFace);
    // The type can be trusted to choose the layout only once the fixed fields have parsed. For
    // other types a trailing quoted text stays unread and makes the atEnd test below fail.
    if (!r.failed && command.type == renameStorageCommand) {
        r.readQuoted(command.text);
    }
    if (r.failed || !r.atEnd()) {
        return false;
    }
    out = std::move(command);
    return true;
}

std::string writeMetrics(const ServerMetrics& m)
{
    WireWriter w;
    w.integer(metricsFormatVersion);
    // The order of these lists is the wire order, and readMetrics repeats it with pointers. Moving
    // or adding a value in one place alone would shift the values after it into the wrong members.
    for (const float value : {m.tick_mean_ms, m.tick_p95_ms, m.tick_peak_ms, m.tps, m.vehicles_ms, m.world_ms,
                              m.players_ms, m.discovery_ms, m.ai_ms, m.snapshot_ms, m.wall_interval_ms}) {
        w.real(value);
    }
    w.real(m.clamped_seconds);
    for (const std::uint64_t value : {m.active_assemblies, m.dormant_assemblies, m.parts, m.drops, m.nearby_drops}) {
        w.unsignedInteger(value);
    }
    for (const float value : {m.player_movement_ms, m.player_combat_ms, m.player_survival_ms, m.player_state_ms}) {
        w.real(value);
    }
    w.unsignedInteger(m.seated_players).unsignedInteger(m.on_foot_players);
    return std::move(w.text);
}

bool readMetrics(std::string_view payload, ServerMetrics& out)
{
    ServerMetrics m = out;
    std::int32_t version = 0;
    WireReader r(payload);
    r.read(version);
    // The pointers lead into the local copy m, so a payload that breaks off halfway leaves out
    // untouched.
    for (float* value : {&m.tick_mean_ms, &m.tick_p95_ms, &m.tick_peak_ms, &m.tps, &m.vehicles_ms, &m.world_ms,
                         &m.players_ms, &m.discovery_ms, &m.ai_ms, &m.snapshot_ms, &m.wall_interval_ms}) {
        r.read(*value);
    }
    r.read(m.clamped_seconds);
    for (std::uint64_t* value : {&m.active_assemblies, &m.dormant_assemblies, &m.parts, &m.drops, &m.nearby_drops}) {
        r.read(*value);
    }
    for (float* value : {&m.player_movement_ms, &m.player_combat_ms, &m.player_survival_ms, &m.player_state_ms}) {
        r.read(*value);
    }
    r.read(m.seated_players).read(m.on_foot_players);
    // The version is judged after all the reads. A payload of another version is refused even when
    // its fields happen to parse, and one whose version could not be read fails through the
    // reader's flag.
    if (r.failed || version != metricsFormatVersion || !r.atEnd()) {
        return false;
    }
    out = m;
    return true;
}

}  // namespace korvale::net
