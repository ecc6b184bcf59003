// checksum_info.cpp: ORVXGetChecksumInfo, the description of one checksum method.
#include <type_traits>

#include "boundary/copy_text.h"
#include "boundary/entry_opening.h"
#include "checksum/method_table.h"

static_assert(std::is_same_v<decltype(&ORVXGetChecksumInfo), ORVXGetChecksumInfoFn>,
              "export matches its published type");

extern "C" CUXSUM_API CuxsumResult CUXSUM_CALL ORVXGetChecksumInfo(uint32_t index,
                                                                   ChecksumInfo* info) {
    const CuxsumResult opened = cuxsum::openEntry(info, CUXSUM_CHECKSUM_INFO_SIZE);
    if (opened != CUXSUM_S_OK) return opened;
    if (index >= CUXSUM_METHOD_COUNT) return CUXSUM_E_INVALID_INDEX;

    const cuxsum::checksum::MethodDescription& method = cuxsum::checksum::kMethods[index];
    // Results ignored: a cut text is not reported. Bytes after each NUL and the gap stay.
    cuxsum::copyText(CUXSUM_NAME_CAPACITY, method.name, info->name);
    cuxsum::copyText(CUXSUM_DESCRIPTION_CAPACITY, method.description, info->description);
    cuxsum::copyText(CUXSUM_METHOD_TAG_CAPACITY, method.methodTag, info->methodTag);
    info->binStackOffset = method.binStackOffset;
    return CUXSUM_S_OK;
}
