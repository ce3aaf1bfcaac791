/*
 * Stores registered reset functions and calls each in registration order.
 */
#include "platform/CacheReset.h"

#include <vector>

namespace qs {

namespace {
std::vector<CacheResetFn>& resets()
{
    // A function-local static, so registrars running during other units' static initialization
    // find it built.
    static std::vector<CacheResetFn> list;
    return list;
}
} // namespace

void registerCacheReset(CacheResetFn fn)
{
    resets().push_back(fn);
}

void resetAllCaches()
{
    for (CacheResetFn fn : resets())
        fn();
}

} // namespace qs
