#include "apihello.h"

namespace ApiHello
{

namespace
{
constexpr unsigned char HandshakeRecord = 22;
constexpr unsigned char ClientHello = 1;
} // namespace

Verdict judge(const unsigned char *head, int size, bool plain)
{
    Verdict v;
    if (plain) {
        v.kind = size > 0 ? Verdict::Whole : Verdict::NeedMore;
        v.bytes = size > 0 ? size : 1;
        return v;
    }
    // Byte by byte as far as they go: a stray first byte is junk at once.
    if (size >= 1 && head[0] != HandshakeRecord)
        return {Verdict::Junk, 0};
    // Record versions from SSL 3.0 to TLS 1.3's (a ClientHello's record says
    // 3.1 or 3.3).
    if (size >= 2 && head[1] != 3)
        return {Verdict::Junk, 0};
    if (size >= 3 && head[2] > 4)
        return {Verdict::Junk, 0};
    if (size < RecordHeaderBytes)
        return {Verdict::NeedMore, RecordHeaderBytes};
    const int record = (int(head[3]) << 8) | int(head[4]);
    if (record < HandshakeHeaderBytes + MinHelloBytes || record > MaxRecordBytes)
        return {Verdict::Junk, 0};
    const int whole = RecordHeaderBytes + record;
    if (size >= RecordHeaderBytes + 1 && head[RecordHeaderBytes] != ClientHello)
        return {Verdict::Junk, 0};
    if (size < HeadBytes)
        return {Verdict::NeedMore, HeadBytes};
    const int hello = (int(head[6]) << 16) | (int(head[7]) << 8) | int(head[8]);
    // The whole ClientHello in this one record.
    if (hello < MinHelloBytes || HandshakeHeaderBytes + hello > record)
        return {Verdict::Junk, 0};
    if (size < whole)
        return {Verdict::NeedMore, whole};
    return {Verdict::Whole, whole};
}

} // namespace ApiHello
