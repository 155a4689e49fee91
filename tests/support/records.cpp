#include "tests/support/records.h"

namespace korvale::test {

ItemRecord itemOf(int32_t kind, int32_t count)
{
    ItemRecord item;
    item.kind = kind;
    item.count = count;
    return item;
}

ItemRecord itemOf(int32_t kind, const FluidMixture& contents)
{
    ItemRecord item = itemOf(kind, 1);
    item.contents = contents;
    return item;
}

Part partOf(int32_t id, int32_t kind, int32_t assemblyId, const Vec3& position)
{
    Part part;
    part.id = id;
    part.kind = kind;
    part.assemblyId = assemblyId;
    part.position = position;
    return part;
}

}  // namespace korvale::test
