#include "save/kind_limits.h"

namespace korvale {

namespace {

// The kinds a text of the revision may name: item kinds below the first, part kinds
// below the second. Both tables grew with the same revisions.
struct KindLimits {
    int32_t item = 0;
    int32_t part = 0;
};

KindLimits kindLimits(int32_t saveRevision)
{
    if (saveRevision <= 13) {
        return {99, 81};
    }
    if (saveRevision <= 15) {
        return saveRevision == 14 ? KindLimits{100, 82} : KindLimits{101, 83};
    }
    if (saveRevision <= 18) {
        return {102, 84};
    }
    return saveRevision == 19 ? KindLimits{116, 98} : KindLimits{117, 99};
}

}  // namespace

int32_t saveItemKindLimit(int32_t saveRevision)
{
    return kindLimits(saveRevision).item;
}

int32_t savePartKindLimit(int32_t saveRevision)
{
    return kindLimits(saveRevision).part;
}

}  // namespace korvale
