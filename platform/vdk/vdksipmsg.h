// SIP messages as bytes: what the stack's trace hook hands over, or a
// request kept to be answered again later.
#pragma once

#include <cstddef>
#include <cstdint>

struct sip_msg;

namespace VDK
{

// The message in `len` bytes at `pkt`, decoded from a copy of them (so it
// outlives them); null when it is no SIP message. Where it came from is
// not in the bytes: the caller sets it.
sip_msg *decodeSipMessage(const uint8_t *pkt, size_t len);

} // namespace VDK
