/*
 * Copies the bytes into a fresh buffer, rewinds to offset zero and decodes from there, then drops
 * the buffer's reference.
 */
#include "vdksipmsg.h"

#include <re.h>

namespace VDK
{

sip_msg *decodeSipMessage(const uint8_t *pkt, size_t len)
{
    mbuf *mb = mbuf_alloc(len);
    if (!mb)
        return nullptr;
    mbuf_write_mem(mb, pkt, len);
    mb->pos = 0;
    sip_msg *msg = nullptr;
    if (sip_msg_decode(&msg, mb) != 0)
        msg = nullptr;
    mem_deref(mb);
    return msg;
}

} // namespace VDK
