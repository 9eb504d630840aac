// What the first bytes of a connection to the local API server say, before
// any TLS work is spent on it; free of sockets.
//
// A TLS client speaks first: its ClientHello (handshake type 1), carried in
// handshake records (type 22). Most clients send it in one record, but a
// client may cut it into several (TLS allows a handshake message across
// records), and the hello is whole once the record holding its last byte
// is. Until then the connection costs the server a descriptor and nothing
// more. The records of a hello are bounded as one record is: at most 16 KiB
// of handshake bytes in all, in at most MaxHelloRecords records. Bytes that
// cannot begin or continue such a hello (another protocol, a record of
// another type or of an impossible length, a hello beyond those bounds)
// will never make a handshake worth starting.
#pragma once

namespace ApiHello
{

// The header of a TLS record and of the handshake message inside it.
constexpr int RecordHeaderBytes = 5;
constexpr int HandshakeHeaderBytes = 4;
// The largest record a TLS peer may send (plain text).
constexpr int MaxRecordBytes = 16384;
// Of the shortest ClientHello: version, random, three empty lengths and one
// cipher suite, one compression method.
constexpr int MinHelloBytes = 2 + 32 + 1 + 2 + 2 + 1 + 1;
// The handshake bytes of the records that carry a ClientHello, at most: what
// one record holds.
constexpr int MaxHelloBytes = MaxRecordBytes;
// The records a ClientHello may come in, at most.
constexpr int MaxHelloRecords = 64;
// What the verdict reads at most: the records of the largest hello.
constexpr int MaxBytes = MaxHelloBytes + MaxHelloRecords * RecordHeaderBytes;

struct Verdict {
    enum Kind {
        NeedMore, // `bytes` in all are needed before anything more can be said
        Whole,    // a whole ClientHello: its records are the first `bytes`
        Junk,     // never a ClientHello
    };
    Kind kind = NeedMore;
    int bytes = 0;
};

// The verdict on a connection whose first `size` bytes (at most MaxBytes)
// are `bytes`; `plain`: a connection without TLS, whole as soon as it has
// sent a byte.
Verdict judge(const unsigned char *bytes, int size, bool plain = false);

} // namespace ApiHello
