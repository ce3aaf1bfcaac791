#pragma once

namespace qs {

// Modules that cache process-wide answers (folders found once, settings read
// once) register how to forget them. The test harness forgets everything
// between tests, since each test runs on its own temporary folders.
using CacheResetFn = void (*)();
void registerCacheReset(CacheResetFn fn);
void resetAllCaches();

// Registers fn when the translation unit is loaded:
//   QS_REGISTER_CACHE_RESET(&clearMyCache);
struct CacheResetRegistrar {
    explicit CacheResetRegistrar(CacheResetFn fn) { registerCacheReset(fn); }
};

} // namespace qs

#define QS_CACHE_RESET_CAT2(a, b) a##b
#define QS_CACHE_RESET_CAT(a, b) QS_CACHE_RESET_CAT2(a, b)
#define QS_REGISTER_CACHE_RESET(fn)                                                                \
    static ::qs::CacheResetRegistrar QS_CACHE_RESET_CAT(qsCacheReset_, __LINE__)(fn)
