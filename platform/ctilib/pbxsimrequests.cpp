// The requests of a logged-in client: a table from the request's name to its
// handler and to what the request needs first (an active desk phone, a call of
// the desk phone), and one handler per request.
#include "pbxsimulator.h"
#include "pbxsimulator_p.h"

#include "ctijson.h"

#include <QHash>
#include <QJsonArray>
#include <QRegularExpression>
#include <QTimer>

// Each request of a logged-in session passes through handleCommand, which finds the request's
// entry with requestHandler, checks what the entry needs and then calls the handler through its
// member pointer. Desk-phone entries need deskPhoneActive for the session, and call entries also
// need a call leg of the user found from "cstaId", which fills r.call and r.leg before the handler
// runs. A handler returns true when the request is accepted and answers with events to the
// session, to all sessions of a user or to everyone; on refusal it returns false with a short
// error name in *error. Statistics and report figures are not stored anywhere: they are worked out
// from qHash of the queue or member id plus the period, so the same inputs give the same numbers.
const SimRequestHandler *PbxSimulator::requestHandler(const QString &cmd)
{
    using Sim = PbxSimulator;
    using H = SimRequestHandler;
    // Built once, on the first call; the returned pointers point into this static table and stay
    // valid from then on. Some entries share one handler, which then branches on r.cmd: the
    // contact requests, hangupCall and refuseCall, phoneHold and phoneResume, markVoicemail and
    // deleteVoicemail.
    static const QHash<QString, H> table = {
        // directories and states
        {QStringLiteral("getIdentities"), {&Sim::reqIdentities, H::Session}},
        {QStringLiteral("getPhonebooks"), {&Sim::reqPhonebooks, H::Session}},
        {QStringLiteral("getExtenStatus"), {&Sim::reqExtenStatus, H::Session}},
        {QStringLiteral("getServiceStatus"), {&Sim::reqServiceStatus, H::Session}},
        {QStringLiteral("getPeerList"), {&Sim::reqNothing, H::Session}},
        {QStringLiteral("chatDisplayed"), {&Sim::reqNothing, H::Session}},
        {QStringLiteral("chatOpen"), {&Sim::reqNothing, H::Session}},
        {QStringLiteral("chatClose"), {&Sim::reqNothing, H::Session}},
        {QStringLiteral("getRebranding"), {&Sim::reqNothing, H::Session}},
        {QStringLiteral("getCdr"), {&Sim::reqCdr, H::Session}},
        {QStringLiteral("addContact"), {&Sim::reqContact, H::Session}},
        {QStringLiteral("updateContact"), {&Sim::reqContact, H::Session}},
        {QStringLiteral("deleteContact"), {&Sim::reqContact, H::Session}},
        {QStringLiteral("sendSms"), {&Sim::reqSendSms, H::Session}},
        // calls of the CTI server
        {QStringLiteral("newCall"), {&Sim::reqNewCall, H::Session}},
        {QStringLiteral("hangupCall"), {&Sim::reqHangupCall, H::Session}},
        {QStringLiteral("refuseCall"), {&Sim::reqHangupCall, H::Session}},
        {QStringLiteral("parkCall"), {&Sim::reqParkCall, H::Session}},
        {QStringLiteral("redirectCall"), {&Sim::reqRedirectCall, H::Session}},
        // desk phone
        {QStringLiteral("phoneGetDnd"), {&Sim::reqPhoneGetDnd, H::Session}},
        {QStringLiteral("phoneMakeCall"), {&Sim::reqPhoneMakeCall, H::DeskPhone}},
        {QStringLiteral("phonePressKeys"), {&Sim::reqPhonePressKeys, H::DeskPhone}},
        {QStringLiteral("phoneAnswer"), {&Sim::reqPhoneAnswer, H::DeskPhoneCall}},
        {QStringLiteral("phoneHangup"), {&Sim::reqPhoneHangup, H::DeskPhoneCall}},
        {QStringLiteral("phoneHold"), {&Sim::reqPhoneHold, H::DeskPhoneCall}},
        {QStringLiteral("phoneResume"), {&Sim::reqPhoneHold, H::DeskPhoneCall}},
        {QStringLiteral("phoneTransfer"), {&Sim::reqPhoneTransfer, H::DeskPhoneCall}},
        {QStringLiteral("phoneSendDtmf"), {&Sim::reqPhoneSendDtmf, H::DeskPhoneCall}},
        // chat and presence
        {QStringLiteral("chatSend"), {&Sim::reqChatSend, H::Session}},
        {QStringLiteral("chatComposing"), {&Sim::reqChatComposing, H::Session}},
        {QStringLiteral("setPresence"), {&Sim::reqSetPresence, H::Session}},
        {QStringLiteral("getChatHistory"), {&Sim::reqChatHistory, H::Session}},
        // services
        {QStringLiteral("setService"), {&Sim::reqSetService, H::Session}},
        // voicemail
        {QStringLiteral("getVoicemail"), {&Sim::reqVoicemail, H::Session}},
        {QStringLiteral("getMailboxStatus"), {&Sim::reqMailboxStatus, H::Session}},
        {QStringLiteral("downloadVoicemail"), {&Sim::reqDownloadVoicemail, H::Session}},
        {QStringLiteral("markVoicemail"), {&Sim::reqMarkVoicemail, H::Session}},
        {QStringLiteral("deleteVoicemail"), {&Sim::reqMarkVoicemail, H::Session}},
        // queues and statistics
        {QStringLiteral("pauseQueues"), {&Sim::reqPauseQueues, H::Session}},
        {QStringLiteral("addQueueMember"), {&Sim::reqAddQueueMember, H::Session}},
        {QStringLiteral("removeQueueMember"), {&Sim::reqRemoveQueueMember, H::Session}},
        {QStringLiteral("getQueuesStats"), {&Sim::reqQueuesStats, H::Session}},
        {QStringLiteral("getQueuePeriodicStats"), {&Sim::reqQueuePeriodicStats, H::Session}},
        {QStringLiteral("getOperatorPeriodicStats"), {&Sim::reqOperatorPeriodicStats, H::Session}},
        {QStringLiteral("getCCReport"), {&Sim::reqCCReport, H::Session}},
    };
    // Any other request whose name starts with "phone": the desk phone's
    // checks first (authorized, a call of the user), then UnknownCommand.
    static const H unknownPhoneRequest{&Sim::reqPhoneUnknown, H::DeskPhoneCall};
    const auto it = table.constFind(cmd);
    if (it != table.constEnd())
        return &it.value();
    // The prefix test is case-sensitive, so "PhoneFoo" gets nullptr, which handleCommand turns
    // into UnknownCommand at once, without the desk phone's checks.
    return cmd.startsWith(QLatin1String("phone")) ? &unknownPhoneRequest : nullptr;
}

