// Every CTI record goes through the wire protocol and comes back field by
// field; every record type and signal of the library crosses a queued
// connection.
#include "ctijson.h"
#include "ctilib.h"
#include "ctiprotocol.h"

#include "testmain.h"

#include <QJsonDocument>
#include <QMetaMethod>

#include <functional>

using Check = std::function<void()>;
// Registering Check as a meta-type lets a data column hold a callable, so each roundTrip row
// carries its own typed test body for one record type instead of a type-erased record.
Q_DECLARE_METATYPE(Check)

namespace
{

// Encodes a record as an event, frames it, reads the frame back and decodes it.
template <typename T> T throughTheWire(const T &value)
{
    // The record becomes a JSON value and is wrapped as an event named "record"; the name only has
    // to be accepted by parseMessage, because only the message body is decoded below.
    const QByteArray wire = CtiProtocol::encodeEvent(QStringLiteral("record"), CtiJson::toJson(value));
    // The reader is bounded by MaxServerFrame, so a record whose framed form exceeded that limit
    // would never come out as a frame and the helper would stop with "no frame".
    CtiProtocol::FrameReader reader(CtiProtocol::MaxServerFrame);
    // Deliver in two pieces, as a socket would.
    const int half = wire.size() / 2;
    // Feeding only the first half (for example 40 of 81 bytes) checks that the reader keeps
    // partial input and yields nothing until the rest arrives.
    reader.append(wire.left(half));
    QByteArray frame;
    // qFatal stops the whole run rather than failing one row, because this helper returns a value
    // and so cannot use QVERIFY, which needs a void function.
    if (reader.next(&frame))
        qFatal("a frame before its end");
    // The second piece runs from half to the end, so for an odd size it is the longer one and
    // together the pieces hold every byte exactly once.
    reader.append(wire.mid(half));
    if (!reader.next(&frame))
        qFatal("no frame");
    CtiProtocol::Message msg;
    QString error;
    // The frame is split into a Message; only msg.body is used afterwards, and the error text is
    // printed if parsing fails.
    if (!CtiProtocol::parseMessage(frame, &msg, &error))
        qFatal("parse failed: %s", qPrintable(error));
    // out starts default-constructed, so a field the decoder leaves untouched keeps its default
    // and makes the equality check in the row fail.
    T out;
    // msg.body is wrapped in a QJsonValue because fromJson takes a value; wrongFieldTypeIsRejected
    // hands the same function an object or an array this way.
    if (!CtiJson::fromJson(QJsonValue(msg.body), out, &error))
        qFatal("decode failed: %s", qPrintable(error));
    return out;
}

// The text written straight from a record, and the text of its document.
template <typename T> QByteArray jsonText(const T &value)
{
    // appendJsonText appends to the array it is given, so starting from an empty one yields just
    // this record's text.
    QByteArray text;
    CtiJson::appendJsonText(text, value);
    return text;
}

QByteArray documentText(const QJsonObject &object)
{
    // Compact output of QJsonDocument, with no spaces or newlines, is the reference that the
    // directly written text must match byte for byte.
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Gives an entry that differs from the default and carries one nested contact, so a list of these
// entries exercises records nested inside lists inside records.
PhoneBookEntry samplePhoneBookEntry()
{
    PhoneBookEntry e;
    e.id = QStringLiteral("id-1");
    e.firstName = QStringLiteral("Mario");
    e.contacts << ContactEntry{QStringLiteral("email"), QStringLiteral("work"), QStringLiteral("m@x.example"), false};
    return e;
}

// Sets a string, a bool and a UTC date-time, so a QueueStats holding this member sends a nested
// record with a time through the wire.
QueueStatsMember sampleQueueStatsMember()
{
    QueueStatsMember m;
    m.memberId = QStringLiteral("201");
    m.paused = true;
    // Whole seconds here; the row values further down add 123 milliseconds, so both plain and
    // sub-second times are covered.
    m.lastCall = QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC);
    return m;
}

// 0.1 has no exact binary form, so a QueuePeriodicStatsList holding this record only comes back
// equal if the double's JSON text keeps enough digits to read back the same value.
QueuePeriodicStats sampleQueuePeriodicStats()
{
    QueuePeriodicStats s;
    s.queueId = QStringLiteral("600");
    s.servedMeanWait = 0.1;
    return s;
}

// A default value made as a queued connection makes its copies (zeroed memory
// first, so that enumerations hold a valid value).
void *createDefault(int type)
{
    // qMax with 1 keeps the allocation and the memset non-empty if sizeOf reports 0 for the type.
    const int size = QMetaType::sizeOf(type);
    void *mem = ::operator new(size_t(qMax(size, 1)));
    // Zeroing before construction means a member the default constructor leaves uninitialized,
    // such as an enumeration, reads as 0 rather than leftover bytes.
    memset(mem, 0, size_t(qMax(size, 1)));
    // A null copy source makes construct default-construct in place; the returned pointer is what
    // destroyValue later destructs and frees.
    return QMetaType::construct(type, mem, nullptr);
}

// Copy-constructs from an existing value into fresh raw storage; the caller must release the
// result with destroyValue, since it was not allocated with new T.
void *createCopy(int type, const void *from)
{
    void *mem = ::operator new(size_t(qMax(QMetaType::sizeOf(type), 1)));
    return QMetaType::construct(type, mem, from);
}

// Runs the type's destructor through the meta-type system, then frees the raw storage with
// ::operator delete, matching the ::operator new used by both creators.
void destroyValue(int type, void *value)
{
    QMetaType::destruct(type, value);
    ::operator delete(value);
}

} // namespace

