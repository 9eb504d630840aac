// What the first bytes of a connection to the local API server say, before
// any TLS work is spent on it; free of sockets.
//
// A TLS client speaks first, and a client that goes ahead sends its whole
// ClientHello at once: one handshake record (type 22) of at most 16 KiB
// holding one ClientHello (handshake type 1) that fits in it. Until those
// bytes are all there the connection costs the server a descriptor and
// nothing more; bytes that cannot begin such a record (another protocol, a
// record of another type or of an impossible length, a ClientHello larger
// than its record) will never make a handshake worth starting.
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

struct Verdict {
    enum Kind {
        NeedMore, // `bytes` in all are needed before anything can be said
        Whole,    // a whole ClientHello: `bytes` long
        Junk,     // never a ClientHello
    };
    Kind kind = NeedMore;
    int bytes = 0;
};

// The bytes this verdict reads at most: the two headers.
constexpr int HeadBytes = RecordHeaderBytes + HandshakeHeaderBytes;

// The verdict on a connection that has received `size` bytes, the first
// min(`size`, HeadBytes) of them in `head`; `plain`: a connection without
// TLS, whole as soon as it has sent a byte.
Verdict judge(const unsigned char *head, int size, bool plain = false);

} // namespace ApiHello