namespace
{

// The period and the span of a statistics request ("from" and "to" default
// to today so far).
bool readStatsPeriod(const SimRequest &r, int *period, QDateTime *from, QDateTime *to, QString *error)
{
    *period = r.integer("period", -1);
    // A missing period reads as -1 and is refused; accepted periods are 0 to 9 inclusive.
    if (*period < 0 || *period > 9) {
        *error = QStringLiteral("InvalidPeriod");
        return false;
    }
    // A failed read leaves its own error text in *error; from and to are not compared with each
    // other, so a span that ends before it starts passes.
    if (!CtiJson::readDateTime(r.args, "from", *from, error) || !CtiJson::readDateTime(r.args, "to", *to, error))
        return false;
    // A "from" that comes back invalid becomes midnight today; an invalid "to" becomes now.
    if (!from->isValid())
        *from = QDateTime(QDate::currentDate(), QTime(0, 0));
    if (!to->isValid())
        *to = QDateTime::currentDateTime();
    return true;
}

} // namespace

bool PbxSimulator::handleCommand(SimSession *s, const QString &cmd, const QJsonObject &args, QString *error)
{
    const QString key = s->userKey;
    // The request is built before the lookup, so every handler reads the session, the name, the
    // arguments, the user key and a reference to the user's data from one place.
    SimRequest r{s, cmd, args, key, m_data.users[key]};
    const SimRequestHandler *h = requestHandler(cmd);
    if (!h) {
        *error = QStringLiteral("UnknownCommand");
        return false;
    }
    // The desk phone is checked before any call lookup: an unauthorized session always gets
    // PhoneNotAuthorized, even when "cstaId" names no call.
    if (h->needs != SimRequestHandler::Session && !deskPhoneActive(s)) {
        *error = QStringLiteral("PhoneNotAuthorized");
        return false;
    }
    if (h->needs == SimRequestHandler::DeskPhoneCall) {
        // The call is searched among the user's legs only, and r.leg tells which of the two legs
        // is the user's, so call handlers never act on another user's call.
        r.call = findCallOfUserLeg(key, r.str("cstaId"), &r.leg);
        if (!r.call) {
            *error = QStringLiteral("NoSuchCall");
            return false;
        }
    }
    // Calls the handler through its pointer to member; its result and *error become the result of
    // the request.
    return (this->*h->run)(r, error);
}

// --- directories and states ---------------------------------------------------------------------

bool PbxSimulator::reqIdentities(SimRequest &r, QString *)
{
    sendEvent(r.session, QStringLiteral("identities"),
              {{QStringLiteral("identities"), CtiJson::listToJson(r.user.identities)}});
    return true;
}

bool PbxSimulator::reqPhonebooks(SimRequest &r, QString *)
{
    // Without "flags" every phonebook is sent.
    sendPhonebooks(r.session, r.integer("flags", CTILIB::PhonebookAll));
    return true;
}