// Data-driven QtTest cases for the wire form of the records and for meta-types and signals; the
// public slots are receivers for connections made by name, and all of them count into m_sinkCalls.
class TestCtiRecords : public QObject
{
    Q_OBJECT
private slots:
    void roundTrip_data();
    void roundTrip();
    void jsonTextIsTheDocumentsText_data();
    void jsonTextIsTheDocumentsText();
    void everyFieldIsOnTheWire_data();
    void everyFieldIsOnTheWire();
    void wrongFieldTypeIsRejected_data();
    void wrongFieldTypeIsRejected();
    void identityListEqualityIsOrdered();
    void registeredNamesCrossQueuedConnections_data();
    void registeredNamesCrossQueuedConnections();
    void everySignalCrossesAQueuedConnection();
    void recordValuesSurviveAQueuedConnection();
    void aliasSpellingsConnectByName_data();
    void aliasSpellingsConnectByName();

public slots:
    // sink has no parameters, so a by-name connection from any signal accepts it, since a slot may
    // take fewer arguments than the signal.
    void sink() { ++m_sinkCalls; }
    // onMap and the typed receivers below spell their parameter types in full or by alias
    // differently from the signals, which aliasSpellingsConnectByName relies on.
    void onMap(const QMap<QString, BuddyStatus> &) { ++m_sinkCalls; }
    void onCodes(const QMap<CTILIB::ServiceDialCodeType, QString> &) { ++m_sinkCalls; }
    void onIdentities(const QList<IdentityEntry> &) { ++m_sinkCalls; }
    void onCdr(const QList<CdrEntry> &) { ++m_sinkCalls; }
    void onBooks(const QList<PhoneBook> &, CTILIB::PhonebookTypeFlags) { ++m_sinkCalls; }

private:
    // Reset to 0 before each emission and read after processEvents; any value other than 1 there
    // means a queued call was lost or delivered twice.
    int m_sinkCalls = 0;
};

