// The SIP side of the PBX simulator: a registrar (digest authentication
// against the users' SIP credentials) and the far end of softphone calls,
// with G.711 audio (a tone or a WAV file played, what arrives recorded).
//
// It runs its own SIP stack thread. PbxSimulator owns it, tells it what the
// simulated call does (ringing, answer, end) and hears from it through the
// Events callbacks, which are always called on the simulator's thread.
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class PbxSipServerPrivate;

// A forking PBX: besides the far end, another branch of the softphone's call
// answers it (200 with a To tag of its own, resent until it is acknowledged,
// for at most 32 s), whose dialog the softphone is to acknowledge and end.
enum class SipForkAnswer {
    Off,
    // As the softphone cancels its call while it rings, just before the
    // 487 (an answer before a refusal would be the call's answer).
    BeforeFinal,
    // A while after the 487, or after the refusal of a call of the
    // softphone.
    AfterFinal,
    // A while after the far end answered.
    AfterAnswer,
};

// What another branch's answer got from the softphone: its ACKs (one for
// each 200 that reached it) and its BYEs (a retransmission counts once).
struct SipForkRecord {
    QString tag; // the branch's To tag
    int acks = 0;
    int byes = 0;
};

class PbxSipServer
{
public:
    struct Account {
        QString sipUser; // the user part of the SIP address
        QString password;
        QString exten;
    };
    struct Events {
        // The softphone of `exten` calls `target`; the call is `token`.
        std::function<void(int token, const QString &exten, const QString &target)> outgoing;
        // The call was answered: the softphone answered (200) an incoming
        // call, or the far end one of the softphone's as its CANCEL came
        // (setCancelCross).
        std::function<void(int token)> answered;
        // The softphone refused an incoming call (486, 603) or redirected it
        // (302: `contact` is the new number).
        std::function<void(int token, int code, const QString &contact)> rejected;
        // The softphone ended the call (BYE or CANCEL).
        std::function<void(int token)> ended;
        std::function<void(int token, bool held)> hold;
        std::function<void(int token, QChar digit)> digit;
        // REFER: blind transfer to `target`; attended when `replacesToken` is
        // the softphone's other call.
        std::function<void(int token, const QString &target, int replacesToken)> transfer;
        std::function<void(const QString &exten, bool registered)> registration;
        // The softphone's ACK or BYE (`method`) to another branch's answer
        // (setForkAnswer), that branch's To tag being `tag`.
        std::function<void(const QString &tag, const QString &method)> forkRequest;
    };

    PbxSipServer(QObject *context, Events events);
    ~PbxSipServer();

    void setAccounts(const QList<Account> &accounts);
    // The longest binding the registrar grants (1 to 3600 s; 3600 at first):
    // a softphone refreshes its registration before that.
    void setMaxExpires(int secs);
    // The realm the registrar and the proxy challenge for and check
    // credentials against ("velorapbx" at first), from the next challenge
    // on: a PBX reconfigured, or replaced behind the same address.
    void setRealm(const QString &realm);
    // A registrar that cannot take registrations for now: every REGISTER is
    // answered 503 (before any challenge); the bindings it holds stay until
    // they run out.
    void setRefuseRegistrations(bool on);
    // The registrar forgets every binding, as a PBX that restarted.
    void forgetRegistrations();
    // UDP and TCP on `port` (0: any), TLS with `certPem` (leaf then chain) and
    // `keyPem` on another free port. Loopback only.
    bool start(const QHostAddress &address, quint16 port, const QByteArray &certPem, const QByteArray &keyPem,
               QString *error);
    void stop();
    quint16 port() const;
    quint16 tlsPort() const;
    bool isRegistered(const QString &exten) const;
    // REGISTER requests received for `exten`'s SIP account, with or without
    // (valid) credentials.
    int registerRequests(const QString &exten) const;
    // The contact URI registered for `exten`; empty when none.
    QString contactOf(const QString &exten) const;

    // Sends an INVITE to the registered softphone of `exten`; returns the
    // call's token, 0 when the extension has no registration.
    int invite(const QString &exten, const QString &fromNumber, const QString &fromName);
    void ringing(int token); // 180 to the softphone's INVITE
    void answer(int token);  // 200 with SDP; the far end starts playing
    // Ends a call: before the answer with `code` (486, 404, 480, 603), after
    // it with BYE; an INVITE we sent is cancelled.
    void end(int token, int code);
    // The far end puts the softphone on hold (sendonly) or takes it back.
    void hold(int token, bool held);
    // The far end sends an INFO inside the call with CSeq `cseq` (its own
    // later requests keep their count); false when there is no such
    // established call.
    bool sendInfo(int token, quint32 cseq);
    // A far end that lost its calls: it ends them without a BYE and takes a
    // transfer (202) without ever notifying its outcome.
    void setSilent(bool on);
    // The far end's BYE crosses the softphone's: an established call ended
    // here is ended on the SIP side only once the softphone's BYE comes,
    // and the far end's BYE goes out before the far end answers that one
    // (as when the client ends the call on the PBX's hang-up notice while
    // the far end's BYE is on its way).
    void setByesCross(bool on);
    // The far end's answer crosses the softphone's CANCEL: a ringing call of
    // the softphone that it cancels is answered (200) the moment the CANCEL
    // comes, before the stack takes it; the softphone then acknowledges the
    // answer and ends the call with BYE.
    void setCancelCross(bool on);
    // The status codes the far end's BYEs were answered with, in order.
    QList<int> byeAnswers() const;
    // Another branch answers the softphone's calls too, `delayMs` after
    // the moment `when` names (not for BeforeFinal).
    void setForkAnswer(SipForkAnswer when, int delayMs);
    // The other branches' answers, oldest first (the last 32).
    QList<SipForkRecord> forkAnswers() const;

    // What the far end plays: a tone (Hz, 0 = silence, negative = no RTP at
    // all) or a WAV file
    // (8 kHz mono 16-bit) when `wavPath` is set.
    void setPlayTone(int hz);
    void setPlayFile(const QString &wavPath);
    // The far end's codecs in order ("PCMA", "PCMU", "GSM", "G726", "G722");
    // false (and no change) when none is known.
    bool setCodecs(const QStringList &codecs);
    // Relative power (0..1) of `hz` in the last second the far end of
    // `token` received; -1 when there is no such call or nothing arrived.
    double receivedTonePower(int token, double hz) const;
    QString receivedDigits(int token) const;
    int callCount() const;
    // Packets the far end of `token` received from a wrong address or with
    // a wrong payload.
    quint64 droppedPackets(int token) const;
    // Audio packets the far end of `token` received from the softphone.
    quint64 receivedPackets(int token) const;

private:
    std::unique_ptr<PbxSipServerPrivate> d;
};