// Joins the statuses with commas by hand: with three extensions the text is {"statuses":[a,b,c]},
// and with none it is {"statuses":[]}.
bool PbxSimulator::reqExtenStatus(SimRequest &r, QString *)
{
    // Written as text: five thousand statuses make a document slowly.
    QByteArray data = "{\"statuses\":[";
    bool first = true;
    for (const SimExtension &x : m_data.extensions) {
        if (!first)
            data += ',';
        first = false;
        CtiJson::appendJsonText(data, buddyStatus(x));
    }
    data += "]}";
    // The finished text goes out as one event, so the statuses are never turned into a JSON
    // document.
    send(r.session, CtiProtocol::encodeEventText(QStringLiteral("extenStatusMap"), data));
    return true;
}

bool PbxSimulator::reqServiceStatus(SimRequest &r, QString *)
{
    sendServices(r.key);
    return true;
}

// Requests the PBX accepts and has nothing to answer for.
bool PbxSimulator::reqNothing(SimRequest &, QString *)
{
    return true;
}

bool PbxSimulator::reqCdr(SimRequest &r, QString *)
{
    sendCdr(r.key);
    return true;
}

// addContact, updateContact, deleteContact: the user's personal contacts.
bool PbxSimulator::reqContact(SimRequest &r, QString *error)
{
    PhoneBookEntry e;
    // An entry that does not parse ends the request with the error set by fromJson, before any
    // change is made.
    if (!CtiJson::fromJson(r.args.value(QLatin1String("entry")), e, error))
        return false;
    QList<PhoneBookEntry> &mine = m_data.personalContacts[r.key];
    int index = -1;
    // An entry with an empty id never matches; if several stored entries share the id, the last
    // one wins.
    for (int i = 0; i < mine.size(); ++i) {
        if (!e.id.isEmpty() && mine.at(i).id == e.id)
            index = i;
    }
    if (r.cmd == QLatin1String("addContact")) {
        // An add that has no id, or whose id is already taken, gets a new one from the counter:
        // with m_counter at 4 the entry becomes "pc-5".
        if (e.id.isEmpty() || index >= 0)
            e.id = QStringLiteral("pc-%1").arg(++m_counter);
        e.lastModified = QDateTime::currentMSecsSinceEpoch();
        mine.append(e);
    } else if (index < 0) {
        *error = QStringLiteral("NoSuchContact");
        return false;
    } else if (r.cmd == QLatin1String("updateContact")) {
        e.lastModified = QDateTime::currentMSecsSinceEpoch();
        // The whole entry is replaced by the one sent, with a new modification time.
        mine[index] = e;
    } else {
        mine.removeAt(index);
    }
    // After any change every session of the same user is sent the phonebooks again, with the
    // PhonebookPbx flag.
    for (SimSession *other : sessionsOf(r.key))
        sendPhonebooks(other, CTILIB::PhonebookPbx);
    return true;
}

bool PbxSimulator::reqSendSms(SimRequest &r, QString *error)
{
    // Fails with SmsNotAvailable unless the lowest bit of the capabilities is set.
    if (!(m_data.capabilities & 0x1)) {
        *error = QStringLiteral("SmsNotAvailable");
        return false;
    }
    const QString destination = r.str("destination").trimmed();
    const QString text = r.str("text");
    // Only an optional leading plus and 1 to 32 digits: trimming removes outer spaces only, so
    // "+33 1" is refused.
    static const QRegularExpression dialable(QStringLiteral("^\\+?[0-9]{1,32}$"));
    if (!dialable.match(destination).hasMatch()) {
        *error = QStringLiteral("InvalidDestination");
        return false;
    }
    // The limit counts UTF-8 bytes, not characters: 80 characters of two bytes each pass, 81 do
    // not.
    if (text.isEmpty() || text.toUtf8().size() > 160) {
        *error = QStringLiteral("InvalidText");
        return false;
    }
    const SimSms sms{r.key, destination, text};
    // The message is kept in m_sentSms and traced to the session; no event is sent back to the
    // client.
    m_sentSms.append(sms);
    trace(r.session, QStringLiteral("smsSent"),
          {{QStringLiteral("destination"), destination}, {QStringLiteral("text"), text}});
    return true;
}

// --- calls of the CTI server --------------------------------------------------------------------

bool PbxSimulator::reqNewCall(SimRequest &r, QString *error)
{
    const QString number = r.str("number").trimmed();
    // The length is counted in QString units, so 64 characters is the most accepted.
    if (number.isEmpty() || number.size() > 64) {
        *error = QStringLiteral("InvalidNumber");
        return false;
    }
    // value() yields a default extension when the user's extension is unknown, and its name is
    // used as the caller's name.
    const SimExtension x = m_data.extensions.value(r.user.extension);
    // The call starts from the user's own extension; the request succeeds only when startCall
    // returns a call.
    return startCall(r.user.extension, r.user.extension, x.name(), number, CTILIB::CallAttrInternal, QString(), true) !=
           nullptr;
}

