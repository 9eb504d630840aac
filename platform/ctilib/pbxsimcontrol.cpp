// The control language of the simulator: one command a line, answered with
// one line starting with "OK" or "ERROR". A table names each command, its
// handler and its lines of help; the handlers read their arguments and work
// through the simulator's public operations only.
#include "pbxsimulator.h"

#include <QFileInfo>

namespace
{

// Builds the success reply: a bare "OK" when t is empty, otherwise "OK " followed by t. For
// example, ok("12") gives "OK 12".
QString ok(const QString &t = QString())
{
    return t.isEmpty() ? QStringLiteral("OK") : QStringLiteral("OK ") + t;
}

// Every failure reply is "ERROR " followed by the text given, even when that text is empty.
QString err(const QString &t)
{
    return QStringLiteral("ERROR ") + t;
}

// The words of a command after its name.
using Words = QStringList;

// The words from `from` on, as one text.
QString rest(const Words &w, int from)
{
    // QStringList::mid past the end yields an empty list, so rest(w, w.size()) is empty. The line
    // was split with empty parts skipped, so runs of spaces come back as single spaces.
    return w.mid(from).join(QLatin1Char(' '));
}

bool isOnOff(const QString &word)
{
    // Matching is case-sensitive, so "On" or "OFF" fail, although command names themselves are
    // lowercased before lookup.
    return word == QLatin1String("on") || word == QLatin1String("off");
}

// w[0] is the caller number and w[1] the extension; the options after them are scanned left to
// right, and words that match neither prefix are ignored.
QString ctlCall(PbxSimulator &sim, const Words &w)
{
    if (w.size() < 2)
        return err(QStringLiteral("usage: call <from-number> <to-exten> [queue=<id>] [name=<caller name>]"));
    QString queue, name;
    for (int i = 2; i < w.size(); ++i) {
        // queue= keeps only the text after its six-letter prefix, and a later queue= overrides an
        // earlier one.
        if (w.at(i).startsWith(QLatin1String("queue=")))
            queue = w.at(i).mid(6);
        else if (w.at(i).startsWith(QLatin1String("name="))) {
            // name= swallows the rest of the line, spaces included, and ends the scan. So
            // "name=Ann Lee queue=7" gives the name "Ann Lee queue=7" and no queue.
            name = rest(w, i).mid(5);
            break;
        }
    }
    // An empty queue means no queue at all; a named queue must already exist in the data before
    // the call is injected.
    if (!queue.isEmpty() && !sim.data().queues.contains(queue))
        return err(QStringLiteral("no queue %1").arg(queue));
    const QString uid = sim.injectIncomingCall(w.at(0), w.at(1), queue, name);
    // An empty uid from the simulator is reported as an unknown extension; otherwise the uid
    // itself is the reply text.
    return uid.isEmpty() ? err(QStringLiteral("no extension %1").arg(w.at(1))) : ok(uid);
}

QString ctlAnswer(PbxSimulator &sim, const Words &w)
{
    // Short-circuiting keeps answerRinging from running when the word count is wrong. A wrong
    // count and a refused answer both give the same error.
    return w.size() == 1 && sim.answerRinging(w.at(0)) ? ok() : err(QStringLiteral("no ringing call"));
}

QString ctlHangup(PbxSimulator &sim, const Words &w)
{
    // The reply carries the number hangup returns, passed through as text, for example "OK 2".
    return w.size() == 1 ? ok(QString::number(sim.hangup(w.at(0)))) : err(QStringLiteral("usage: hangup <exten|uid>"));
}

QString ctlTransfer(PbxSimulator &sim, const Words &w)
{
    // As with hangup, the number transferParty returns becomes the reply text when exactly two
    // words are given.
    return w.size() == 2 ? ok(QString::number(sim.transferParty(w.at(0), w.at(1))))
                         : err(QStringLiteral("usage: transfer <exten|number> <target>"));
}

QString ctlBlf(PbxSimulator &sim, const Words &w)
{
    bool isInt = false;
    // QStringList::value gives an empty string for a missing word, so toInt fails and isInt stays
    // false, instead of indexing out of range. The state itself is not range-checked; any integer
    // passes.
    const int state = w.value(1).toInt(&isInt);
    if (w.size() != 2 || !isInt || !sim.data().extensions.contains(w.at(0)))
        return err(QStringLiteral("usage: blf <exten> <state>"));
    sim.setBlf(w.at(0), state);
    return ok();
}

QString ctlPresence(PbxSimulator &sim, const Words &w)
{
    bool isInt = false;
    int p = w.value(1).toInt(&isInt);
    // A word that is not a number is mapped through CTILIB::chatPresenceFromString, and the check
    // below accepts only results from 0 to 5.
    if (!isInt)
        p = CTILIB::chatPresenceFromString(w.value(1));
    // w.at(0) is reached only once size is at least 2, which is why value rather than at was used
    // above.
    if (w.size() < 2 || p < 0 || p > 5 || !sim.data().extensions.contains(w.at(0)))
        return err(QStringLiteral("usage: presence <exten> <0-5|name> [text]"));
    // The presence text is empty when only two words are given.
    sim.setPresence(w.at(0), p, rest(w, 2));
    return ok();
}

QString ctlChat(PbxSimulator &sim, const Words &w)
{
    // The text is every word from the third on. A false result from sendChat is reported as the
    // same usage error as too few words.
    if (w.size() < 3 || !sim.sendChat(w.at(0), w.at(1), rest(w, 2)))
        return err(QStringLiteral("usage: chat <from-exten> <to-exten> <text>"));
    return ok();
}

QString ctlParkNotice(PbxSimulator &sim, const Words &w)
{
    // A missing seconds word means 45. The fourth word is converted without a check, so a
    // non-number becomes 0, and words after the fourth are ignored.
    if (w.size() < 3 || !sim.sendParkNotice(w.at(0), w.at(1), w.at(2), w.size() > 3 ? w.at(3).toInt() : 45))
        return err(QStringLiteral("usage: parknotice <exten> <number> <slot> [seconds]"));
    return ok();
}

QString ctlQueueEvent(PbxSimulator &sim, const Words &w)
{
    // An optional count repeats the update: a burst of waiting-call events.
    bool isInt = true;
    // With two words, isInt keeps its initial true and times is 1. With three words, the count
    // must parse as a number.
    const int times = w.size() == 3 ? w.at(2).toInt(&isInt) : 1;
    // The first update is sent inside this condition, so a refused queue sends nothing. The
    // waiting count is converted unchecked, so a non-number sends 0.
    if (w.size() < 2 || w.size() > 3 || !isInt || times < 1 || times > 1000000 ||
        !sim.sendQueueEvent(w.at(0), w.at(1).toInt()))
        return err(QStringLiteral("usage: queueevent <queue-id> <waiting> [times]"));
    // The loop adds only times-1 more sends; for example, times 3 gives one send above and two
    // here. Their results are ignored once the first one succeeded.
    for (int i = 1; i < times; ++i)
        sim.sendQueueEvent(w.at(0), w.at(1).toInt());
    return ok();
}

QString ctlQueueMembers(PbxSimulator &sim, const Words &w)
{
    bool isInt = false;
    const int count = w.value(1).toInt(&isInt);
    // Queue ids over 64 characters are refused and the count is capped at a million. The queue id
    // is not checked against the data here.
    if (w.size() != 2 || !isInt || count < 0 || count > 1000000 || w.at(0).size() > 64)
        return err(QStringLiteral("usage: queuemembers <queue-id> <count>"));
    sim.growQueue(w.at(0), count);
    return ok();
}

QString ctlIdentities(PbxSimulator &sim, const Words &w)
{
    bool isInt = false;
    const int count = w.value(1).toInt(&isInt);
    // setGeneratedIdentities runs only after the count has passed its checks, and its false result
    // also yields the usage error.
    if (w.size() != 2 || !isInt || count < 0 || count > 1000000 || !sim.setGeneratedIdentities(w.at(0), count))
        return err(QStringLiteral("usage: identities <user> <count>"));
    return ok();
}

QString ctlVoicemail(PbxSimulator &sim, const Words &words)
{
    // The sender's name is the rest of the line after "name=".
    Words w = words;
    // The handler works on a copy so the name part can be cut off before the remaining words are
    // counted.
    QString name;
    for (int i = 0; i < w.size(); ++i) {
        // Unlike call, name= may appear anywhere, even as the first word, and everything from it
        // on is dropped from w.
        if (w.at(i).startsWith(QLatin1String("name="))) {
            name = rest(w, i).mid(5);
            w = w.mid(0, i);
            break;
        }
    }
    bool isInt = true;
    // The length defaults to 10 seconds. For example, "voicemail 201 5550100 name=Ann" leaves two
    // words, so seconds is 10 and the name is "Ann".
    const int seconds = w.size() >= 3 ? w.at(2).toInt(&isInt) : 10;
    const QString uuid =
        w.size() >= 2 && w.size() <= 3 && isInt ? sim.leaveVoicemail(w.at(0), w.at(1), seconds, name) : QString();
    if (uuid.isEmpty())
        return err(QStringLiteral("usage: voicemail <exten> <from-number> [seconds] [name=<sender name>]"));
    return ok(uuid);
}

QString ctlEcho(PbxSimulator &sim, const Words &w)
{
    // The second-to-last word must be the literal "mailbox"; no other echo target is accepted.
    if (w.size() != 2 || w.at(0) != QLatin1String("mailbox") || !isOnOff(w.at(1)))
        return err(QStringLiteral("usage: echo mailbox on|off"));
    sim.setEchoMailboxStatus(w.at(1) == QLatin1String("on"));
    return ok();
}

QString ctlPeriodStats(PbxSimulator &sim, const Words &w)
{
    // The queue must exist in the data, and the switch word must be exactly on or off.
    if (w.size() != 2 || !sim.data().queues.contains(w.at(0)) || !isOnOff(w.at(1)))
        return err(QStringLiteral("usage: periodstats <queue-id> on|off"));
    sim.setPeriodStatsShown(w.at(0), w.at(1) == QLatin1String("on"));
    return ok();
}

QString ctlDisconnect(PbxSimulator &sim, const Words &w)
{
    if (w.size() < 2)
        return err(QStringLiteral("usage: disconnect <user|*> <reason>"));
    // The reason is the rest of the line with its spaces kept, and the user word is passed on as
    // typed, "*" included. The reply is the count returned.
    return ok(QString::number(sim.disconnectClients(w.at(0), rest(w, 1))));
}

QString ctlSipPassword(PbxSimulator &sim, const Words &w)
{
    if (w.size() != 2 || !sim.setSipPassword(w.at(0), w.at(1)))
        return err(QStringLiteral("usage: sippassword <exten> <password> (an extension with a SIP identity)"));
    return ok();
}

QString ctlPassword(PbxSimulator &sim, const Words &w)
{
    if (w.size() != 2 || !sim.setUserPassword(w.at(0), w.at(1)))
        return err(QStringLiteral("usage: password <user> <password> (a user of the office)"));
    return ok();
}

QString ctlRestart(PbxSimulator &sim, const Words &)
{
    // No arguments are read, so extra words are ignored, as they are for reboot.
    sim.restart();
    return ok();
}

QString ctlReboot(PbxSimulator &sim, const Words &)
{
    sim.reboot();
    return ok();
}

QString ctlKeepAlive(PbxSimulator &sim, const Words &w)
{
    if (w.size() != 1 || !isOnOff(w.at(0)))
        return err(QStringLiteral("usage: keepalive on|off"));
    sim.setAnswerKeepAlives(w.at(0) == QLatin1String("on"));
    return ok();
}

QString ctlDelay(PbxSimulator &sim, const Words &w)
{
    // Maps each delay name to the setter it calls through a pointer to member. The usage text
    // below lists the same names separately.
    static const struct {
        const char *name;
        void (PbxSimulator::*set)(int);
    } delays[] = {
        {"answer", &PbxSimulator::setAnswerDelay},  {"ring", &PbxSimulator::setRingTimeout},
        {"talk", &PbxSimulator::setTalkTime},       {"park", &PbxSimulator::setParkTimeout},
        {"chat", &PbxSimulator::setChatReplyDelay},
    };
    bool isInt = false;
    const int ms = w.value(1).toInt(&isInt);
    // Zero is allowed and negatives are refused; there is no upper bound.
    if (w.size() != 2 || !isInt || ms < 0)
        return err(QStringLiteral("usage: delay answer|ring|talk|park|chat <ms>"));
    for (const auto &d : delays) {
        // The name is compared case-sensitively and only after the value check. So a bad name with
        // a good number reports "unknown delay", while a bad number always reports usage.
        if (w.at(0) == QLatin1String(d.name)) {
            (sim.*d.set)(ms);
            return ok();
        }
    }
    return err(QStringLiteral("unknown delay %1").arg(w.at(0)));
}

QString ctlTrace(PbxSimulator &sim, const Words &w)
{
    if (w.size() != 1)
        return err(QStringLiteral("usage: trace <file>|off"));
    // Only the exact word "off" stops tracing. Any other single word is taken as a file path, so a
    // path with spaces cannot be given.
    if (w.at(0) == QLatin1String("off")) {
        sim.stopTrace();
        return ok();
    }
    QString error;
    // The error text filled in by setTraceFile becomes the reply after "ERROR ".
    return sim.setTraceFile(w.at(0), &error) ? ok() : err(error);
}

QString ctlStatus(PbxSimulator &sim, const Words &)
{
    // users is a comma-joined list that is empty when nobody is logged in, giving for example "OK
    // port=5000 sessions=0 users= calls=0".
    return ok(QStringLiteral("port=%1 sessions=%2 users=%3 calls=%4")
                  .arg(sim.serverPort())
                  .arg(sim.sessionCount())
                  .arg(sim.loggedInUsers().join(QLatin1Char(',')))
                  .arg(sim.activeCallCount()));
}

// --- sip: sub-commands, each answering a null text when its words do not fit
// (then the usage of "sip" is the answer)

QString sipStatus(PbxSimulator &sim, const Words &)
{
    QStringList regs;
    const QMap<QString, SimExtension> &extensions = sim.data().extensions;
    // QMap iterates in key order, so registered extensions are listed sorted by extension and
    // joined with commas.
    for (auto it = extensions.cbegin(); it != extensions.cend(); ++it) {
        if (sim.isSipRegistered(it.key()))
            regs << it.key();
    }
    return ok(QStringLiteral("udp-tcp=%1 tls=%2 registered=%3")
                  .arg(sim.sipPort())
                  .arg(sim.sipTlsPort())
                  .arg(regs.join(QLatin1Char(','))));
}

QString sipRegisters(PbxSimulator &sim, const Words &w)
{
    // w[0] is the subcommand name itself, so the extension is w[1]. A wrong count returns a null
    // string, and ctlSip then answers with the sip usage.
    return w.size() == 2 ? ok(QString::number(sim.sipRegisterRequests(w.at(1)))) : QString();
}

QString sipExpires(PbxSimulator &sim, const Words &w)
{
    // A wrong word count yields null, but a value outside 1 to 3600 gets an explicit error.
    if (w.size() != 2)
        return QString();
    bool isInt = false;
    const int secs = w.at(1).toInt(&isInt);
    if (!isInt || secs < 1 || secs > 3600)
        return err(QStringLiteral("usage: sip expires <1-3600>"));
    sim.setSipMaxExpires(secs);
    return ok();
}

QString sipTone(PbxSimulator &sim, const Words &w)
{
    if (w.size() != 2)
        return QString();
    bool isInt = false;
    const int hz = w.at(1).toInt(&isInt);
    // The values -1 and 0 to 3900 are allowed; the help describes -1 as no RTP and 0 as silence.
    if (!isInt || hz < -1 || hz > 3900)
        return err(QStringLiteral("usage: sip tone <0-3900|-1>"));
    sim.setSipPlayTone(hz);
    return ok();
}

QString sipPlay(PbxSimulator &sim, const Words &w)
{
    if (w.size() < 2)
        return QString();
    // The path is the rest of the line, so it may contain single spaces; runs of spaces collapse
    // to one.
    const QString path = rest(w, 1);
    // Only existence as a regular file is checked here; the file's format is left to
    // setSipPlayFile.
    if (!QFileInfo(path).isFile())
        return err(QStringLiteral("no file %1").arg(path));
    sim.setSipPlayFile(path);
    return ok();
}

QString sipCheck(PbxSimulator &sim, const Words &w)
{
    if (w.size() != 3)
        return QString();
    bool isNum = false;
    const double hz = w.at(2).toDouble(&isNum);
    // The frequency must lie strictly between 0 and 4000 Hz.
    if (!isNum || hz <= 0 || hz >= 4000)
        return err(QStringLiteral("usage: sip check <uid> <hz>"));
    const double p = sim.sipReceivedTonePower(w.at(1), hz);
    // A negative power is reported as no audio for that uid. Otherwise the power is shown with
    // three decimals, so 0.5 becomes "0.500".
    return p < 0 ? err(QStringLiteral("no audio for %1").arg(w.at(1))) : ok(QString::number(p, 'f', 3));
}

QString sipCodecs(PbxSimulator &sim, const Words &w)
{
    if (w.size() < 2)
        return QString();
    // All words after "codecs" are passed on in order, and a false result gives the codec usage.
    return sim.setSipCodecs(w.mid(1)) ? ok() : err(QStringLiteral("usage: sip codecs PCMA|PCMU|GSM|G726|G722 ..."));
}

QString sipDigits(PbxSimulator &sim, const Words &w)
{
    // The digits become the reply text, so when none were received the reply is a bare "OK".
    return w.size() == 2 ? ok(sim.sipReceivedDigits(w.at(1))) : QString();
}

QString sipHold(PbxSimulator &sim, const Words &w)
{
    if (w.size() != 3 || !isOnOff(w.at(2)))
        return QString();
    return sim.sipHold(w.at(1), w.at(2) == QLatin1String("on")) ? ok() : err(QStringLiteral("no such SIP call"));
}

QString sipCseq(PbxSimulator &sim, const Words &w)
{
    if (w.size() != 3)
        return QString();
    bool isNum = false;
    // toUInt refuses negative numbers, and the cap keeps the value at or below 2147483647.
    const quint32 cseq = w.at(2).toUInt(&isNum);
    if (!isNum || cseq > 0x7fffffffu)
        return err(QStringLiteral("usage: sip cseq <uid> <0-2147483647>"));
    return sim.sipSendInfo(w.at(1), cseq) ? ok() : err(QStringLiteral("no such SIP call"));
}

QString sipRealm(PbxSimulator &sim, const Words &w)
{
    if (w.size() != 2)
        return QString();
    // A realm the simulator refuses gets the realm usage rather than the generic sip usage.
    return sim.setSipRealm(w.at(1)) ? ok() : err(QStringLiteral("usage: sip realm <realm>"));
}

QString sipRefuse(PbxSimulator &sim, const Words &w)
{
    // A wrong count or a word other than on or off yields null, and so the sip usage; the same
    // holds for silent, cross and cancelcross.
    if (w.size() != 2 || !isOnOff(w.at(1)))
        return QString();
    sim.setSipRefuseRegistrations(w.at(1) == QLatin1String("on"));
    return ok();
}

QString sipSilent(PbxSimulator &sim, const Words &w)
{
    if (w.size() != 2 || !isOnOff(w.at(1)))
        return QString();
    sim.setSipSilent(w.at(1) == QLatin1String("on"));
    return ok();
}

QString sipCross(PbxSimulator &sim, const Words &w)
{
    if (w.size() != 2 || !isOnOff(w.at(1)))
        return QString();
    sim.setSipByesCross(w.at(1) == QLatin1String("on"));
    return ok();
}

QString sipCancelCross(PbxSimulator &sim, const Words &w)
{
    if (w.size() != 2 || !isOnOff(w.at(1)))
        return QString();
    sim.setSipCancelCross(w.at(1) == QLatin1String("on"));
    return ok();
}

QString sipFork(PbxSimulator &sim, const Words &w)
{
    // The mode is lowercased, so "BEFORE" works; a missing word gives an empty string that matches
    // no mode.
    const QString when = w.value(1).toLower();
    // The modes off and before take no delay. A third word with them fails the later check, so the
    // reply falls back to the sip usage.
    if (w.size() == 2 && (when == QLatin1String("off") || when == QLatin1String("before"))) {
        sim.setSipForkAnswer(when == QLatin1String("off") ? SipForkAnswer::Off : SipForkAnswer::BeforeFinal);
        return ok();
    }
    if (w.size() != 3 || (when != QLatin1String("after") && when != QLatin1String("answered")))
        return QString();
    bool isNum = false;
    const int ms = w.at(2).toInt(&isNum);
    if (!isNum || ms < 0 || ms > 60000)
        return err(QStringLiteral("usage: sip fork off|before|after <ms>|answered <ms> (0-60000 ms)"));
    // The modes after and answered need a delay from 0 to 60000 ms, passed as the second argument.
    sim.setSipForkAnswer(when == QLatin1String("after") ? SipForkAnswer::AfterFinal : SipForkAnswer::AfterAnswer, ms);
    return ok();
}

QString sipForks(PbxSimulator &sim, const Words &w)
{
    if (w.size() != 1)
        return QString();
    QStringList answers;
    for (const SipForkRecord &r : sim.sipForkAnswers())
        answers << QStringLiteral("%1 ack %2 bye %3").arg(r.tag).arg(r.acks).arg(r.byes);
    return ok(answers.join(QStringLiteral(", ")));
}

QString sipByes(PbxSimulator &sim, const Words &w)
{
    if (w.size() != 1)
        return QString();
    QStringList codes;
    // The codes are joined with single spaces, in the order sipByeAnswers returns them.
    for (const int code : sim.sipByeAnswers())
        codes << QString::number(code);
    return ok(codes.join(QLatin1Char(' ')));
}

QString ctlSip(PbxSimulator &sim, const Words &w)
{
    static const struct {
        const char *name;
        QString (*run)(PbxSimulator &, const Words &);
    } subcommands[] = {
        {"status", sipStatus},
        {"registers", sipRegisters},
        {"expires", sipExpires},
        {"tone", sipTone},
        {"play", sipPlay},
        {"check", sipCheck},
        {"codecs", sipCodecs},
        {"digits", sipDigits},
        {"hold", sipHold},
        {"cseq", sipCseq},
        {"silent", sipSilent},
        {"cross", sipCross},
        {"cancelcross", sipCancelCross},
        {"fork", sipFork},
        {"forks", sipForks},
        {"byes", sipByes},
        {"realm", sipRealm},
        {"refuse", sipRefuse},
    };
    // The subcommand is matched case-insensitively, and value(0) is empty for a bare "sip".
    const QString sub = w.value(0).toLower();
    // This check comes before any lookup, so while SIP is not listening, every subcommand, even an
    // unknown one, gets this error.
    if (!sim.isSipListening())
        return err(QStringLiteral("the SIP side is not listening"));
    for (const auto &c : subcommands) {
        if (sub == QLatin1String(c.name)) {
            const QString answer = c.run(sim, w);
            // A null answer means the words did not fit. The break then leads to the generic sip
            // usage instead of trying other names.
            if (!answer.isNull())
                return answer;
            break;
        }
    }
    return err(QStringLiteral(
        "usage: sip "
        "status|registers|expires|realm|refuse|tone|play|codecs|check|digits|hold|cseq|silent|cross|cancelcross|"
        "fork|forks|byes ..."));
}

QString ctlQuit(PbxSimulator &sim, const Words &)
{
    // The signal is emitted before "OK" is returned; whatever is connected to it decides when the
    // simulator actually ends.
    emit sim.quitRequested();
    return ok();
}

QString ctlHelp(PbxSimulator &, const Words &)
{
    // trimmed drops the newline after the last help line; help's own entry has empty help text and
    // so adds nothing.
    return PbxSimulator::controlHelp().trimmed();
}

// One entry of the command table. The order of entries is both the lookup order and the order of
// the help text.
struct ControlCommand {
    const char *name;
    QString (*run)(PbxSimulator &sim, const Words &w);
    const char *help; // its lines in the help text, in the table's order
};

// clang-format off
const ControlCommand kCommands[] = {
    {"call", ctlCall,
     "call <from-number> <to-exten> [queue=<id>] [name=<caller name>]  incoming call to an extension\n"},
    {"answer", ctlAnswer,
     "answer <exten>                      the extension's device answers its ringing call\n"},
    {"hangup", ctlHangup,
     "hangup <exten|uid|number>           end the calls of an extension or party (a caller giving up: missed)\n"},
    {"transfer", ctlTransfer,
     "transfer <exten|number> <target>    that party hands its answered call on to the target\n"},
    {"blf", ctlBlf,
     "blf <exten> <state>                 busy-lamp state (-1, 0, 1, 2, 4, 8, 9, 16, 17)\n"},
    {"presence", ctlPresence,
     "presence <exten> <0-5|name> [text]  chat presence and message\n"},
    {"chat", ctlChat,
     "chat <from-exten> <to-exten> <text> chat message\n"},
    {"parknotice", ctlParkNotice,
     "parknotice <exten> <number> <slot> [seconds]  park notice to a user\n"},
    {"queueevent", ctlQueueEvent,
     "queueevent <queue-id> <waiting> [times]  queue waiting-calls update (repeated: a burst)\n"},
    {"queuemembers", ctlQueueMembers,
     "queuemembers <queue-id> <count>     generated members join the queue (made when new) up to count\n"},
    {"identities", ctlIdentities,
     "identities <user> <count>           the user's identities become count generated ones\n"},
    {"voicemail", ctlVoicemail,
     "voicemail <exten> <from-number> [seconds] [name=<sender name>]  a new voicemail message\n"},
    {"echo", ctlEcho,
     "echo mailbox on|off                 answer each voicemail list request with a mailbox status too\n"},
    {"periodstats", ctlPeriodStats,
     "periodstats <queue-id> on|off       the queue in the period statistics replies or not\n"},
    {"sippassword", ctlSipPassword,
     "sippassword <exten> <password>      new SIP password of the extension's identities (sent to its clients)\n"},
    {"password", ctlPassword,
     "password <user> <password>          new log-in password of the user (log-ins from now on need it)\n"},
    {"disconnect", ctlDisconnect,
     "disconnect <user|*> <reason>        force a disconnection with a reason\n"},
    {"restart", ctlRestart,
     "restart                             CTI service restart (everybody is disconnected, SIP registrations stay)\n"},
    {"reboot", ctlReboot,
     "reboot                              PBX restart: as restart, and every SIP registration is forgotten\n"},
    {"keepalive", ctlKeepAlive,
     "keepalive on|off                    answer keep-alives or not\n"},
    {"delay", ctlDelay,
     "delay answer|ring|talk|park|chat <ms>  timing of the simulated parties\n"},
    {"trace", ctlTrace,
     "trace <file>|off                    trace of the commands received\n"},
    {"status", ctlStatus,
     "status                              sessions, users and calls\n"},
    {"sip", ctlSip,
     "sip status                          SIP ports and registered extensions\n"
     "sip registers <exten>               REGISTER requests received for the extension's SIP account\n"
     "sip expires <secs>                  longest registration the registrar grants (1-3600, 3600 at first)\n"
     "sip realm <realm>                   the registrar's and the proxy's digest realm (velorapbx at first)\n"
     "sip refuse on|off                   the registrar answers every REGISTER 503 (registrations held stay)\n"
     "sip tone <hz>                       the far end of softphone calls plays a tone (0: silence, -1: no RTP)\n"
     "sip play <wav-file>                 the far end plays a WAV file (8 kHz mono 16-bit)\n"
     "sip codecs <name>...                the far end's codecs in order (PCMA PCMU GSM G726 G722)\n"
     "sip check <uid> <hz>                power (0-1) of a tone received from the softphone\n"
     "sip digits <uid>                    DTMF digits received from the softphone\n"
     "sip hold <uid> on|off               the far end holds the softphone or takes it back\n"
     "sip cseq <uid> <n>                  the far end sends an INFO inside the call with CSeq n\n"
     "sip silent on|off                   the far end ends calls without BYE, takes transfers without NOTIFY\n"
     "sip cross on|off                    the far end's BYE on a hang-up crosses the softphone's\n"
     "sip cancelcross on|off              the far end answers a ringing call as the softphone cancels it\n"
     "sip fork off|before|after <ms>|answered <ms>  another branch answers the softphone's calls too\n"
     "sip forks                           the other branches' answers and the ACKs and BYEs each got\n"
     "sip byes                            the answers the far end's BYEs got, in order\n"},
    {"quit", ctlQuit,
     "quit                                end the simulator\n"},
    {"help", ctlHelp, ""},
};
// clang-format on

} // namespace

QString PbxSimulator::controlHelp()
{
    // Concatenates the help text of each entry in table order; every non-empty text already ends
    // in a newline.
    QString text;
    for (const ControlCommand &c : kCommands)
        text += QLatin1String(c.help);
    return text;
}

QString PbxSimulator::executeControl(const QString &line)
{
    const QString trimmed = line.trimmed();
    // Blank lines, and lines starting with # once trimmed, return a null string, meaning no reply
    // at all rather than OK or ERROR.
    if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')))
        return QString();
    // The split is on single spaces with empty parts skipped, so tabs are not separators and a tab
    // stays inside a word.
    QStringList w = trimmed.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // The trimmed line is non-empty here, so takeFirst always has a word. Only the command name is
    // lowercased; the arguments keep their case.
    const QString cmd = w.takeFirst().toLower();
    // The first entry whose name matches runs, and it receives the words after the command name.
    for (const ControlCommand &c : kCommands) {
        if (cmd == QLatin1String(c.name))
            return c.run(*this, w);
    }
    // The lowercased name is echoed in the error, so "CALLX" is reported as 'callx'.
    return err(QStringLiteral("unknown command '%1' (try help)").arg(cmd));
}
