// Answers to the engine's own INVITEs that no call takes. A forking proxy
// passes on every branch's 2xx: one that comes after the INVITE was
// cancelled or refused (487, 486, ...), after another branch answered, or
// after the call ended finds no session in the stack, which drops it. Each
// such answer is acknowledged and its dialog, which nobody wants, ended with
// BYE; a retransmission of the same answer gets the ACK again. Only an
// answer to an INVITE the engine sent is taken: its Call-ID, its From tag
// and its CSeq must be those of one.
//
// Lives on the stack's loop thread, like every re object it holds.
#pragma once

#include <re.h>

#include <cstdint>
#include <string>
#include <vector>

namespace VDK
{

class StrayAnswers
{
public:
    // `authh` (with `authArg`) gives the credentials for a challenged BYE.
    StrayAnswers(sip *stack, sip_auth_h *authh, void *authArg);
    // BYEs still on their way are left to the stack.
    ~StrayAnswers();
    StrayAnswers(const StrayAnswers &) = delete;
    StrayAnswers &operator=(const StrayAnswers &) = delete;

    // A call sent its INVITE in the session dialog `dlg` (kept referenced):
    // its answers are watched while the call lasts and for a while after.
    void watch(sip_dialog *dlg);
    // The call of `dlg` has ended.
    void ended(const sip_dialog *dlg);
    // An INVITE the engine sends outside any dialog (a call's first, or its
    // resending after a challenge or a redirection), as it goes out.
    void sent(const sip_msg *invite);
    // A 2xx to an INVITE, from where the engine's calls are answered from,
    // as it arrives, before the stack has handled it. It is looked at once
    // the stack is done with it: an answer the call's session took is left
    // to the session.
    void received(sip_msg *answer);

private:
    struct Watched {
        sip_dialog *dlg = nullptr;
        uint64_t endedMs = 0; // the stack's time; 0 while the call lasts
        unsigned strays = 0;  // stray answers ended so far
        // The CSeqs of the INVITEs sent for the call: those its answers
        // may carry.
        std::vector<uint32_t> invites;
    };
    struct Pending {
        sip_msg *answer = nullptr;
        sip_dialog *invite = nullptr; // the dialog of the INVITE answered
        sip_dialog *fork = nullptr;   // its answer's dialog, forked while the INVITE's had none yet
    };
    struct Stray;

    static void onTimer(void *arg);
    static int ackSent(enum sip_transp tp, const sa *src, const sa *dst, mbuf *mb, void *arg);
    static void byeAnswered(int err, const sip_msg *msg, void *arg);

    void process(Pending &p);
    void begin(const Pending &p);
    int request(Stray &s, const char *method, uint32_t cseq, bool stateful, struct sip_request **reqp,
                sip_send_h *sendh, sip_resp_h *resph);
    void purge();
    static void release(Pending &p);
    static void release(Stray *s);

    sip *m_sip;
    sip_auth_h *m_authh;
    void *m_authArg;
    tmr m_timer;
    std::vector<Watched> m_watched;
    std::vector<Pending> m_pending;
    std::vector<Stray *> m_strays; // oldest first
};

} // namespace VDK