// hangupCall and refuseCall.
bool PbxSimulator::reqHangupCall(SimRequest &r, QString *error)
{
    int leg = -1;
    // The id is tried as a call id first and then as a channel, both among the user's own legs.
    SimCall *c = findCallOfUserLeg(r.key, r.str("callId"), &leg);
    if (!c)
        c = findCallOfUserLeg(r.key, r.str("channel"), &leg);
    if (!c) {
        *error = QStringLiteral("NoSuchCall");
        return false;
    }
    // refuseCall ends the leg with CALL_REJECTED, hangupCall with NORMAL_CLEARING.
    endCall(c, leg,
            r.cmd == QLatin1String("refuseCall") ? QStringLiteral("CALL_REJECTED") : QStringLiteral("NORMAL_CLEARING"));
    return true;
}

bool PbxSimulator::reqParkCall(SimRequest &r, QString *error)
{
    int leg = -1;
    SimCall *c = findCallOfUserLeg(r.key, r.str("callId"), &leg);
    // Only a call in conversation can be parked: a ringing call also gets NoSuchCall, and unlike
    // hangupCall no channel is tried.
    if (!c || c->state != SimCall::Up) {
        *error = QStringLiteral("NoSuchCall");
        return false;
    }
    park(c, leg);
    return true;
}

bool PbxSimulator::reqRedirectCall(SimRequest &r, QString *error)
{
    const QString target = r.str("target");
    const QString number = r.str("number").trimmed();
    SimCall *c = findCall(target);
    if (!c || number.isEmpty()) {
        *error = QStringLiteral("NoSuchCall");
        return false;
    }
    // The target names the other party's channel (blind transfer) or the
    // call (forward of a ringing call): the user's own leg is redirected.
    int leg = c->legs[0].userKey == r.key ? 0 : (c->legs[1].userKey == r.key ? 1 : -1);
    if (leg < 0) {
        *error = QStringLiteral("NotYourCall");
        return false;
    }
    redirect(c, leg, number);
    return true;
}

// --- desk phone ---------------------------------------------------------------------------------

bool PbxSimulator::reqPhoneGetDnd(SimRequest &r, QString *)
{
    SimSession *s = r.session;
    // Worked out again on every request, so a change of app mode or of the user's right can also
    // take the authorization away.
    s->phoneAuthorized = r.user.deskPhoneAuthorized && s->appMode == CTILIB::AppModeDeskPhone;
    sendEvent(s, QStringLiteral("phoneApiAuthorized"), {{QStringLiteral("authorized"), s->phoneAuthorized}});
    if (s->phoneAuthorized) {
        // DND is reported on only for state 2; a user without a "dnd" entry gets the default
        // status and so reads as off.
        sendEvent(s, QStringLiteral("phoneDnd"),
                  {{QStringLiteral("on"), r.user.services.value(QStringLiteral("dnd")).state == 2}});
    }
    return true;
}

bool PbxSimulator::reqPhoneMakeCall(SimRequest &r, QString *error)
{
    const QString number = r.str("number").trimmed();
    if (number.isEmpty() || number.size() > 64) {
        *error = QStringLiteral("InvalidNumber");
        return false;
    }
    // Same checks and call as newCall, from the user's own extension.
    return startCall(r.user.extension, r.user.extension, m_data.extensions.value(r.user.extension).name(), number,
                     CTILIB::CallAttrInternal, QString(), true) != nullptr;
}

