/*
 * Reduces a world to one number by running its save text, and then the loose items' motion and
 * pose fields, through an FNV-1a hash. The bytes feed one running value, so the order of the
 * fields and items counts too.
 */
#include "tests/support/world_digest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "save/save_text_writer.h"
#include "sim/construction/loose_item.h"
#include "world/world.h"

namespace korvale {

namespace {

void mix(uint64_t& digest, const void* bytes, std::size_t size)
{
    const auto* p = static_cast<const unsigned char*>(bytes);
    for (std::size_t i = 0; i < size; ++i) {
        // Xor comes before the multiplication, and overflow wraps modulo 2^64.
        digest = (digest ^ p[i]) * 0x100000001b3ull;
    }
}

template <typename T>
void mixValue(uint64_t& digest, const T& value)
{
    // Raw bytes are hashed, so T must be trivially copyable and have no padding, and 0.0 differs
    // from -0.0.
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    mix(digest, bytes, sizeof(T));
}

void mixVec(uint64_t& digest, const Vec3& v)
{
    mixValue(digest, v.x);
    mixValue(digest, v.y);
    mixValue(digest, v.z);
}

}  // namespace

uint64_t worldDigest(const World& world)
{
    std::string message;
    const std::string text = serializeWorld(world, message);
    // A save message is reported, but EXPECT does not end the function and a digest still comes
    // back.
    EXPECT_TRUE(message.empty()) << message;
    uint64_t digest = 0xcbf29ce484222325ull;
    mix(digest, text.data(), text.size());
    for (const LooseItem& item : world.looseItems) {
        mixVec(digest, item.position);
        mixVec(digest, item.velocity);
        mixVec(digest, item.angularVelocity);
        mixValue(digest, item.yaw);
        mixValue(digest, item.pitch);
        mixValue(digest, item.roll);
        mixValue(digest, item.restTimer);
        mixValue(digest, item.resting);
        mixValue(digest, item.cargoCandidate);
        mixValue(digest, item.carrierPartId);
        mixVec(digest, item.previousPosition);
        mixValue(digest, item.previousYaw);
        mixValue(digest, item.previousPitch);
        mixValue(digest, item.previousRoll);
        mixValue(digest, item.hasPreviousPose);
    }
    return digest;
}

}  // namespace korvale
