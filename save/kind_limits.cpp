#include "save/kind_limits.h"

namespace korvale {

int32_t saveItemKindLimit(int32_t saveRevision)
{
    if (saveRevision <= 13) {
        return 99;
    }
    if (saveRevision <= 15) {
        return saveRevision == 14 ? 100 : 101;
    }
    if (saveRevision <= 18) {
        return 102;
    }
    return saveRevision == 19 ? 116 : 117;
}

int32_t savePartKindLimit(int32_t saveRevision)
{
    if (saveRevision <= 13) {
        return 81;
    }
    if (saveRevision <= 15) {
        return saveRevision == 14 ? 82 : 83;
    }
    if (saveRevision <= 18) {
        return 84;
    }
    return saveRevision == 19 ? 98 : 99;
}

}  // namespace korvale
