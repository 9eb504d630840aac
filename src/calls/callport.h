// What the call controller needs beyond the call model: the back-ends its
// commands go to (softphone engine, desk-phone driver, CTI library) and the
// user it asks and tells (the number field, the number dialogs, questions and
// notices). The window's port drives the real ones; tests hand in a fake that
// records what would have been sent and answers the questions.
#pragma once

#include "settings/msettings.h"

#include <QString>
#include <QtGlobal>

class PromptSubject;

namespace CallControlRules
{

// The back-end an action goes to.
enum class Route { None, Engine, DeskPhone, Cti };

// The operating mode and which phone back-ends exist right now.
struct Backends {
    MSETTINGS::AppMode mode = MSETTINGS::AppModeCtiOnly;
    bool deskPhone = false; // a desk-phone driver exists
    bool engine = false;    // a softphone engine exists

    // The phone owns the lines: softphone mode, or desk-phone mode with a driver.
    bool phonePath() const
    {
        return mode == MSETTINGS::AppModeSoftphone || (mode == MSETTINGS::AppModeDeskPhone && deskPhone);
    }
    bool softphone() const { return mode == MSETTINGS::AppModeSoftphone && engine; }
    bool deskPhoneDriver() const { return mode == MSETTINGS::AppModeDeskPhone && deskPhone; }
};

} // namespace CallControlRules

// The transfer under way: at most one of the two held lines is set.
struct TransferState {
    qint64 blindLine = -1;   // held, waiting for the target of a blind transfer
    qint64 heldLine = -1;    // held line of an attended transfer
    qint64 consultLine = -1; // the consultation call of that transfer
    QString consultNumber;   // the number dialled for it

    bool pending() const { return blindLine != -1 || heldLine != -1; }
    void resetAllTransferFlags() { *this = TransferState(); }
    bool operator==(const TransferState &o) const
    {
        return blindLine == o.blindLine && heldLine == o.heldLine && consultLine == o.consultLine &&
               consultNumber == o.consultNumber;
    }
};

// One command for a back-end.
struct CallCommand {
    enum Kind {
        Hangup,           // line (CTI: the call id)
        Answer,           // line
        Refuse,           // line (CTI: the ringing line's call id)
        StopRinging,      // line
        Park,             // line (CTI: the call id)
        Hold,             // line
        Retrieve,         // line
        Record,           // line
        Dtmf,             // line, number = the digit
        InitAttended,     // line (desk phone: hold for an attended transfer)
        BlindTransfer,    // line, number (CTI: redirect of the remote channel)
        CompleteTransfer, // line = held line, other = consultation line
        SecondCall,       // line = held line, number
        Redirect,         // line (ringing), number (CTI: the ringing line's call id)
        FastTransfer,     // line
        Join,             // line = held line, other = active line
        Dial,             // number (a new call from the phone)
        ClickToCall,      // number, prefix (CTI: the PBX calls the user's phone, then the number)
        BusyTone,         // the engine's busy tone (the congestion tone stops)
        CongestionTone,   // the engine's congestion tone (the busy tone stops)
        QueryDuration,    // line: the engine reports the call's duration
        QueryPeakLevel,   // line: the engine reports the microphone level
        FollowParty,      // line, number, name: the desk phone's driver learns the line's new party
        Release,          // line: the PBX ended its call; so does the engine, unless it has
    };
    Kind kind = Hangup;
    CallControlRules::Route route = CallControlRules::Route::None;
    qint64 line = -1;
    qint64 other = -1;
    QString number;
    QString name;
    QString callId;  // CTI: the call the command names
    QString channel; // CTI: the channel a blind transfer redirects
    int prefix = 0;  // ClickToCall: CTILIB::NumberOutgoingPrefix
};

class CallPort
{
public:
    virtual ~CallPort() = default;

    // --- the back-ends
    virtual CallControlRules::Backends backends() const = 0;
    // The CTI client is connected.
    virtual bool ctiConnected() const = 0;
    // Sends a command; false when it was not sent or the back-end refused it.
    virtual bool send(const CallCommand &command) = 0;
    // Softphone line state.
    virtual bool engineLineLive(qint64 line) const = 0; // active or in session progress
    virtual bool engineLineActive(qint64 line) const = 0;

    // --- the user
    // The number field asks for a transfer target (tool tip, placeholder, focus).
    virtual void promptForTarget() = 0;
    virtual void clearPlaceholder() = 0;
    virtual void clearNumberField() = 0;
    // The number field gets the focus, with its placeholder as `prompt` says.
    enum class FieldPrompt { Keep, None, Target };
    virtual void focusNumberField(FieldPrompt prompt) = 0;
    // The busy prompt: true to go on.
    virtual bool confirmBusyTarget(const QString &number) = 0;
    enum class NumberDialog { BlindTransfer, AttendedTransfer, Forward };
    // One of the number dialogs: false when cancelled.
    virtual bool askNumber(NumberDialog dialog, QString *number) = 0;
    // The question before a new call while another line is live; `closing`:
    // that line is still being set up and would be hung up. `about`: the
    // ringing call the new call answers, whose going closes the question as
    // declined; null for a call placed. True to go on.
    virtual bool confirmNewCall(bool closing, PromptSubject *about) = 0;
    // A notice to the user (desk phone refused, engine refused).
    virtual void showError(qint64 line, const QString &text) = 0;
};
