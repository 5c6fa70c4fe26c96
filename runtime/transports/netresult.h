// A complete result that owns copies of its frame and PDU: the HTTP and
// server-gateway transports reuse their reply buffers at the next
// transaction, so a result never points into them.
#pragma once

#include <cstdint>

class MBResult;

// State 1 with copies of the frame and the PDU (either may be empty); the
// transaction id is 1.
MBResult* newMBResultCopied(const uint8_t* frame, int32_t frameCount, const uint8_t* pdu, int32_t pduCount,
                            int32_t headerField);
