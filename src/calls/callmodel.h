// The calls of the user, without widgets: one record per call line (ringing
// or active, on hold, in transfer, in error) with everything a line shows and
// every PBX id it carries, the call records handed to automatic actions and
// the local API, the join of the CTI server's reports with the phone's, line
// ids, the ringing counters, the current line and the queues paused for queue
// calls. It listens to the CTI client and to the phone's reports and tells
// what changed by signals; the line view shows the records, the call
// controller acts on them.
#pragma once

#include "automaticactions.h"
#include "calldirectory.h"
#include "callrules.h"
#include "ctilibtypes.h"
#include "mcticalldetails.h"
#include "pendingcalls.h"
#include "settings/mctiaction.h"
#include "settings/msettings.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>

class CallPhones;
class CtiLib;
class MSettingsStore;
class PbxSession;
class PhoneEvents;

// One call line as the user sees it.
struct CallLine {
    enum class Kind { Ringing, Active };
    // The status of an active line.
    enum Status { StatusError = -1, StatusStarting = 0, StatusInProgress = 1, StatusTransfer = 2, StatusEnded = 3 };
    // The one extra row a line shows: the queue or ring group that delivered
    // the call, the colleague a transferred call comes back from, or another
    // labelled text.
    enum class Info { None, Queue, Group, ReturnFrom, Other };

    qint64 id = -1;
    Kind kind = Kind::Ringing;
    QString callId;
    QString localChannel;
    QString remoteChannel;
    QString remoteNum;
    // The name shown: the directory's or the PBX's ("c2c: " in front of a
    // click-to-call's while it rings); empty shows the number.
    QString shownName;
    CTILIB::CallAttributeFlags flags; // the call's attributes, as it rang
    Info info = Info::None;
    QString infoLabel; // Other only
    QString infoText;
    int status = StatusStarting; // active lines
    QString transferTarget;      // status 2: where the call goes; may be empty
    QString errorText;           // status -1
    bool consultation = false;   // opened as the consultation call of an attended transfer
    bool held = false;           // the phone confirmed the line on hold
    quint32 holds = 0;           // hold confirmations so far (one held view each)
    bool failed = false;         // the call failed: its error shows for a while after it closes
    bool handedOn = false;       // a transfer took the call away: the line shows nowhere
    bool ending = false;         // hung up: it goes when the phone reports the end
    bool recordingOffered = false;
    bool recordingAllowed = false; // the PBX's in-call service report
    bool recording = false;
    quint64 order = 0; // arrival order among the lines

    bool isRinging() const { return kind == Kind::Ringing; }
    bool isActive() const { return kind == Kind::Active; }
    QString queueName() const { return info == Info::Queue ? infoText : QString(); }
    QString groupName() const { return info == Info::Group ? infoText : QString(); }
    QString returnFrom() const { return info == Info::ReturnFrom ? infoText : QString(); }
    // The name as a party's name: empty while it only repeats the number.
    QString partyName() const;
};
Q_DECLARE_METATYPE(CallLine)

// What a ringing call's balloon says.
struct CallAnnouncement {
    QString remoteNum;
    QString callerName;
    QString displayNum;
    bool clickToCall = false;
    // The queue or, without one, the ring group that delivered the call.
    QString queueName;
    QString groupName;
};
Q_DECLARE_METATYPE(CallAnnouncement)

class CallModel : public QObject
{
    Q_OBJECT
public:
    // What only the queues answer: a queue's name and the pause of all
    // queues (a queue call can pause them while it lasts).
    class Queues
    {
    public:
        virtual ~Queues() = default;
        // The name of a queue by its id; empty when unknown.
        virtual QString queueName(const QString &queueId) const = 0;
        virtual bool queuesPausedAny() const = 0;
        virtual void pauseQueuesForCalls(bool pause, const QString &reason) = 0;
    };

    // `mode`: the window's operating mode, fixed for its life. `session`
    // tells whether the user is logged in, what the PBX allows and its
    // service codes; `cti` is the CTI client whose call reports arrive here,
    // `phoneEvents` the phone's; `phones` tells which phone back-end exists;
    // `directory` tells extensions and contacts apart. All of them and
    // `queues` outlive this object.
    CallModel(MSETTINGS::AppMode mode, MSettingsStore &settings, const PbxSession &session, CtiLib &cti,
              const CallPhones &phones, PhoneEvents &phoneEvents, const CallDirectory &directory, Queues &queues,
              QObject *parent = nullptr);
    ~CallModel() override;

    MSETTINGS::AppMode mode() const { return appMode; }

