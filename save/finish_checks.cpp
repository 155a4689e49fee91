/*
 * Checks the ranges of paint finishes and of sheets cut from painted stock, without changing
 * anything; isValidSheetCrop runs isValidFinish first because it divides by the crop sizes, which
 * that check proves to be positive.
 */
#include "save/finish_checks.h"

#include <cmath>

#include "world/item_kind.h"

namespace korvale {

namespace {

// The smallest sheet extent, the single-precision 0.01 that measurements carry.
constexpr double minSheetExtent = static_cast<double>(0.01f);
// Longest stock a sheet is cut from, with room for the rounding of a crop fraction.
constexpr double maxStockLength = 16.000000001;

bool isUnitAmount(float value)
{
    return std::isfinite(value) && value >= 0.0f && value <= 1.0f;
}

}  // namespace

bool isValidFinish(const Finish& finish)
{
    if (!isUnitAmount(finish.wearA) || !isUnitAmount(finish.wearB)) {
        return false;
    }
    const double u = finish.cropOrigin.x;
    const double v = finish.cropOrigin.y;
    const double w = finish.cropSize.x;
    const double h = finish.cropSize.y;
    if (!std::isfinite(u) || !std::isfinite(v) || !std::isfinite(w) || !std::isfinite(h)) {
        return false;
    }
    // The sums get no tolerance: origin 0.75 with size 0.25 just fits, with size 0.5 it does not.
    if (!(u >= 0.0) || !(v >= 0.0) || !(w > 0.0) || !(h > 0.0) || !(u + w <= 1.0) || !(v + h <= 1.0)) {
        return false;
    }
    return finish.weatherSeed != 0 || (finish.wearA == 0.0f && finish.wearB == 0.0f);
}

bool finishEquals(const Finish& a, const Finish& b)
{
    return a == b;
}

bool itemKindHasFinish(int32_t itemKind)
{
    return itemKindFacts(itemKind).hasFinish;
}

bool isValidSheetCrop(double a, double b, const Finish& finish)
{
    if (!isValidFinish(finish)) {
        return false;
    }
    if (!std::isfinite(a) || !std::isfinite(b) || !(a >= minSheetExtent) || !(b >= minSheetExtent)) {
        return false;
    }
    // The crop size is the sheet's share of its stock: 2 m at 0.25 implies 8 m and passes, 2 m at
    // 0.1 implies 20 m and fails. A tiny share can overflow to infinity, which is refused too.
    const double stockA = a / finish.cropSize.x;
    const double stockB = b / finish.cropSize.y;
    return std::isfinite(stockA) && std::isfinite(stockB) && stockA <= maxStockLength && stockB <= maxStockLength;
}

}  // namespace korvale