bool PbxSimulator::reqPhonePressKeys(SimRequest &r, QString *error)
{
    QStringList keys;
    if (!CtiJson::readStringList(r.args, "keys", keys, error))
        return false;
    // DND keys can appear anywhere in the list, and if both are present DNDOn wins; the status is
    // stored as type "phone", state 2 for on and 0 for off.
    if (keys.contains(QLatin1String("DNDOn")) || keys.contains(QLatin1String("DNDOff"))) {
        const bool on = keys.contains(QLatin1String("DNDOn"));
        ServiceStatus st{QStringLiteral("dnd"), QStringLiteral("phone"), QString(), on ? 2 : 0};
        r.user.services.insert(st.service, st);
        // The DND change goes to every session of the user, followed by the whole service list.
        sendEventToUser(r.key, QStringLiteral("phoneDnd"), {{QStringLiteral("on"), on}});
        sendServices(r.key);
        return true;
    }
    // The digits run up to the first POUND: ["TRANSFER","1","2","POUND","9"] gives "12". The first
    // of the user's legs found in m_calls is redirected, whatever the call's state.
    if (keys.size() >= 2 && keys.first() == QLatin1String("TRANSFER")) {
        QString digits;
        for (int i = 1; i < keys.size() && keys.at(i) != QLatin1String("POUND"); ++i)
            digits += keys.at(i);
        for (SimCall *c : m_calls) {
            for (int leg = 0; leg < 2; ++leg) {
                if (c->legs[leg].userKey == r.key && !digits.isEmpty()) {
                    redirect(c, leg, digits);
                    return true;
                }
            }
        }
    }
    // Only the list made of a single TRANSFER gets here with effect; ["TRANSFER","POUND"] gives no
    // digits, skips both branches and ends as a display key.
    if (keys == QStringList{QStringLiteral("TRANSFER")}) {
        // The transfer key alone, with one call held and another in
        // conversation, completes an attended transfer: the two far ends now
        // talk to each other and both of the user's calls end as transferred.
        SimCall *calls[2] = {nullptr, nullptr}; // held, in conversation
        int legs[2] = {-1, -1};
        for (SimCall *c : m_calls) {
            for (int leg = 0; leg < 2; ++leg) {
                if (c->legs[leg].userKey != r.key || c->state != SimCall::Up)
                    continue;
                // A held leg goes to slot 0, any other leg in conversation to slot 1; in each slot
                // the first call found is kept.
                const int slot = c->legs[leg].held ? 0 : 1;
                if (!calls[slot]) {
                    calls[slot] = c;
                    legs[slot] = leg;
                }
            }
        }
        // Without both a held call and a call in conversation the keys have no effect, and the
        // request still succeeds.
        if (!calls[0] || !calls[1])
            return true;
        for (int i = 0; i < 2; ++i) {
            SimCall *x = calls[i];
            // The timer is stopped before the legs close, and the user's leg gets its finished
            // event with TRANSFERRED; then the far end's leg loses its user key before closeLegs
            // runs.
            x->timer->stop();
            x->endReason = QStringLiteral("TRANSFERRED");
            sendLegEvents(x, legs[i], QStringLiteral("finished"), QStringLiteral("TRANSFERRED"), true);
            x->legs[1 - legs[i]].userKey.clear();
            closeLegs(x);
        }
        return true;
    }
    return true; // other keys only reach the phone's display
}

bool PbxSimulator::reqPhoneAnswer(SimRequest &r, QString *error)
{
    // Only the called side (leg 1) of a ringing call can answer: a user who placed the call is on
    // leg 0 and gets NotRinging.
    if (r.call->state != SimCall::Ringing || r.leg != 1) {
        *error = QStringLiteral("NotRinging");
        return false;
    }
    answerCall(r.call);
    return true;
}

bool PbxSimulator::reqPhoneHangup(SimRequest &r, QString *)
{
    endCall(r.call, r.leg, QStringLiteral("NORMAL_CLEARING"));
    return true;
}

// phoneHold and phoneResume.
bool PbxSimulator::reqPhoneHold(SimRequest &r, QString *)
{
    // phoneResume uses the same call with false.
    setHold(r.call, r.leg, r.cmd == QLatin1String("phoneHold"));
    return true;
}

bool PbxSimulator::reqPhoneTransfer(SimRequest &r, QString *error)
{
    const QString number = r.str("number").trimmed();
    // Only an empty number is refused here; the number goes to redirect as given.
    if (number.isEmpty()) {
        *error = QStringLiteral("InvalidNumber");
        return false;
    }
    redirect(r.call, r.leg, number);
    return true;
}

bool PbxSimulator::reqPhoneSendDtmf(SimRequest &r, QString *error)
{
    QStringList dtmfs;
    if (!CtiJson::readStringList(r.args, "dtmfs", dtmfs, error))
        return false;
    // The DTMF strings are joined, so ["*","8"] becomes "*8"; matching the park service code on a
    // call in conversation parks the user's leg, and any other DTMF is accepted with no effect.
    if (dtmfs.join(QString()) == m_data.serviceCodes.value(CTILIB::SdcPark) && r.call->state == SimCall::Up)
        park(r.call, r.leg);
    return true;
}

bool PbxSimulator::reqPhoneUnknown(SimRequest &, QString *error)
{
    *error = QStringLiteral("UnknownCommand");
    return false;
}

// --- chat and presence --------------------------------------------------------------------------

bool PbxSimulator::reqChatSend(SimRequest &r, QString *error)
{
    const QString to = r.str("exten");
    const QString text = r.str("text");
    // The target extension must exist and the text must be 1 to 4000 QString units; the request's
    // result is that of sendChat.
    if (!m_data.extensions.contains(to) || text.isEmpty() || text.size() > 4000) {
        *error = QStringLiteral("InvalidChatMessage");
        return false;
    }
    return sendChat(r.user.extension, to, text);
}

bool PbxSimulator::reqChatComposing(SimRequest &r, QString *)
{
    const QString to = r.str("exten");
    // The extension is not checked here; the event carries an empty context, and "composing" reads
    // false when missing.
    const QString toUser = userKeyOfExten(to);
    sendEventToUser(toUser, QStringLiteral("chatComposing"),
                    {{QStringLiteral("exten"), r.user.extension},
                     {QStringLiteral("context"), QString()},
                     {QStringLiteral("composing"), r.args.value(QLatin1String("composing")).toBool()}});
    return true;
}