    // --- the lines
    const CallLine *line(qint64 id) const;
    bool hasActiveLine(qint64 id) const;
    bool hasRingingLine(qint64 id) const;
    bool hasActiveLines() const;
    // Ids in ascending order.
    QList<qint64> activeLineIds() const;
    QList<qint64> ringingLineIds() const;
    // Held lines, in the order they were put on hold.
    const QList<qint64> &heldOrder() const { return heldLines; }
    bool isHeld(qint64 id) const { return heldLines.contains(id); }
    // The line in conversation the user acts on; -1 for none.
    qint64 currentLine() const { return current; }
    const QMap<qint64, MctiCallDetails> &callRecords() const { return records; }
    PendingCalls &pendingIncoming() { return pendingIncomingCalls; }
    PendingCalls &pendingOutgoing() { return pendingOutgoingCalls; }
    PendingCalls &pendingAnswered() { return pendingAnsweredCalls; }
    const CallRules::RingingCounters &ringingCounters() const { return counters; }
    bool hasQueuePauseFor(qint64 id) const { return queuePausedLines.contains(id); }
    // The record of the current call, left as it is without one.
    void getActiveCallInfo(MctiCallDetails &details) const;
    // The shown number and name of a line (the name empty while it only
    // repeats the number).
    QPair<QString, QString> getRemoteNumNameFromLineId(qint64 id) const;

    // --- line ids
    qint64 getLineIdFromChannel(const QString &channel) const;
    qint64 getLineIdFromLocalChannel(const QString &channel) const;
    qint64 findLineIdForChannel(const QString &channel, bool local, bool remote) const;
    // The PBX's reports own the lines (CTI-only mode, or desk-phone mode
    // without a driver); otherwise the phone does and numbers them.
    bool isCtiOwned() const;
    bool isExtenNum(const QString &number) const;
    bool isMServiceCode(const QString &number) const;

    // --- the pipeline
    void processIncomingCall(qint64 lineId, const QString &uid, const QString &remoteNum, const QString &remoteName,
                             const QString &remoteChannel, const QString &calledNum, const QString &localChannel,
                             CTILIB::CallAttributeFlags flags, const QString &queueName, const QString &groupName);
    void processOutgoingCall(qint64 lineId, const QString &uid, const QString &remoteNum, const QString &remoteName,
                             const QString &calledNum, const QString &localChannel, int status);
    void processAnsweredCall(qint64 lineId, const QString &uid, const QString &callerAccount,
                             const QString &calleeAccount, const QString &remoteNum, const QString &remoteName,
                             const QString &remoteChannel, const QString &calledNum, const QString &localChannel,
                             bool isCallee);
    // The call of the line is over: its line closes and its finished
    // action runs.
    void finalizeCall(qint64 lineId);
    // The line leaves without the call's end: a ringing line (forwarded,
    // ignored, missed) and an active line (hung up on the PBX's side).
    void closeRingingLine(qint64 lineId);
    void closeActiveLine(qint64 lineId);
    // Every line and record goes (end of session, phone released).
    void removeAllLines();
    void updateLineLocalInfo(qint64 lineId, const QString &localChannel);
    void updateLineRemoteInfo(qint64 lineId, const QString &remoteNum, const QString &remoteName,
                              const QString &remoteChannel = QString());
    // The balloon of a ringing call a phone reported before the CTI server.
    void processIncomingCallForBalloon(qint64 lineId, const QString &remoteNum, const QString &remoteName,
                                       CTILIB::CallAttributeFlags flags);

    // --- the phone's call reports: each joins the CTI server's report of
    // the same call, or waits for it and shows the line with the phone's
    // data meanwhile.
    void phoneIncomingCall(qint64 lineId, const QString &remoteNum, const QString &remoteName, bool announce);
    void phoneOutgoingCall(qint64 lineId, const QString &number, const QString &remoteName = QString());
    void phoneCallEstablished(qint64 lineId, const QString &remoteNum, const QString &remoteName);

    // --- what the call controller and the PBX's service reports change
    void setStatus(qint64 lineId, int status);
    // The line is being transferred to `target` (empty: not known yet); a
    // consultation line never shows it.
    void setTransferInProgress(qint64 lineId, const QString &target);
    void setConsultation(qint64 lineId, bool consultation);
    // The phone confirmed the line on hold (`held`) or in conversation again.
    void setHeld(qint64 lineId, bool held);
    // A transfer took the call away: the line shows nowhere until it ends.
    void handOn(qint64 lineId);
    // The user hung the active line up: it stays until the phone reports the
    // end. A report of the call's answer still on its way changes neither
    // its status nor the current line.
    void setEnding(qint64 lineId);
    void setCurrentLine(qint64 lineId);
    // The call failed with `text`: the line leaves, its view shows the error
    // for a while.
    void failLine(qint64 lineId, const QString &text);
    void setRecordingStatus(qint64 lineId, bool allowed, bool recording);
    // The user answered or refused a ringing call: its balloon goes.
    void dismissAnnouncement(qint64 lineId);
    // True while an active line exists; otherwise the current line is
    // cleared.
    bool checkForActiveCalls();