// One row per field: the field alone is set, the record crosses the wire and
// must come back equal, with that field changed.
void TestCtiRecords::roundTrip_data()
{
    // Each row holds a whole Check; roundTrip only runs it, so a failure is reported under the row
    // name Type.field.
    QTest::addColumn<Check>("check");
// ROW sets a single field; the QVERIFY2 rejects a sample equal to the default, which would make
// the round trip prove nothing, and the last line also checks the direct text writer for every
// field. QVERIFY inside the lambda returns from the lambda only, which suffices because roundTrip
// does nothing after calling it.
#define ROW(Type, field, value)                                                                                        \
    QTest::newRow(#Type "." #field) << Check([] {                                                                      \
        Type original;                                                                                                 \
        original.field = value;                                                                                        \
        QVERIFY2(original != Type(), "the sample value equals the default");                                           \
        const Type back = throughTheWire(original);                                                                    \
        QVERIFY(back.field == original.field);                                                                         \
        QVERIFY(back == original);                                                                                     \
        QCOMPARE(jsonText(original), documentText(CtiJson::toJson(original)));                                         \
    })
    // Each value is in parentheses so that commas inside it, as in the braced lists below, are not
    // taken as extra macro arguments.
    ROW(LoginDetails, username, (QStringLiteral("LoginDetails-username")));
    ROW(LoginDetails, userId, (7));
    ROW(LoginDetails, extension, (QStringLiteral("LoginDetails-extension")));
    ROW(LoginDetails, email, (QStringLiteral("LoginDetails-email")));
    ROW(LoginDetails, mobile, (QStringLiteral("LoginDetails-mobile")));
    ROW(LoginDetails, firstName, (QStringLiteral("LoginDetails-firstName")));
    ROW(LoginDetails, lastName, (QStringLiteral("LoginDetails-lastName")));
    ROW(LoginDetails, tenant, (QStringLiteral("LoginDetails-tenant")));
    ROW(LoginDetails, queueRole, (7));
    // The item "b,c" holds a comma, so a list form that joined items with commas would read back
    // three items instead of two and fail the equality.
    ROW(LoginDetails, queues, (QStringList{QStringLiteral("a"), QStringLiteral("b,c")}));
    ROW(LoginDetails, firmwareVersion, (QStringLiteral("LoginDetails-firmwareVersion")));
    ROW(LoginDetails, pbxName, (QStringLiteral("LoginDetails-pbxName")));
    ROW(LoginDetails, pbxSerial, (QStringLiteral("LoginDetails-pbxSerial")));
    ROW(LoginDetails, sessionId, (QStringLiteral("LoginDetails-sessionId")));
    ROW(IdentityEntry, identifier, (QStringLiteral("IdentityEntry-identifier")));
    ROW(IdentityEntry, type, (QStringLiteral("IdentityEntry-type")));
    // 200 is above 127, so a signed 8-bit reading would give -56 and the field would not come back
    // equal.
    ROW(IdentityEntry, priority, (quint8(200)));
    ROW(IdentityEntry, sipUsername, (QStringLiteral("IdentityEntry-sipUsername")));
    ROW(IdentityEntry, sipPassword, (QStringLiteral("IdentityEntry-sipPassword")));
    ROW(IdentityEntry, codecList, (QStringList{QStringLiteral("a"), QStringLiteral("b,c")}));
    ROW(IdentityEntry, sipTos, (quint8(200)));
    ROW(IdentityEntry, audioTos, (quint8(200)));
    ROW(IdentityEntry, videoTos, (quint8(200)));
    ROW(IdentityEntry, dtmfMode, (7));
    ROW(IdentityEntry, displayName, (QStringLiteral("IdentityEntry-displayName")));
    ROW(IdentityEntry, phoneIp, (QStringLiteral("IdentityEntry-phoneIp")));
    // 6543 uses the upper byte of the 16-bit port, so a truncated encoding would not come back
    // equal.
    ROW(IdentityEntry, phonePort, (quint16(6543)));
    ROW(IdentityEntry, phoneUserAgent, (QStringLiteral("IdentityEntry-phoneUserAgent")));
    ROW(IdentityEntry, phoneVendor, (QStringLiteral("IdentityEntry-phoneVendor")));
    ROW(IdentityEntry, phoneModel, (QStringLiteral("IdentityEntry-phoneModel")));
    ROW(IdentityEntry, phoneMac, (QStringLiteral("IdentityEntry-phoneMac")));
    ROW(IdentityEntry, note, (QStringLiteral("IdentityEntry-note")));
    ROW(SipConfiguration, useLocalRegistrar, (true));
    ROW(SipConfiguration, transport, (QStringLiteral("TLS")));
    ROW(SipConfiguration, registrarAddress, (QStringLiteral("SipConfiguration-registrarAddress")));
    ROW(SipConfiguration, registrarPort, (quint16(6543)));
    ROW(SipConfiguration, proxyAddress, (QStringLiteral("SipConfiguration-proxyAddress")));
    ROW(SipConfiguration, proxyPort, (quint16(6543)));
    ROW(IncomingCallEvent, uid, (QStringLiteral("IncomingCallEvent-uid")));
    ROW(IncomingCallEvent, account, (QStringLiteral("IncomingCallEvent-account")));
    ROW(IncomingCallEvent, localChannel, (QStringLiteral("IncomingCallEvent-localChannel")));
    ROW(IncomingCallEvent, remoteChannel, (QStringLiteral("IncomingCallEvent-remoteChannel")));
    ROW(IncomingCallEvent, remoteNum, (QStringLiteral("IncomingCallEvent-remoteNum")));
    ROW(IncomingCallEvent, remoteName, (QStringLiteral("IncomingCallEvent-remoteName")));
    ROW(IncomingCallEvent, calledNum, (QStringLiteral("IncomingCallEvent-calledNum")));
    // 7 is only a non-zero integer; ROW's guard fails if it ever equals the field's default.
    ROW(IncomingCallEvent, callType, (7));
    ROW(IncomingCallEvent, did, (QStringLiteral("IncomingCallEvent-did")));
    ROW(IncomingCallEvent, queueId, (QStringLiteral("IncomingCallEvent-queueId")));
    ROW(IncomingCallEvent, linkedId, (QStringLiteral("IncomingCallEvent-linkedId")));
    ROW(IncomingCallEvent, transferredFrom, (QStringLiteral("IncomingCallEvent-transferredFrom")));
    ROW(IncomingCallEvent, groupId, (QStringLiteral("IncomingCallEvent-groupId")));
    ROW(OriginateCallEvent, uid, (QStringLiteral("OriginateCallEvent-uid")));
    ROW(OriginateCallEvent, account, (QStringLiteral("OriginateCallEvent-account")));
    ROW(OriginateCallEvent, localChannel, (QStringLiteral("OriginateCallEvent-localChannel")));
    ROW(OriginateCallEvent, calledNum, (QStringLiteral("OriginateCallEvent-calledNum")));
    ROW(AnsweredCallEvent, uid, (QStringLiteral("AnsweredCallEvent-uid")));
    ROW(AnsweredCallEvent, account, (QStringLiteral("AnsweredCallEvent-account")));
    ROW(AnsweredCallEvent, localChan, (QStringLiteral("AnsweredCallEvent-localChan")));
    ROW(AnsweredCallEvent, remoteChan, (QStringLiteral("AnsweredCallEvent-remoteChan")));
    ROW(AnsweredCallEvent, remoteNum, (QStringLiteral("AnsweredCallEvent-remoteNum")));
    ROW(AnsweredCallEvent, remoteName, (QStringLiteral("AnsweredCallEvent-remoteName")));
    ROW(AnsweredCallEvent, calledNum, (QStringLiteral("AnsweredCallEvent-calledNum")));
    ROW(AnsweredCallEvent, callType, (7));
    ROW(AnsweredCallEvent, isCallee, (7));
    // 1234567890123 is beyond the 32-bit range, so the value must not pass through an int on
    // either side of the wire.
    ROW(AnsweredCallEvent, answerTime, (qint64(1234567890123)));
    ROW(FinishedCallEvent, uid, (QStringLiteral("FinishedCallEvent-uid")));
    ROW(FinishedCallEvent, account, (QStringLiteral("FinishedCallEvent-account")));
    ROW(FinishedCallEvent, localChan, (QStringLiteral("FinishedCallEvent-localChan")));
    ROW(FinishedCallEvent, remoteNum, (QStringLiteral("FinishedCallEvent-remoteNum")));
    ROW(FinishedCallEvent, remoteName, (QStringLiteral("FinishedCallEvent-remoteName")));
    ROW(FinishedCallEvent, calledNum, (QStringLiteral("FinishedCallEvent-calledNum")));
    ROW(FinishedCallEvent, reason, (QStringLiteral("FinishedCallEvent-reason")));
    ROW(FinishedCallEvent, localHangup, (true));
    ROW(MissedCallEvent, uid, (QStringLiteral("MissedCallEvent-uid")));
    ROW(MissedCallEvent, account, (QStringLiteral("MissedCallEvent-account")));
    ROW(MissedCallEvent, localChan, (QStringLiteral("MissedCallEvent-localChan")));
    ROW(MissedCallEvent, remoteNum, (QStringLiteral("MissedCallEvent-remoteNum")));
    ROW(MissedCallEvent, remoteName, (QStringLiteral("MissedCallEvent-remoteName")));
    ROW(ColpUpdateEvent, uid, (QStringLiteral("ColpUpdateEvent-uid")));
    ROW(ColpUpdateEvent, remoteNum, (QStringLiteral("ColpUpdateEvent-remoteNum")));
    ROW(ColpUpdateEvent, remoteName, (QStringLiteral("ColpUpdateEvent-remoteName")));
    ROW(ColpUpdateEvent, localChan, (QStringLiteral("ColpUpdateEvent-localChan")));
    ROW(ColpUpdateEvent, remoteChan, (QStringLiteral("ColpUpdateEvent-remoteChan")));
    ROW(ColpUpdateEvent, account, (QStringLiteral("ColpUpdateEvent-account")));
    ROW(CallLocalInfoUpdateEvent, uid, (QStringLiteral("CallLocalInfoUpdateEvent-uid")));
    ROW(CallLocalInfoUpdateEvent, oldLocalChan, (QStringLiteral("CallLocalInfoUpdateEvent-oldLocalChan")));
    ROW(CallLocalInfoUpdateEvent, newLocalChan, (QStringLiteral("CallLocalInfoUpdateEvent-newLocalChan")));
    ROW(CallLocalInfoUpdateEvent, account, (QStringLiteral("CallLocalInfoUpdateEvent-account")));
    ROW(ChannelStatus, channel, (QStringLiteral("ChannelStatus-channel")));
    ROW(ChannelStatus, number, (QStringLiteral("ChannelStatus-number")));
    ROW(ChannelStatus, name, (QStringLiteral("ChannelStatus-name")));
    ROW(ChannelStatus, uid, (QStringLiteral("ChannelStatus-uid")));
    ROW(ChannelStatus, status, (7));
    ROW(BuddyStatus, exten, (QStringLiteral("BuddyStatus-exten")));
    ROW(BuddyStatus, presence, (7));
    ROW(BuddyStatus, presenceMsg, (QStringLiteral("BuddyStatus-presenceMsg")));
    ROW(BuddyStatus, chatEnabled, (true));
    ROW(BuddyStatus, blfStatus, (7));
    ROW(BuddyStatus, accounts, (QStringList{QStringLiteral("a"), QStringLiteral("b,c")}));
    ROW(ContactEntry, kind, (QStringLiteral("ContactEntry-kind")));
    ROW(ContactEntry, subtype, (QStringLiteral("ContactEntry-subtype")));
    ROW(ContactEntry, value, (QStringLiteral("ContactEntry-value")));
    ROW(ContactEntry, preferred, (true));
    // A contact with preferred set to true inside the list differs from a default contact in every
    // field.
    ROW(PhoneBookEntry, contacts,
        (QList<ContactEntry>{
            ContactEntry{QStringLiteral("phone"), QStringLiteral("mobile"), QStringLiteral("+39 333"), true}}));
    ROW(PhoneBookEntry, firstName, (QStringLiteral("PhoneBookEntry-firstName")));
    ROW(PhoneBookEntry, lastName, (QStringLiteral("PhoneBookEntry-lastName")));
    ROW(PhoneBookEntry, displayName, (QStringLiteral("PhoneBookEntry-displayName")));
    ROW(PhoneBookEntry, company, (QStringLiteral("PhoneBookEntry-company")));
    ROW(PhoneBookEntry, department, (QStringLiteral("PhoneBookEntry-department")));
    ROW(PhoneBookEntry, jobTitle, (QStringLiteral("PhoneBookEntry-jobTitle")));
    ROW(PhoneBookEntry, id, (QStringLiteral("PhoneBookEntry-id")));
    ROW(PhoneBookEntry, lastModified, (qint64(1234567890123)));
    ROW(PhoneBookEntry, email, (QStringLiteral("PhoneBookEntry-email")));
    ROW(PhoneBookEntry, extension, (QStringLiteral("PhoneBookEntry-extension")));
    ROW(PhoneBookEntry, phone, (QStringLiteral("PhoneBookEntry-phone")));
    ROW(PhoneBookEntry, mobile, (QStringLiteral("PhoneBookEntry-mobile")));
    ROW(PhoneBookEntry, home, (QStringLiteral("PhoneBookEntry-home")));
    // The entry inside the book carries its own non-empty contacts list, so two levels of nesting
    // cross the wire in one record.
    ROW(PhoneBook, entries, (QList<PhoneBookEntry>{samplePhoneBookEntry()}));
    ROW(PhoneBook, source, (QStringLiteral("PhoneBook-source")));
    ROW(PhoneBook, visibility, (QStringLiteral("PhoneBook-visibility")));
    ROW(PhoneBook, name, (QStringLiteral("PhoneBook-name")));
    ROW(CdrEntry, uid, (QStringLiteral("CdrEntry-uid")));
    ROW(CdrEntry, callerNum, (QStringLiteral("CdrEntry-callerNum")));
    ROW(CdrEntry, calledNum, (QStringLiteral("CdrEntry-calledNum")));
    ROW(CdrEntry, callerName, (QStringLiteral("CdrEntry-callerName")));
    ROW(CdrEntry, calledName, (QStringLiteral("CdrEntry-calledName")));
    ROW(CdrEntry, direction, (QStringLiteral("CdrEntry-direction")));
    ROW(CdrEntry, startTime, (QStringLiteral("CdrEntry-startTime")));
    ROW(CdrEntry, duration, (7));
    ROW(CdrEntry, callAttributes, (7));
    ROW(CdrEntry, callTypeKey, (QStringLiteral("CdrEntry-callTypeKey")));
    ROW(ChatMessage, id, (QStringLiteral("ChatMessage-id")));
    ROW(ChatMessage, sender, (QStringLiteral("ChatMessage-sender")));
    ROW(ChatMessage, exten, (QStringLiteral("ChatMessage-exten")));
    ROW(ChatMessage, body, (QStringLiteral("ChatMessage-body")));
    ROW(ChatMessage, context, (QStringLiteral("ChatMessage-context")));
    // The 123 milliseconds require the date-time encoding to keep sub-second precision.
    ROW(ChatMessage, time, (QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9, 123), Qt::UTC)));
    ROW(ChatMessage, direction, (7));
    ROW(ChatMessage, type, (7));
    ROW(ServiceStatus, service, (QStringLiteral("ServiceStatus-service")));
    ROW(ServiceStatus, type, (QStringLiteral("ServiceStatus-type")));
    ROW(ServiceStatus, value, (QStringLiteral("ServiceStatus-value")));
    ROW(ServiceStatus, state, (7));
    ROW(InCallServiceStatus, uid, (QStringLiteral("InCallServiceStatus-uid")));
    ROW(InCallServiceStatus, callId, (QStringLiteral("InCallServiceStatus-callId")));
    ROW(InCallServiceStatus, account, (QStringLiteral("InCallServiceStatus-account")));
    ROW(InCallServiceStatus, channel, (QStringLiteral("InCallServiceStatus-channel")));
    ROW(InCallServiceStatus, serviceType, (QStringLiteral("InCallServiceStatus-serviceType")));
    ROW(InCallServiceStatus, state, (7));
    ROW(VoicemailMessage, id, (QStringLiteral("VoicemailMessage-id")));
    ROW(VoicemailMessage, uuid, (QStringLiteral("VoicemailMessage-uuid")));
    ROW(VoicemailMessage, senderNum, (QStringLiteral("VoicemailMessage-senderNum")));
    ROW(VoicemailMessage, senderName, (QStringLiteral("VoicemailMessage-senderName")));
    ROW(VoicemailMessage, arrival, (QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9, 123), Qt::UTC)));
    ROW(VoicemailMessage, folder, (QStringLiteral("VoicemailMessage-folder")));
    ROW(VoicemailMessage, duration, (7));
    ROW(VoicemailMessage, unheard, (true));
    ROW(VoicemailMessage, urgent, (true));
    ROW(MailboxStatus, mailbox, (QStringLiteral("MailboxStatus-mailbox")));
    ROW(MailboxStatus, totalMessages, (7));
    ROW(MailboxStatus, newMessages, (7));
    ROW(MailboxStatus, oldMessages, (7));
    ROW(MailboxStatus, urgentMessages, (7));
    ROW(QueueMember, account, (QStringLiteral("QueueMember-account")));
    ROW(QueueMember, exten, (QStringLiteral("QueueMember-exten")));
    ROW(QueueMember, queueId, (QStringLiteral("QueueMember-queueId")));
    ROW(QueueMember, memberType, (7));
    ROW(QueueMember, penalty, (7));
    ROW(QueueEvent, queueId, (QStringLiteral("QueueEvent-queueId")));
    ROW(QueueEvent, queueName, (QStringLiteral("QueueEvent-queueName")));
    ROW(QueueEvent, eventType, (QStringLiteral("QueueEvent-eventType")));
    ROW(QueueEvent, uid, (QStringLiteral("QueueEvent-uid")));
    ROW(QueueEvent, callerNum, (QStringLiteral("QueueEvent-callerNum")));
    ROW(QueueEvent, waitingCalls, (7));
    ROW(QueueEvent, oldestCallTime, (QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9, 123), Qt::UTC)));
    ROW(QueueStatsMember, memberId, (QStringLiteral("QueueStatsMember-memberId")));
    ROW(QueueStatsMember, extension, (QStringLiteral("QueueStatsMember-extension")));
    ROW(QueueStatsMember, name, (QStringLiteral("QueueStatsMember-name")));
    ROW(QueueStatsMember, memberType, (7));
    ROW(QueueStatsMember, penalty, (7));
    ROW(QueueStatsMember, lastCall, (QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9, 123), Qt::UTC)));
    ROW(QueueStatsMember, lastPauseChange, (QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9, 123), Qt::UTC)));
    ROW(QueueStatsMember, paused, (true));
    ROW(QueueStatsMember, completedCalls, (7));
    ROW(QueueStats, queueId, (QStringLiteral("QueueStats-queueId")));
    ROW(QueueStats, queueName, (QStringLiteral("QueueStats-queueName")));
    ROW(QueueStats, waitingCalls, (7));
    ROW(QueueStats, oldestCallTime, (QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9, 123), Qt::UTC)));
    ROW(QueueStats, members, (QList<QueueStatsMember>{sampleQueueStatsMember()}));
    ROW(QueuePeriodicStats, queueId, (QStringLiteral("QueuePeriodicStats-queueId")));
    ROW(QueuePeriodicStats, periodType, (7));
    ROW(QueuePeriodicStats, from, (QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9, 123), Qt::UTC)));
    ROW(QueuePeriodicStats, to, (QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9, 123), Qt::UTC)));
    ROW(QueuePeriodicStats, servedCalls, (7));
    // 3.25 is exact in binary, so these rows check the double fields themselves, while the 0.1 in
    // the nested sample checks digit precision.
    ROW(QueuePeriodicStats, servedMeanWait, (3.25));
    ROW(QueuePeriodicStats, servedMeanConversation, (3.25));
    ROW(QueuePeriodicStats, lostCalls, (7));
    ROW(QueuePeriodicStats, lostMeanWait, (3.25));
    ROW(QueuePeriodicStatsList, stats, (QList<QueuePeriodicStats>{sampleQueuePeriodicStats()}));
    ROW(QueuePeriodicStatsList, periodType, (7));
    ROW(QueueOperatorPeriodicStats, memberId, (QStringLiteral("QueueOperatorPeriodicStats-memberId")));
    ROW(QueueOperatorPeriodicStats, extension, (QStringLiteral("QueueOperatorPeriodicStats-extension")));
    ROW(QueueOperatorPeriodicStats, queueId, (QStringLiteral("QueueOperatorPeriodicStats-queueId")));
    ROW(QueueOperatorPeriodicStats, memberType, (7));
    ROW(QueueOperatorPeriodicStats, periodType, (7));
    ROW(QueueOperatorPeriodicStats, from, (QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9, 123), Qt::UTC)));
    ROW(QueueOperatorPeriodicStats, to, (QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9, 123), Qt::UTC)));
    ROW(QueueOperatorPeriodicStats, servedCalls, (7));
    ROW(QueueOperatorPeriodicStats, missedCalls, (7));
    ROW(QueueOperatorPeriodicStats, lastCall, (QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9, 123), Qt::UTC)));
    // The explicit length 10 keeps the leading zero byte and also takes in the literal's
    // terminating zero, so the array starts and ends with a zero byte that the text form must
    // carry.
    ROW(CallCenterReport, data, (QByteArray("\x00\x01report\xff", 10)));
    ROW(CallCenterReport, fileName, (QStringLiteral("CallCenterReport-fileName")));
    ROW(CallCenterReport, mimeType, (QStringLiteral("CallCenterReport-mimeType")));
    ROW(CallCenterReport, periodType, (7));
    ROW(CallCenterReport, from, (QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9, 123), Qt::UTC)));
    ROW(CallCenterReport, to, (QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9, 123), Qt::UTC)));