bool PbxSimulator::reqSetPresence(SimRequest &r, QString *error)
{
    const int p = r.integer("presence", -1);
    // Presence must be 0 to 5; a missing "message" gives an empty text.
    if (p < 0 || p > 5) {
        *error = QStringLiteral("InvalidPresence");
        return false;
    }
    setPresence(r.user.extension, p, r.str("message"));
    return true;
}

bool PbxSimulator::reqChatHistory(SimRequest &r, QString *error)
{
    QDateTime from;
    // Without a usable "from" the date comes back invalid and the whole history is sent.
    if (!CtiJson::readDateTime(r.args, "from", from, error))
        return false;
    ChatMessageList out;
    // Each message is copied, so setting type 2 on the answer does not change the stored history;
    // a message exactly at "from" is included.
    for (ChatMessage m : m_data.chats.value(r.key)) {
        if (!from.isValid() || m.time >= from) {
            m.type = 2;
            out << m;
        }
    }
    sendEvent(r.session, QStringLiteral("chatHistory"), {{QStringLiteral("messages"), CtiJson::listToJson(out)}});
    return true;
}

// --- services -----------------------------------------------------------------------------------

bool PbxSimulator::reqSetService(SimRequest &r, QString *error)
{
    const QString service = r.str("service");
    // A missing "on" reads false, so the request turns the service off.
    const bool on = r.args.value(QLatin1String("on")).toBool();
    ServiceStatus st;
    st.service = service;
    st.type = QStringLiteral("pbx");
    st.state = on ? 2 : 0;
    if (service == QLatin1String("ufwd")) {
        // Turning ufwd off clears the forward number; turning it on needs a non-empty "value".
        st.value = on ? r.str("value") : QString();
        if (on && st.value.isEmpty()) {
            *error = QStringLiteral("InvalidNumber");
            return false;
        }
    } else if (service == QLatin1String("forktomobile")) {
        // Forking to the mobile takes the user's own mobile number, and the request fails without
        // one even when it turns the service off.
        st.value = r.user.mobile;
        if (r.user.mobile.isEmpty()) {
            *error = QStringLiteral("NoMobileNumber");
            return false;
        }
    } else if (service == QLatin1String("dnd")) {
        // DND is stored as a phone service with no value.
        st.type = QStringLiteral("phone");
    } else {
        *error = QStringLiteral("UnknownService");
        return false;
    }
    // The new status replaces any earlier one of the same name, and the user's sessions get the
    // full list.
    r.user.services.insert(service, st);
    sendServices(r.key);
    return true;
}

// --- voicemail ----------------------------------------------------------------------------------
// The list on its request; the counters on theirs and when the mailbox
// changes (heard, deleted, a new message).

bool PbxSimulator::reqVoicemail(SimRequest &r, QString *)
{
    sendVoicemailList(r.session);
    // With m_echoMailboxStatus set the counters follow the list in the same answer.
    if (m_echoMailboxStatus)
        sendMailboxStatus(r.key, r.session);
    return true;
}

bool PbxSimulator::reqMailboxStatus(SimRequest &r, QString *)
{
    sendMailboxStatus(r.key, r.session);
    return true;
}

bool PbxSimulator::reqDownloadVoicemail(SimRequest &r, QString *error)
{
    for (const VoicemailMessage &m : m_data.voicemail.value(r.key)) {
        // The first message with the given id is sent; the search covers only the user's own
        // mailbox.
        if (m.id == r.str("id")) {
            // The audio is cut at 60: a message of duration 90 gets voicemailWav(60).
            const QByteArray wav = PbxSimData::voicemailWav(qMin(m.duration, 60));
            sendEvent(r.session, QStringLiteral("voicemailAudio"),
                      {{QStringLiteral("id"), m.id},
                       {QStringLiteral("uuid"), m.uuid},
                       {QStringLiteral("data"), QString::fromLatin1(wav.toBase64())}});
            return true;
        }
    }
    *error = QStringLiteral("NoSuchMessage");
    return false;
}

// markVoicemail and deleteVoicemail.
bool PbxSimulator::reqMarkVoicemail(SimRequest &r, QString *error)
{
    VoicemailMessageList &list = m_data.voicemail[r.key];
    for (int i = 0; i < list.size(); ++i) {
        if (list.at(i).id != r.str("id"))
            continue;
        // The counters are taken before the change, so they can be compared with the ones after
        // it.
        const MailboxStatus before = pbxsim::mailboxStatusOf(m_data, r.key);
        if (r.cmd == QLatin1String("deleteVoicemail"))
            list.removeAt(i);
        else
            list[i].unheard = r.integer("type", 1) == CTILIB::VmMsgNew;
        // The counters go out only when they changed: marking an already heard message as heard
        // sends nothing.
        if (pbxsim::mailboxStatusOf(m_data, r.key) != before)
            sendMailboxStatus(r.key);
        return true;
    }
    *error = QStringLiteral("NoSuchMessage");
    return false;
}

// --- queues and statistics ----------------------------------------------------------------------

