// The challenge answers a call's SIP session keeps.
//
// The stack (re 1.1) answers a 401/407 to a session's INVITE in a credentials
// state of the session and adds what it holds to every later request of the
// session (its ACK, BYE, re-INVITE, INFO), wherever the dialog leads: to the
// far end's own host when no proxy stays in the path. Its public interface
// gives no access to that state; this reaches it so that the engine can clear
// it before a request leaves for a host that never challenged anything, and
// the next hop the stack sends a dialog's requests to.
//
// Lives on the stack's loop thread, like the sessions.
#pragma once

#include <re.h>

namespace VDK
{

// The credentials state of `sess`, a session of `sock` in `stack`; null when
// the session is not laid out as this stack version lays it out (then
// nothing of it is touched).
sip_auth *sessionCredentials(sipsess *sess, const sipsess_sock *sock, const sip *stack);

// Where the stack sends the requests of a dialog: its first route (a proxy
// that record-routed), or else the far end's Contact as it stands now.
const uri *dialogNextHop(const sip_dialog *dlg);

} // namespace VDK