#undef ROW
}

void TestCtiRecords::roundTrip()
{
    // The row's lambda runs here; a QVERIFY or QCOMPARE failing inside it records the failure
    // against this row.
    QFETCH(Check, check);
    check();
}

// Texts and numbers whose JSON text needs care: the text written straight
// from the records is the document's, byte for byte.
void TestCtiRecords::jsonTextIsTheDocumentsText_data()
{
    // Each row supplies one text, one integer and one double, which are placed into several record
    // shapes in the test below.
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("integer");
    QTest::addColumn<double>("number");
    const auto row = [](const char *name, const QString &text, qint64 integer, double number) {
        QTest::newRow(name) << text << integer << number;
    };
    // A high surrogate followed by its low surrogate forms one code point outside the basic plane.
    QString pair;
    pair.append(QChar(0xd83d)).append(QChar(0xde00));
    // Here a high surrogate is followed by a letter and a low surrogate stands with no high
    // surrogate before it, so neither half has a partner and both writers must still produce the
    // same bytes.
    QString lone;
    lone.append(QChar(0xd800)).append(QLatin1Char('x')).append(QChar(0xdc00));
    row("plain", QStringLiteral("Mario Rossi"), 1700000000000, 0.5);
    // Quote, backslash, slash and the five short control escapes, with -1 and a negative zero for
    // signed numbers.
    row("escapes", QStringLiteral("a\"b\\c/d\b\f\n\r\t"), -1, -0.0);
    // The explicit length 5 keeps the embedded zero, so the string continues with 'x' after it
    // instead of ending there.
    const char16_t controls[] = {0x01, 0x1f, 0x7f, 0x00, 'x'};
    // 9007199254740992 is 2 to the 53rd, the edge of the range where a double holds every integer;
    // 1e-7 is small enough that its text may use an exponent.
    row("controls", QString::fromUtf16(controls, 5), 9007199254740992, 1e-7);
    // U+07FF and U+0800 sit on either side of the two- and three-byte UTF-8 boundary; U+FFFE and
    // U+FFFF are noncharacters that must still be written alike.
    row("non-ASCII", QString::fromUtf16(u"\u00e9\u07ff\u0800\u20ac\ufffe\uffff"), -9007199254740992, 1e20);
    // 2147483648 is one above the largest 32-bit signed integer.
    row("surrogate pair", pair, 2147483648, 123456.789);
    row("lone surrogates", lone, 0, 1.5e300);
    // A null QString checks the empty text; 0.1 checks a double with no exact binary form.
    row("empty", QString(), 1, 0.1);
}

