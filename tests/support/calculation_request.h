// calculation_request.h: a calculation record as a careful host fills it, for any request.
#pragma once

#include <cstdint>

#include "cuxsum.h"
#include "support/record_bytes.h"

namespace cuxsum::test {

// The fields a request chooses; everything else is the host's own.
struct RequestFields {
    uint32_t index, start, end, store, bits;
};

// A record holding `fields` over `data`, its unread fields filled with a pattern so that a read
// of them would show.
inline ChecksumCalculation requestOver(uint8_t* data, uint32_t dataSize,
                                       const RequestFields& fields) {
    ChecksumCalculation request;
    fillPattern(&request);
    request.structSize = CUXSUM_CALCULATION_SIZE;
    request.checksumIndex = fields.index;
    request.data = data;
    request.dataSize = dataSize;
    request.regionStart = fields.start;
    request.regionEnd = fields.end;
    request.storeAddress = fields.store;
    request.storeBits = fields.bits;
    return request;
}

}  // namespace cuxsum::test
