#include "vdksessauth.h"

// The stack's own, exported but left out of its public headers.
extern "C" const struct uri *sip_dialog_route(const struct sip_dialog *dlg);

namespace VDK
{
namespace
{
// The leading members of the stack's session object (struct sipsess of re
// 1.1.0, which its headers keep opaque), up to the credentials state and the
// stack after it. The build takes that version only (CMakeLists.txt).
struct SessionHead {
    struct le he;
    struct tmr timer;
    struct list replies;
    struct list requests;
    struct sip_loopstate loopState;
    struct sipsess_sock *sock;
    const struct sip_msg *msg;
    struct sip_request *req;
    struct sip_dialog *dlg;
    struct sip_strans *st;
    struct sip_auth *auth;
    struct sip *stack;
};
} // namespace

sip_auth *sessionCredentials(sipsess *sess, const sipsess_sock *sock, const sip *stack)
{
    if (!sess || !sock || !stack)
        return nullptr;
    const auto *head = reinterpret_cast<const SessionHead *>(sess);
    // The members around the credentials, each checked against what the
    // stack hands out: its socket, its dialog and its stack.
    if (head->sock != sock || head->dlg != sipsess_dialog(sess) || head->stack != stack || !head->auth)
        return nullptr;
    return head->auth;
}

const uri *dialogNextHop(const sip_dialog *dlg)
{
    return dlg ? sip_dialog_route(dlg) : nullptr;
}

} // namespace VDK
