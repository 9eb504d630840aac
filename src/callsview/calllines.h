// The call lines as the main window shows them: the stack of line widgets
// (ringing, active, on hold, and the booked lines put there from outside),
// the four line buttons, the call balloons, and the number field's and call
// button's enabled state. Everything shown is built from the call model's
// signals; the widgets' and balloons' buttons go to the call controller.
// Four places and four call balloons at most: a ringing call that finds every
// place taken is counted on the last button and shown, oldest first, once a
// place frees up.
#pragma once

#include "calls/callmodel.h"
#include "session/sessionrules.h"
#include "widgets/balloon.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <map>

class BalloonBoard;
class CallController;
class CallPhones;
class CustomLineEdit;
class MSettingsStore;
class PbxSession;
class PhoneEvents;
class QPushButton;
class QSpacerItem;
class QStackedWidget;
class QWidget;
class wdgActiveLine;
class wdgBalloonMessage;
class wdgIncomingCallLine;
class wdgOnHoldLine;

class CallLines : public QObject
{
    Q_OBJECT
public:
    using RingingLine = wdgIncomingCallLine;
    using ActiveLine = wdgActiveLine;
    using BalloonWidget = wdgBalloonMessage;
    using HeldLine = wdgOnHoldLine;

    // The main form's widgets this object drives.
    struct Widgets {
        CustomLineEdit *edtCallerNumber = nullptr;
        QPushButton *btnStartAudioCall = nullptr;
        QList<QPushButton *> lineButtons;      // btnLine1 to btnLine4
        QWidget *wdgLines = nullptr;           // their container, restyled on change
        QStackedWidget *vLineLayout = nullptr; // the stack of line widgets
        QWidget *lineParent = nullptr;         // parent of new line widgets (the window)
        BalloonBoard *balloons = nullptr;      // the window's open balloons
    };
    // What only the window answers: whether the PBX knows the user's mobile
    // number (the active lines then offer to ring it too).
    class Host
    {
    public:
        virtual ~Host() = default;
        virtual bool mobileNumberKnown() const = 0;
    };

    // The lines of `model`, their buttons acting through `controller`;
    // `phoneEvents` brings the engine's call timers and microphone levels;
    // `phones` tells which back-end exists, `session` when the number field
    // may dial. All of them and `host` outlive this object.
    CallLines(const Widgets &widgets, CallModel &model, CallController &controller, PhoneEvents &phoneEvents,
              const MSettingsStore &settings, const PbxSession &session, const CallPhones &phones, Host &host,
              QObject *parent = nullptr);
    ~CallLines() override;

    // --- what is shown (diagnostics and tests)
    const QMap<qint64, RingingLine *> &ringingLines() const { return incomingLinesMap; }
    const QMap<qint64, ActiveLine *> &activeLines() const { return activeLinesMap; }
    // Held lines by line id.
    const QMap<qint64, HeldLine *> &heldLines() const { return onHoldLinesMap; }
    BalloonWidget *balloon(Balloon::BalloonType type, qint64 lineId) const;
    int balloonCount() const;
    static constexpr int MaxShownLines = 4;
    static constexpr int MaxCallBalloons = 4;
    // Ringing calls waiting for a place in the stack.
    int waitingRingingCount() const { return int(waitingOrder.size()); }
    bool isRingingWaiting(qint64 lineId) const { return waiting.contains(lineId); }
    // The stack of line widgets (booked lines are added to it from outside).
    QStackedWidget *lineStack() const { return ui.vLineLayout; }

    // The engine's report of a line's call duration, shown by its active
    // widget and by its held widget; its microphone level, shown by the
    // active widget. A line without widgets shows nothing.
    void showCallDuration(qint64 lineId, int seconds);
    void showOutgoingPeakLevel(qint64 lineId, int level);

    // Shows the line at a position of the stack (the first one for a
    // position that has none).
    void showPosition(int position);

    // The line area keeps the room of the widest line this mode shows, for
    // an ordinary caller, whether a line is shown or not: a window fitted to
    // its form keeps its width when a call comes. Worked out from the fonts
    // the window's style gives the lines now (again after a change of fonts)
    // and their fixed parts (LineRoom).
    void keepRoomForLines();
    // That room's width (0 before it is kept).
    int keptLineRoom() const;

    // Refreshes the properties of the four line buttons.
    void updateLinesButtonStatus();
    void onLineStatusChanged();

private:
    // --- the model's news
    void onLineOpened(qint64 id);
    void onLineChanged(qint64 id);
    void onLineClosed(const CallLine &line);
    void onLineRenumbered(qint64 oldId, qint64 newId);
    void displayIncomingCallBalloon(qint64 id, const CallAnnouncement &announcement);
    void onReturnAnnounced(qint64 id, const QString &from);
    void hideBaloon(qint64 lineId);
    void onSessionStarted(const SessionRules::SessionStart &session);
    void onSessionEnded();

    // --- ringing lines
    void openIncomingLineWdg(const CallLine &line);
    void applyRinging(RingingLine *w, const CallLine &line);
    void closeWdgIncomingLine(qint64 id);
    // --- active and held lines
    void openActiveLineWdg(const CallLine &line);
    ActiveLine *makeActive(const CallLine &line, bool largeFont);
    void applyActive(ActiveLine *w, const CallLine &line);
    void applyHold(ActiveLine *w, const CallLine &line);
    void setupActiveLine(ActiveLine *line, int index);
    // Closes the active and held widgets of a line; without removeActiveWdg
    // the active widget is only let go of and stays shown.
    void closeWdgActiveLine(qint64 id, bool removeActiveWdg);
    void closeHeldWidget(qint64 id);
    void dropWidget(QWidget *w);
    // An active line's error display is over: its widget goes.
    void onErrorCallTimerElapsed(ActiveLine *w);

    // --- balloons
    BalloonWidget *openBalloon(const QString &message, const Balloon::IncomingCallBaloonInfo &info);
    int openCallBalloons() const;
    bool phoneApi() const;

    // --- the stack
    bool stackFull() const;
    int takeOutOfStack(QWidget *w);
    void activateLineWdg(QWidget *w);
    int removeLineWdg(QWidget *w);
    void addLineWdg(QWidget *w, int index);
    // Forgets a waiting ringing call; false when it was not waiting.
    bool dropWaiting(qint64 lineId);
    // Shows waiting ringing calls in the places freed since, a moment later
    // (a burst of calls that end frees and fills places once, not per call).
    void schedulePromotion();
    void promoteWaitingRinging();
    // The line buttons' text and hint for the waiting calls.
    void showWaitingCount();

    Widgets ui;
    CallModel &model;
    CallController &controller;
    const MSettingsStore &settings;
    const CallPhones &phones;
    Host &host;

    QMap<qint64, ActiveLine *> activeLinesMap;
    QMap<qint64, RingingLine *> incomingLinesMap;
    QMap<qint64, HeldLine *> onHoldLinesMap;
    // The recording state each active widget was last given.
    QHash<qint64, QPair<bool, bool>> shownRecording;
    // The hold confirmation each held widget was made for.
    QHash<qint64, quint32> shownHolds;
    // Ringing calls without a place yet, by arrival.
    QHash<qint64, quint64> waiting;
    std::map<quint64, qint64> waitingOrder; // arrival order -> line id
    QTimer promotionTimer;
    // The room kept for the lines beside the stack (in the line area's grid).
    QSpacerItem *lineRoom = nullptr;
};