void TestCtiRecords::jsonTextIsTheDocumentsText()
{
    QFETCH(QString, text);
    QFETCH(qint64, integer);
    QFETCH(double, number);
    // The text lands in the book name, an entry's last name and a contact's value, and a default
    // entry follows, so filled and empty records are written side by side in one list.
    PhoneBook book;
    book.name = text;
    PhoneBookEntry entry = samplePhoneBookEntry();
    entry.lastName = text;
    entry.lastModified = integer;
    entry.contacts << ContactEntry{QStringLiteral("phone"), QStringLiteral("work"), text, true};
    book.entries << entry << PhoneBookEntry();
    QCOMPARE(jsonText(book), documentText(CtiJson::toJson(book)));
    // Only servedMeanWait varies from the sample, so this comparison isolates how one double is
    // written.
    QueuePeriodicStats stats = sampleQueuePeriodicStats();
    stats.servedMeanWait = number;
    QCOMPARE(jsonText(stats), documentText(CtiJson::toJson(stats)));
    // One filled status and one default status under two keys; the map's direct text must match
    // the document's, key order and nested objects included.
    BuddyStatusMap statuses;
    statuses.insert(QStringLiteral("201"), BuddyStatus{QStringLiteral("201"), 1, text, true, 2, {text}});
    statuses.insert(QStringLiteral("202"), BuddyStatus());
    QByteArray list;
    CtiJson::appendJsonText(list, statuses);
    QCOMPARE(list, QJsonDocument(CtiJson::toJson(statuses)).toJson(QJsonDocument::Compact));
    QByteArray records;
    // Two default entries make the list writer place a separator between array items, which a
    // single item would never exercise.
    CtiJson::appendListJsonText(records, Cdr{CdrEntry(), CdrEntry()});
    QCOMPARE(records, QJsonDocument(CtiJson::listToJson(Cdr{CdrEntry(), CdrEntry()})).toJson(QJsonDocument::Compact));
}

