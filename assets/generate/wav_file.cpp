/*
 * Assembles the complete file in memory, header first and then the samples, and hands it to the
 * stream in a single write. The two helpers append numbers lowest byte first by shifting, so the
 * bytes come out the same on any host byte order.
 */
#include "assets/generate/wav_file.h"

#include <fstream>

namespace korvale::assets {

namespace {

void put16(std::string& out, std::uint32_t value)
{
    out.push_back(static_cast<char>(value & 0xff));
    out.push_back(static_cast<char>((value >> 8) & 0xff));
}

void put32(std::string& out, std::uint32_t value)
{
    put16(out, value & 0xffff);
    put16(out, value >> 16);
}

}  // namespace

bool writeWav(const std::string& path, const std::vector<std::int16_t>& samples, int sampleRate, int channels)
{
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    const std::uint32_t rate = static_cast<std::uint32_t>(sampleRate);
    const std::uint32_t count = static_cast<std::uint32_t>(channels);
    std::string bytes;
    bytes.reserve(44 + dataBytes);
    bytes += "RIFF";
    // The RIFF size leaves out its own 8 bytes of tag and size: 100 mono samples make 200 data
    // bytes and 236 here.
    put32(bytes, 36 + dataBytes);
    bytes += "WAVEfmt ";
    put32(bytes, 16);
    put16(bytes, 1);  // PCM
    put16(bytes, count);
    put32(bytes, rate);
    put32(bytes, rate * count * 2);
    put16(bytes, count * 2);
    put16(bytes, 16);
    bytes += "data";
    put32(bytes, dataBytes);
    for (std::int16_t s : samples) {
        put16(bytes, static_cast<std::uint16_t>(s));
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    // Checked after close, so a failed open, write or final flush gives false.
    return static_cast<bool>(out);
}

}  // namespace korvale::assets
