// How long a Modbus RTU reply frame is, told from the request it answers
// and its first bytes, so that the serial transport can end a reply when it
// is complete instead of after the line's silence.
#pragma once

#include <cstdint>

// More bytes are needed to tell the length.
constexpr int32_t kRtuLengthPending = 0;
// Only the line's silence can end the frame.
constexpr int32_t kRtuLengthUnknown = -1;

// The whole frame's length (address, PDU, CRC) once it follows from the
// bytes so far: an exception to the request's function is 5 bytes; reads
// of bits and registers carry their byte count; single and multiple writes
// are 8 bytes; any other function of the request takes the caller's reply
// PDU length (replyPduLength > 0) and without one is unknown, as is a
// reply whose function is neither the request's nor its exception.
int32_t rtuReplyFrameLength(uint8_t requestFunction, int32_t replyPduLength, const uint8_t* bytes, int32_t count);