bool PbxSimulator::reqPauseQueues(SimRequest &r, QString *error)
{
    QStringList accounts;
    if (!CtiJson::readStringList(r.args, "accounts", accounts, error))
        return false;
    // An empty list means the user's own accounts.
    if (accounts.isEmpty())
        accounts = r.user.accounts();
    else if (r.user.queueRole != 2 && accounts != r.user.accounts()) {
        *error = QStringLiteral("PermissionDenied");
        return false;
    }
    const bool pause = r.args.value(QLatin1String("pause")).toBool();
    // An empty queueId pauses the accounts in every queue.
    const QString queueId = r.str("queueId");
    for (SimQueue &q : m_data.queues) {
        if (!queueId.isEmpty() && q.id != queueId)
            continue;
        for (QueueStatsMember &m : q.members) {
            if (!accounts.contains(m.memberId))
                continue;
            // The pause is set and broadcast for every matching member, even when the member was
            // already in that state.
            m.paused = pause;
            m.lastPauseChange = QDateTime::currentDateTime();
            const QueueMember qm{m.memberId, m.extension, q.id, m.memberType, m.penalty};
            broadcast(QStringLiteral("queueMemberPause"),
                      {{QStringLiteral("member"), CtiJson::toJson(qm)}, {QStringLiteral("paused"), pause}});
        }
    }
    return true;
}

bool PbxSimulator::reqAddQueueMember(SimRequest &r, QString *error)
{
    const QString queueId = r.str("queueId");
    const QString account = r.str("account");
    // An unknown queue and an empty account both give NoSuchQueue.
    if (!m_data.queues.contains(queueId) || account.isEmpty()) {
        *error = QStringLiteral("NoSuchQueue");
        return false;
    }
    SimQueue &q = m_data.queues[queueId];
    for (const QueueStatsMember &m : q.members) {
        if (m.memberId == account) {
            *error = QStringLiteral("AlreadyMember");
            return false;
        }
    }
    QueueStatsMember m;
    m.memberId = account;
    m.extension = account;
    // The extension defaults to the account itself; a user owning the account replaces it, and if
    // several users do, the last one found wins.
    for (const SimUser &u : m_data.users) {
        if (u.accounts().contains(account))
            m.extension = u.extension;
    }
    m.name = m_data.extensions.value(m.extension).name();
    m.memberType = 1;
    // A negative penalty becomes 0, so -3 is stored as 0.
    m.penalty = qMax(0, r.integer("penalty", 0));
    q.members << m;
    broadcast(QStringLiteral("queueMemberAdded"),
              CtiJson::toJson(QueueMember{account, m.extension, queueId, 1, m.penalty}));
    return true;
}

bool PbxSimulator::reqRemoveQueueMember(SimRequest &r, QString *error)
{
    const QString queueId = r.str("queueId");
    const QString account = r.str("account");
    if (!m_data.queues.contains(queueId) || account.isEmpty()) {
        *error = QStringLiteral("NoSuchQueue");
        return false;
    }
    SimQueue &q = m_data.queues[queueId];
    for (int i = 0; i < q.members.size(); ++i) {
        if (q.members.at(i).memberId == account) {
            // Only the first member with this account is removed; the broadcast carries its type
            // and penalty as they were stored.
            const QueueStatsMember m = q.members.takeAt(i);
            broadcast(QStringLiteral("queueMemberRemoved"),
                      CtiJson::toJson(QueueMember{account, m.extension, queueId, m.memberType, m.penalty}));
            return true;
        }
    }
    *error = QStringLiteral("NotAMember");
    return false;
}

bool PbxSimulator::reqQueuesStats(SimRequest &r, QString *)
{
    sendEvent(r.session, QStringLiteral("queuesStats"),
              {{QStringLiteral("queues"), CtiJson::listToJson(queueStatsList())}});
    return true;
}

QueueStatsList PbxSimulator::queueStatsList() const
{
    QueueStatsList list;
    for (const SimQueue &q : m_data.queues) {
        QueueStats st;
        st.queueId = q.id;
        st.queueName = q.name;
        st.members = q.members;
        // Only calls marked as waiting in this queue are counted; when no call waits,
        // oldestCallTime stays invalid.
        for (const SimCall *c : m_calls) {
            if (c->queueId == q.id && c->waitingInQueue) {
                ++st.waitingCalls;
                if (!st.oldestCallTime.isValid() || c->start < st.oldestCallTime)
                    st.oldestCallTime = c->start;
            }
        }
        list << st;
    }
    return list;
}

