// partial_plugin.cpp: a plug-in file that lacks ORVXCalculateChecksum, for the tool's loader tests.
#include <cstdint>

#if defined(_WIN32)
#define PARTIAL_EXPORT extern "C" __declspec(dllexport)
#define PARTIAL_CALL __cdecl
#else
#define PARTIAL_EXPORT extern "C" __attribute__((visibility("default")))
#define PARTIAL_CALL
#endif

PARTIAL_EXPORT int32_t PARTIAL_CALL ORVXGetChecksumPluginInfo(void*) {
    return 0;
}
PARTIAL_EXPORT int32_t PARTIAL_CALL ORVXGetChecksumInfo(uint32_t, void*) {
    return 0;
}
PARTIAL_EXPORT int32_t PARTIAL_CALL ORVXGetLastErrorMessage(char*, int32_t) {
    return 0;
}