// The JSON form carries exactly the fields that the table above covers, so a
// field added to a record without a wire form (or a test row) is noticed.
void TestCtiRecords::everyFieldIsOnTheWire_data()
{
    QTest::addColumn<int>("keys");
    QTest::addColumn<int>("fields");
// toJsonWithDefaults is applied to a default value, so its key count includes fields left at their
// defaults; each n equals the number of ROW lines for that type in roundTrip_data, for example 14
// for LoginDetails.
#define COUNT(Type, n) QTest::newRow(#Type) << CtiJson::toJsonWithDefaults(Type()).size() << (n)
    COUNT(LoginDetails, 14);
    COUNT(IdentityEntry, 18);
    COUNT(SipConfiguration, 6);
    COUNT(IncomingCallEvent, 13);
    COUNT(OriginateCallEvent, 4);
    COUNT(AnsweredCallEvent, 10);
    COUNT(FinishedCallEvent, 8);
    COUNT(MissedCallEvent, 5);
    COUNT(ColpUpdateEvent, 6);
    COUNT(CallLocalInfoUpdateEvent, 4);
    COUNT(ChannelStatus, 5);
    COUNT(BuddyStatus, 6);
    COUNT(ContactEntry, 4);
    COUNT(PhoneBookEntry, 14);
    COUNT(PhoneBook, 4);
    COUNT(CdrEntry, 10);
    COUNT(ChatMessage, 8);
    COUNT(ServiceStatus, 4);
    COUNT(InCallServiceStatus, 6);
    COUNT(VoicemailMessage, 9);
    COUNT(MailboxStatus, 5);
    COUNT(QueueMember, 5);
    COUNT(QueueEvent, 7);
    COUNT(QueueStatsMember, 9);
    COUNT(QueueStats, 5);
    COUNT(QueuePeriodicStats, 9);
    COUNT(QueuePeriodicStatsList, 2);
    COUNT(QueueOperatorPeriodicStats, 10);
    COUNT(CallCenterReport, 6);
#undef COUNT
}

void TestCtiRecords::everyFieldIsOnTheWire()
{
    // The counts are computed in the data function; this only compares them, so a mismatch is
    // reported under the type's row name.
    QFETCH(int, keys);
    QFETCH(int, fields);
    QCOMPARE(keys, fields);
}