// Figures made up from the queue and the period, the same on every request.
bool PbxSimulator::reqQueuePeriodicStats(SimRequest &r, QString *error)
{
    int period = -1;
    QDateTime from, to;
    if (!readStatsPeriod(r, &period, &from, &to, error))
        return false;
    const bool all = r.args.value(QLatin1String("all")).toBool();
    // With "all" every queue is reported and "queues" is not read; otherwise the list is required.
    QStringList ids = all ? m_data.queues.keys() : QStringList();
    if (!all && !CtiJson::readStringList(r.args, "queues", ids, error))
        return false;
    QueuePeriodicStatsList list;
    list.periodType = period;
    for (const QString &id : ids) {
        // Unknown queues and queues in m_periodStatsHidden are skipped without an error.
        if (!m_data.queues.contains(id) || m_periodStatsHidden.contains(id))
            continue;
        // The sum wraps as unsigned. With seed 100 the figures are 25, 12.5, 195.0, 2 and 30.0.
        const uint seed = qHash(id) + uint(period);
        QueuePeriodicStats st{id,
                              period,
                              from,
                              to,
                              int(5 + seed % 40),
                              12.5 + seed % 20,
                              95.0 + seed % 120,
                              int(seed % 7),
                              30.0 + seed % 25};
        // With "all" the figures come in one combined event, which is sent even with no queues;
        // otherwise one event per queue.
        if (all)
            list.stats << st;
        else
            sendEvent(r.session, QStringLiteral("queuePeriodicStats"), CtiJson::toJson(st));
    }
    if (all)
        sendEvent(r.session, QStringLiteral("allQueuesPeriodicStats"), CtiJson::toJson(list));
    return true;
}

// Figures made up from the member, the queue and the period.
bool PbxSimulator::reqOperatorPeriodicStats(SimRequest &r, QString *error)
{
    int period = -1;
    QDateTime from, to;
    if (!readStatsPeriod(r, &period, &from, &to, error))
        return false;
    const bool all = r.args.value(QLatin1String("all")).toBool();
    QMap<QString, QStringList> members;
    // With "all" every member of every queue is reported; a member of two queues appears once for
    // each.
    if (all) {
        for (const SimQueue &q : m_data.queues) {
            for (const QueueStatsMember &m : q.members)
                members[q.id] << m.memberId;
        }
    } else {
        // "members" maps a queue id to an array of member ids; the queue ids are not checked, and
        // a value that is not an array adds no member.
        const QJsonObject mo = r.args.value(QLatin1String("members")).toObject();
        for (auto it = mo.constBegin(); it != mo.constEnd(); ++it) {
            for (const QJsonValue &v : it.value().toArray())
                members[it.key()] << v.toString();
        }
    }
    QueueOperatorPeriodicStatsList list;
    for (auto it = members.constBegin(); it != members.constEnd(); ++it) {
        for (const QString &m : it.value()) {
            // With seed 5010 the figures are 10 and 2, and the time is 10 seconds before now.
            const uint seed = qHash(m) + qHash(it.key()) + uint(period);
            QueueOperatorPeriodicStats st{m,
                                          m,
                                          it.key(),
                                          0,
                                          period,
                                          from,
                                          to,
                                          int(seed % 25),
                                          int(seed % 4),
                                          QDateTime::currentDateTime().addSecs(-int(seed % 5000))};
            if (all)
                list << st;
            else
                sendEvent(r.session, QStringLiteral("operatorPeriodicStats"), CtiJson::toJson(st));
        }
    }
    if (all)
        sendEvent(r.session, QStringLiteral("allOperatorsPeriodicStats"),
                  {{QStringLiteral("stats"), CtiJson::listToJson(list)}});
    return true;
}

// The report's failures are events of their own, the request succeeds.
bool PbxSimulator::reqCCReport(SimRequest &r, QString *)
{
    const int period = r.integer("period", -1);
    // The role is checked before the period, so a user without role 2 gets the permission failure
    // whatever the period.
    if (r.user.queueRole != 2) {
        sendEvent(r.session, QStringLiteral("ccReportFailure"),
                  {{QStringLiteral("error"), QStringLiteral("Permission denied")}});
        return true;
    }
    if (period < 0 || period > 9) {
        sendEvent(r.session, QStringLiteral("ccReportFailure"),
                  {{QStringLiteral("error"), QStringLiteral("Invalid period")}});
        return true;
    }
    QByteArray csv = "queue;name;served;lost\n";
    for (const SimQueue &q : m_data.queues) {
        const uint seed = qHash(q.id) + uint(period);
        // Served and lost use the same formulas as the first count and the integer count of
        // getQueuePeriodicStats, so both agree for the same queue and period: a queue with seed
        // 100 gives the row "<id>;<name>;25;2".
        csv += QStringLiteral("%1;%2;%3;%4\n").arg(q.id, q.name).arg(5 + seed % 40).arg(seed % 7).toUtf8();
    }
    CallCenterReport rep;
    rep.data = csv;
    // The file name carries the period's name as given by periodTypeToString.
    rep.fileName = QStringLiteral("report-%1.csv").arg(CTILIB::periodTypeToString(period));
    rep.mimeType = QStringLiteral("text/csv");
    rep.periodType = period;
    sendEvent(r.session, QStringLiteral("ccReport"), CtiJson::toJson(rep));
    return true;
}
