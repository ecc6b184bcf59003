/* header_c_test.c: the public header compiles as plain C, layout checks included. */
#include "cuxsum.h"

/* A host written in C names every entry point through its published type. */
ORVXGetChecksumPluginInfoFn cuxsumCHeaderPluginInfo = ORVXGetChecksumPluginInfo;
ORVXGetChecksumInfoFn cuxsumCHeaderChecksumInfo = ORVXGetChecksumInfo;
ORVXCalculateChecksumFn cuxsumCHeaderCalculate = ORVXCalculateChecksum;
ORVXGetLastErrorMessageFn cuxsumCHeaderLastError = ORVXGetLastErrorMessage;
