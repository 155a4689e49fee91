#pragma once
// The custom plywood and storage link pages of the workstation screen are drawn by
// App::drawWorkbenchScreen; the numbers they show are worked out here.

#include <cstdint>

namespace korvale {

struct Part;

// Cubic metres of a batch: quantity panels of length x width units of 0.125 m, 0.125 m
// thick halved thicknessIndex times.
double plywoodBatchVolume(int32_t quantity, int32_t lengthUnits, int32_t widthUnits, int32_t thicknessIndex);

// The usable wood covers the batch, allowing for 1e-7 m3 of rounding.
bool plywoodBatchCovered(float usable, double batch);

// The station's links as the pages use them: one link alone serves both roles; 0 = none.
struct StationLinks {
    int32_t input = 0;
    int32_t output = 0;
};
StationLinks stationLinks(const Part& station);

}  // namespace korvale
