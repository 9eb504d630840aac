// The certificate the phone answers TLS connections with. Over TLS a server
// reaches the phone by opening a connection of its own to the Contact the
// phone registered (the stack names its listening socket there, not the
// connection it opened), and the phone needs a certificate to take it. The
// server knows the phone by its registration, not by this certificate: it is
// self-signed, made once and kept in a file only its owner may read.
//
// Runs on the stack's loop thread, like the rest of the engine's TLS set-up.
#pragma once

#include <QString>

struct tls;

namespace VDK
{

enum class TlsIdentity {
    Loaded,      // the one kept at the path
    Made,        // a new one, kept at the path from now on
    ThisRunOnly, // a new one that is kept nowhere
    None,        // none could be made: TLS connections to the phone fail
};

// Gives `ctx` the identity kept at `path`, making one and keeping it there
// when there is none (or the one there has expired). A file there that
// cannot be read, or holds no usable identity, is left as it is, and a new
// identity serves this run only; so does one when `path` is empty or the new
// one cannot be stored. `note` says what happened, for the log.
TlsIdentity useTlsIdentity(tls *ctx, const QString &path, QString *note);

} // namespace VDK