void TestCtiRecords::wrongFieldTypeIsRejected_data()
{
    // Each json is decoded as an IncomingCallEvent, and field is the text the error message must
    // begin with.
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("field");
    QTest::newRow("string as number") << QByteArray(R"({"uid":5})") << "uid";
    QTest::newRow("int as string") << QByteArray(R"({"callType":"7"})") << "callType";
    QTest::newRow("int not integral") << QByteArray(R"({"callType":1.5})") << "callType";
    // 1e12 is integral but beyond the int range, so a range check is needed besides the integral
    // check above.
    QTest::newRow("int out of range") << QByteArray(R"({"callType":1e12})") << "callType";
    QTest::newRow("list not a list") << QByteArray(R"({"linkedId":["a"]})") << "linkedId";
    // With an empty field every error passes startsWith, so this row only requires that a
    // top-level array is refused.
    QTest::newRow("not an object") << QByteArray(R"([1,2])") << "";
}

void TestCtiRecords::wrongFieldTypeIsRejected()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, field);
    const QJsonDocument doc = QJsonDocument::fromJson(json);
    // Passing the array itself, rather than the empty object a non-object document gives, lets the
    // decoder see that the value is not an object.
    const QJsonValue v = doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array());
    IncomingCallEvent e;
    QString error;
    QVERIFY(!CtiJson::fromJson(v, e, &error));
    // The message must start with the offending field's name, so a caller can tell which key
    // failed.
    QVERIFY2(error.startsWith(field), qPrintable(error));
    // Nested records and bounded numbers too.
    QueueStats q;
    // The bad value sits inside an element of members; contains is used instead of startsWith, so
    // the message may put something before the nested field's name.
    QVERIFY(!CtiJson::fromJson(QJsonDocument::fromJson(R"({"members":[{"paused":"yes"}]})").object(), q, &error));
    QVERIFY2(error.contains(QLatin1String("paused")), qPrintable(error));
    IdentityEntry id;
    // 256 is one past the largest quint8, so a bounded field must be checked against its width,
    // not only for being an integer.
    QVERIFY(!CtiJson::fromJson(QJsonDocument::fromJson(R"({"sipTos":256})").object(), id, &error));
    CallCenterReport r;
    // For these last three only the refusal is checked, not the wording of the error.
    QVERIFY(!CtiJson::fromJson(QJsonDocument::fromJson(R"({"data":"***"})").object(), r, &error));
    ChatMessage m;
    QVERIFY(!CtiJson::fromJson(QJsonDocument::fromJson(R"({"time":"yesterday"})").object(), m, &error));
}

// IdentityList equality compares element by element in order, so the same entries in another
// order, or an extra duplicate, make the lists unequal.
void TestCtiRecords::identityListEqualityIsOrdered()
{
    IdentityEntry a;
    a.identifier = QStringLiteral("201");
    IdentityEntry b;
    b.identifier = QStringLiteral("202");
    QVERIFY((IdentityList{a, b}) == (IdentityList{a, b}));
    QVERIFY((IdentityList{a, b}) != (IdentityList{b, a}));
    QVERIFY((IdentityList{a}) != (IdentityList{a, a}));
    IdentityEntry c = a;
    c.note = QStringLiteral("x"); // the last field counts too
    QVERIFY(a != c);
}

// The names under which the main window registers the library's types.
void TestCtiRecords::registeredNamesCrossQueuedConnections_data()
{
    // Each row is a type name as a string; the lookup below must find exactly that spelling.
    QTest::addColumn<QByteArray>("name");
    for (const char *n : {"LoginDetails",
                          "Cdr",
                          "PhoneBookList",
                          "CTILIB::PhonebookTypeFlags",
                          "CTILIB::BlfStatus",
                          "IdentityList",
                          "SipConfiguration",
                          "ServicesDialCodesMap",
                          "BuddyStatusMap",
                          "BuddyStatus",
                          "VoicemailMessageList",
                          "MailboxStatus",
                          "ChatMessage",
                          "ServiceStatusList",
                          "ServiceStatus",
                          "InCallServiceStatus",
                          "ChannelStatus",
                          "IncomingCallEvent",
                          "OriginateCallEvent",
                          "AnsweredCallEvent",
                          "FinishedCallEvent",
                          "MissedCallEvent",
                          "ColpUpdateEvent",
                          "CallLocalInfoUpdateEvent",
                          "CallCenterReport",
                          "QueueStatsList",
                          "QueuePeriodicStats",
                          "QueuePeriodicStatsList",
                          "QueueOperatorPeriodicStats",
                          "QueueOperatorPeriodicStatsList",
                          "QueueMember",
                          "QueueEvent",
                          "CTILIB::PeriodType",
                          "ChatMessageList",
                          "PhoneBookEntry"})
        QTest::newRow(n) << QByteArray(n);
}

void TestCtiRecords::registeredNamesCrossQueuedConnections()
{
    QFETCH(QByteArray, name);
    // Called in every row, so registering the types again must be harmless.
    CTILIB::registerMetaTypes();
    // QMetaType::type looks up the given spelling, so each alias and each namespaced name such as
    // CTILIB::PeriodType must be known under that exact string.
    const int id = QMetaType::type(name.constData());
    QVERIFY2(id != QMetaType::UnknownType, name.constData());
    // A default value is copied by the meta-type system, as a queued
    // connection does.
    void *value = createDefault(id);
    // A null copy would mean the type cannot be copied by the meta-type system, which a queued
    // connection needs for every argument.
    void *copy = createCopy(id, value);
    QVERIFY(copy);
    destroyValue(id, copy);
    destroyValue(id, value);
}

