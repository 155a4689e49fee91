#pragma once

#include <iosfwd>
#include <string>

namespace korvale {

struct World;

// The "beacon_attachments 1" section: per radio in the World's order its id, jeep flag,
// build id, support part id, yaw, pitch, roll and pivot flag.
void writeRadioAttachments(std::ostream& out, const World& world);

// Called after the word "beacon_attachments": one record for every radio, by id in any
// order, stores how each radio is mounted. No range checks (the World validator's).
// False with one sentence otherwise; radios read so far keep their new mounting.
bool readRadioAttachments(std::istream& in, World& world, std::string& failure);

}  // namespace korvale