    // --- the CTI server's reports
    void onCtisIncomingCall(const IncomingCallEvent &event);
    void onCtisOutgoingCall(const OriginateCallEvent &event);
    void onCtisCallEstablished(const AnsweredCallEvent &event);
    void onCtisCallFinished(const FinishedCallEvent &event);
    void onCtisMissedCall(const MissedCallEvent &event);
    void onCtisColpUpdate(const ColpUpdateEvent &event);
    void onCtisCallLocalInfoUpdate(const CallLocalInfoUpdateEvent &event);
    void onChannelStatusRecvd(const ChannelStatus &status);

signals:
    // A line entered a kind: a new ringing or active line, or a ringing line
    // that became active (answered).
    void lineOpened(qint64 id);
    void lineChanged(qint64 id);
    // The line left; `line` is its last state.
    void lineClosed(const CallLine &line);
    void lineRenumbered(qint64 oldId, qint64 newId);
    // Every line is about to go at once.
    void linesClearing();
    // A ringing call to announce in a balloon, and the balloon of a line that
    // goes (answered, refused, ended). A transferred call coming back names
    // the colleague.
    void ringingAnnounced(qint64 id, const CallAnnouncement &announcement);
    void returnAnnounced(qint64 id, const QString &from);
    void announcementDismissed(qint64 id);
    // The PBX reported the call of a line finished; the line closes next.
    void finishedOnPbx(qint64 id);
    // A line is about to close.
    void closingIncomingLine(qint64 id);
    void closingActiveLine(qint64 id);
    // A line's connected party changed.
    void lineRemoteChanged(qint64 id, const QString &remoteNum, const QString &remoteName);
    // New missed calls to announce.
    void missedCallNotification();
    // An automatic action's event passed its gates.
    void automaticActionDue(MctiAction::MEvent event, const AutomaticActions::CallValues &values);

private:
    struct Party {
        bool isExtension = false;
        QString lookupNumber;
        QString displayName;
        QString company;
        QString unit;
    };
    Party resolveParty(const QString &remoteNum, const QString &remoteName) const;
    // The caller of a ringing call: display number (outside prefix gone for
    // callers that are no extension), shown name, company and unit.
    struct Caller {
        bool fromExtension = false;
        QString displayNum;
        QString shownName;
        QString company;
        QString unit;
    };
    Caller presentCaller(const QString &remoteNum, const QString &remoteName, CTILIB::CallAttributeFlags flags) const;
    bool hasDeskPhone() const;
    QString outsidePrefix() const;
    QString maskedName(const QString &name, const QString &number) const;
    QStringList getAccountNames() const;
    bool accountAccepted(const QString &account, bool strictMembership) const;
    // The same, logging the refusal (what the report was) at `where`.
    bool accountAccepted(const QString &account, bool strictMembership, const char *where, const char *refusal) const;

    void openRingingLine(qint64 lineId, const QString &callId, const QString &remoteName, const QString &remoteNum,
                         CTILIB::CallAttributeFlags flags, const QString &remoteChannel, const QString &localChannel,
                         const QString &queueName, const QString &groupName);
    void announce(qint64 lineId, const QString &remoteNum, const QString &callerName, const QString &displayNum,
                  bool clickToCall, const QString &queueName, const QString &groupName);
    void openActiveLine(qint64 lineId, const QString &callId, const QString &remoteNum, const QString &remoteName,
                        int status, const QString &remoteChannel, const QString &localChannel, const QString &queueName,
                        const QString &groupName);
    CallLine *find(qint64 id);
    // Takes the line out and says so; false when there was none.
    bool takeLine(qint64 id);
    void lineEnded(qint64 lineId);
    AutomaticActions::Gates gates(int event) const;
    void triggerAutomaticActions(MctiAction::MEvent event, const QString &callerNum, const QString &callerName,
                                 const QString &uid, const QString &companyName, const QString &unitName,
                                 const QString &calledNum, const QString &queueName, const QString &groupName);

    // The phone's reports.
    void onPhoneRinging(qint64 lineId, const QString &remoteNum, const QString &remoteName, bool announce);
    void onPhoneEstablished(qint64 lineId, const QString &remoteNum, const QString &remoteName);
    void onPhoneFinished(qint64 lineId);
    void onPhoneCanceled(qint64 lineId);
    void onPhoneMissed(qint64 lineId);
    void emulateMissedCallNotice();

    const MSETTINGS::AppMode appMode;
    MSettingsStore &settings;
    const PbxSession &session;
    CtiLib &ctiClient;
    const CallPhones &phones;
    const CallDirectory &dir;
    Queues &queues;

    QMap<qint64, CallLine> lines;
    QList<qint64> heldLines;
    QMap<qint64, MctiCallDetails> records;
    PendingCalls pendingIncomingCalls;
    PendingCalls pendingAnsweredCalls;
    PendingCalls pendingOutgoingCalls;
    qint64 current = -1;
    CallRules::RingingCounters counters;
    // Lines for which call handling paused the queues.
    QList<qint64> queuePausedLines;
    quint64 nextOrder = 0;
};