// Each signal of the library, connected by name with a queued connection and
// emitted with default values, reaches its receiver once.
void TestCtiRecords::everySignalCrossesAQueuedConnection()
{
    // Constructed with empty strings; only its meta-object and its signals are used.
    CtiLib cti{QString(), QString(), QString(), QString(), QString(), QString()};
    const QMetaObject *mo = cti.metaObject();
    int signals_ = 0;
    // Starting at methodOffset skips methods declared by base classes, such as QObject's
    // destroyed, so only CtiLib's own signals are counted and emitted.
    for (int i = mo->methodOffset(); i < mo->methodCount(); ++i) {
        const QMetaMethod m = mo->method(i);
        if (m.methodType() != QMetaMethod::Signal)
            continue;
        ++signals_;
        // Prefixing "2" makes the same string that the SIGNAL macro produces, which the
        // string-based connect expects.
        const QByteArray sig = "2" + m.methodSignature();
        // A queued connection needs every parameter type of the signal known to the meta-type
        // system, so a failed connect names the signal whose types are not.
        QVERIFY2(QObject::connect(&cti, sig.constData(), this, SLOT(sink()), Qt::QueuedConnection),
                 m.methodSignature().constData());
        QVector<void *> values;
        // Ten slots because invoke takes at most ten generic arguments; unused ones stay empty and
        // are ignored.
        QVector<QGenericArgument> args(10);
        for (int p = 0; p < m.parameterCount(); ++p) {
            values << createDefault(m.parameterType(p));
            // The type name given with each value must match the parameter's type for invoke to
            // accept it.
            args[p] = QGenericArgument(QMetaType::typeName(m.parameterType(p)), values.last());
        }
        m_sinkCalls = 0;
        // Invoking the signal method directly emits it; the queued connection then posts an event
        // instead of calling sink at once.
        QVERIFY(m.invoke(&cti, Qt::DirectConnection, args[0], args[1], args[2], args[3], args[4], args[5], args[6],
                         args[7], args[8], args[9]));
        QCOMPARE(m_sinkCalls, 0); // queued: nothing yet
        // Delivers the posted call, after which sink must have run exactly once.
        QCoreApplication::processEvents();
        QCOMPARE(m_sinkCalls, 1);
        for (int p = 0; p < values.size(); ++p)
            destroyValue(m.parameterType(p), values.at(p));
        // Disconnecting keeps the next signal's count from including calls through this
        // connection.
        QObject::disconnect(&cti, sig.constData(), this, SLOT(sink()));
    }
    // 34 + 9 + 8 is 51, so the loop must have met at least 51 signals; removing one, or a
    // meta-object that lists fewer, fails here.
    QVERIFY(signals_ >= 34 + 9 + 8);
}

void TestCtiRecords::recordValuesSurviveAQueuedConnection()
{
    // received and flags are captured by reference; processEvents runs the lambda in this thread
    // before they go out of scope.
    CtiLib cti{QString(), QString(), QString(), QString(), QString(), QString()};
    PhoneBookList received;
    CTILIB::PhonebookTypeFlags flags;
    connect(
        &cti, &CtiLib::sigPhonebookChanged, this,
        [&](const PhoneBookList &l, CTILIB::PhonebookTypeFlags f) {
            received = l;
            flags = f;
        },
        Qt::QueuedConnection);
    PhoneBook book;
    book.source = QStringLiteral("velora");
    book.entries << samplePhoneBookEntry();
    // The queued connection copies the list and the flags, so received holds values that went
    // through the meta-type system, not the emitted ones.
    emit cti.sigPhonebookChanged({book}, CTILIB::PhonebookPbx | CTILIB::PhonebookExternal);
    QCoreApplication::processEvents();
    QCOMPARE(received.size(), 1);
    QVERIFY(received.first() == book);
    // Comparing the flags as an int requires both combined bits to arrive, not only one or none.
    QCOMPARE(int(flags), 5);
}

// A receiver may spell a list or map type in full instead of by its alias;
// the by-name connection is made either way, also queued.
void TestCtiRecords::aliasSpellingsConnectByName_data()
{
    // Each row pairs a signal string and a slot string whose types are spelled differently, full
    // template against alias or the reverse.
    QTest::addColumn<QByteArray>("signal");
    QTest::addColumn<QByteArray>("slot");
    QTest::newRow("map") << QByteArray(SIGNAL(sigExtenStatusMapChanged(QMap<QString, BuddyStatus>)))
                         << QByteArray(SLOT(onMap(QMap<QString, BuddyStatus>)));
    QTest::newRow("alias to full") << QByteArray(SIGNAL(sigExtenStatusMapChanged(BuddyStatusMap)))
                                   << QByteArray(SLOT(onMap(QMap<QString, BuddyStatus>)));
    QTest::newRow("codes") << QByteArray(SIGNAL(sigServicesCodesReceived(QMap<CTILIB::ServiceDialCodeType, QString>)))
                           << QByteArray(SLOT(onCodes(QMap<CTILIB::ServiceDialCodeType, QString>)));
    QTest::newRow("identities") << QByteArray(SIGNAL(sigIdentitiesChanged(QList<IdentityEntry>)))
                                << QByteArray(SLOT(onIdentities(QList<IdentityEntry>)));
    QTest::newRow("cdr") << QByteArray(SIGNAL(sigCdrChanged(Cdr))) << QByteArray(SLOT(onCdr(QList<CdrEntry>)));
    QTest::newRow("books") << QByteArray(SIGNAL(sigPhonebookChanged(QList<PhoneBook>, CTILIB::PhonebookTypeFlags)))
                           << QByteArray(SLOT(onBooks(PhoneBookList, CTILIB::PhonebookTypeFlags)));
}

void TestCtiRecords::aliasSpellingsConnectByName()
{
    QFETCH(QByteArray, signal);
    QFETCH(QByteArray, slot);
    CtiLib cti{QString(), QString(), QString(), QString(), QString(), QString()};
    // The string-based connect only succeeds if the two spellings are taken as the same type, and
    // as a queued connection it also needs those types known to the meta-type system.
    QVERIFY(QObject::connect(&cti, signal.constData(), this, slot.constData(), Qt::QueuedConnection));
    m_sinkCalls = 0;
    // All five signals are emitted, but only the one connected in this row reaches a slot, so
    // exactly one call must be counted.
    emit cti.sigExtenStatusMapChanged(BuddyStatusMap());
    emit cti.sigServicesCodesReceived(ServicesDialCodesMap());
    emit cti.sigIdentitiesChanged(IdentityList());
    emit cti.sigCdrChanged(Cdr());
    emit cti.sigPhonebookChanged(PhoneBookList(), CTILIB::PhonebookAll);
    QCoreApplication::processEvents();
    QCOMPARE(m_sinkCalls, 1);
}

// TestCtiRecords is declared in this source file, so its moc output is included at the end rather
// than from a header.
DESKLINE_TEST_MAIN(TestCtiRecords)
#include "tst_ctirecords.moc"
