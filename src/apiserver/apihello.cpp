#include "apihello.h"

#include <algorithm>

namespace ApiHello
{

namespace
{
constexpr unsigned char HandshakeRecord = 22;
constexpr unsigned char ClientHello = 1;
} // namespace

Verdict judge(const unsigned char *bytes, int size, bool plain)
{
    if (plain) {
        if (size > 0)
            return {Verdict::Whole, size};
        return {Verdict::NeedMore, 1};
    }
    const Verdict junk{Verdict::Junk, 0};
    int at = 0;      // where the next record begins
    int carried = 0; // handshake bytes of the records so far
    int records = 0;
    unsigned char header[HandshakeHeaderBytes];
    int headerSeen = 0;
    int helloEnd = -1; // of the handshake bytes, once the hello's header is in
    for (;;) {
        // Byte by byte as far as they go: a stray byte is junk at once.
        const int have = size - at;
        if (have >= 1 && bytes[at] != HandshakeRecord)
            return junk;
        // Record versions from SSL 3.0 to TLS 1.3's (a ClientHello's record
        // says 3.1 or 3.3).
        if (have >= 2 && bytes[at + 1] != 3)
            return junk;
        if (have >= 3 && bytes[at + 2] > 4)
            return junk;
        if (have < RecordHeaderBytes)
            return {Verdict::NeedMore, at + RecordHeaderBytes};
        const int length = (int(bytes[at + 3]) << 8) | int(bytes[at + 4]);
        // No empty handshake record; the records of a hello hold no more
        // than one record does.
        if (length == 0 || carried + length > MaxHelloBytes || ++records > MaxHelloRecords)
            return junk;
        const int body = at + RecordHeaderBytes;
        const int end = body + length;
        const int headerBefore = headerSeen;
        for (int i = body; i < std::min(end, size) && headerSeen < HandshakeHeaderBytes; ++i)
            header[headerSeen++] = bytes[i];
        if (headerSeen >= 1 && header[0] != ClientHello)
            return junk;
        if (headerSeen == HandshakeHeaderBytes && helloEnd < 0) {
            const int hello = (int(header[1]) << 16) | (int(header[2]) << 8) | int(header[3]);
            if (hello < MinHelloBytes || HandshakeHeaderBytes + hello > MaxHelloBytes)
                return junk;
            helloEnd = HandshakeHeaderBytes + hello;
        }
        carried += length;
        if (helloEnd >= 0 && carried >= helloEnd) {
            // The hello ends in this record.
            if (size < end)
                return {Verdict::NeedMore, end};
            return {Verdict::Whole, end};
        }
        if (size < end) {
            // The rest of the hello's header, if this record holds it; else
            // this record and the next one's header.
            const int headerLeft = HandshakeHeaderBytes - headerBefore;
            if (helloEnd < 0 && headerLeft <= length)
                return {Verdict::NeedMore, body + headerLeft};
            return {Verdict::NeedMore, end + RecordHeaderBytes};
        }
        at = end;
    }
}

} // namespace ApiHello
