// The translation files hold every text the sources mark for translation,
// under the context the program looks it up in, translated.
//
// lupdate reads src/ (tr() in classes, translate() and QT_TRANSLATE_NOOP
// with their context, the .ui forms) into a scratch file, as the target
// `translations` does; each of its messages must be in every committed
// translation file under its context, with a finished translation. A lookup
// that lupdate does not read as the program runs it would slip past that, so
// also:
//  - lupdate reports no trouble (a tr() outside a class that declares its
//    tr functions is filed under a context of lupdate's guessing, not the
//    one the program asks for);
//  - every call that hands a literal text to a tr-like function (tr, trXxx,
//    translate, QT_TR_NOOP, QT_TRANSLATE_NOOP) is one lupdate read;
//  - a lookup of a text held elsewhere, translate("Context", text), asks a
//    context whose texts the sources mark with QT_TRANSLATE_NOOP.
//
// A failure lists each text with its context and where it is, ready to be
// added to the files (Qt Linguist, or by hand next to the existing entries).
#include "testmain.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QXmlStreamReader>

namespace
{

struct Message {
    QString context;
    QString source;
    QString comment;
    bool numerus = false;
    bool finished = false; // a translation, not unfinished, obsolete or vanished, no empty form
    QStringList locations; // "file:line"
};

QString key(const QString &context, const QString &source, const QString &comment)
{
    return context + QChar(0) + source + QChar(0) + comment;
}

// The messages of a .ts file, by context, source and comment. Locations are
// resolved against the file's folder, as lupdate writes them.
QHash<QString, Message> readTs(const QString &path, QString *error)
{
    QHash<QString, Message> messages;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return messages;
    }
    const QDir base = QFileInfo(path).absoluteDir();
    QXmlStreamReader xml(&file);
    QString context;
    Message m;
    bool inMessage = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const auto name = xml.name();
            if (name == QLatin1String("context")) {
                context.clear();
            } else if (name == QLatin1String("name") && !inMessage) {
                context = xml.readElementText();
            } else if (name == QLatin1String("message")) {
                inMessage = true;
                m = Message();
                m.context = context;
                m.numerus = xml.attributes().value(QLatin1String("numerus")) == QLatin1String("yes");
            } else if (inMessage && name == QLatin1String("source")) {
                m.source = xml.readElementText();
            } else if (inMessage && name == QLatin1String("comment")) {
                m.comment = xml.readElementText();
            } else if (inMessage && name == QLatin1String("location")) {
                const QString file = xml.attributes().value(QLatin1String("filename")).toString();
                const QString line = xml.attributes().value(QLatin1String("line")).toString();
                m.locations << QDir::cleanPath(base.absoluteFilePath(file)) + QLatin1Char(':') + line;
            } else if (inMessage && name == QLatin1String("translation")) {
                const QString type = xml.attributes().value(QLatin1String("type")).toString();
                bool filled = true;
                if (m.numerus) {
                    int forms = 0;
                    while (xml.readNextStartElement()) {
                        if (xml.name() == QLatin1String("numerusform")) {
                            ++forms;
                            filled = filled && !xml.readElementText().isEmpty();
                        } else {
                            xml.skipCurrentElement();
                        }
                    }
                    filled = filled && forms > 0;
                } else {
                    filled = !xml.readElementText().isEmpty();
                }
                m.finished = type.isEmpty() && filled;
            }
        } else if (xml.isEndElement() && xml.name() == QLatin1String("message")) {
            inMessage = false;
            messages.insert(key(m.context, m.source, m.comment), m);
        }
    }
    if (xml.hasError())
        *error = QStringLiteral("%1 at line %2").arg(xml.errorString()).arg(xml.lineNumber());
    return messages;
}

// The text of a source file with its comments blanked out (line breaks
// kept, so line numbers stay), string and character literals left alone.
QString withoutComments(const QString &text)
{
    QString out = text;
    const int n = text.size();
    int i = 0;
    while (i < n) {
        const QChar c = text.at(i);
        const QChar next = i + 1 < n ? text.at(i + 1) : QChar();
        if (c == QLatin1Char('/') && next == QLatin1Char('/')) {
            while (i < n && text.at(i) != QLatin1Char('\n'))
                out[i++] = QLatin1Char(' ');
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            const int end = text.indexOf(QLatin1String("*/"), i + 2);
            const int stop = end < 0 ? n : end + 2;
            for (; i < stop; ++i) {
                if (text.at(i) != QLatin1Char('\n'))
                    out[i] = QLatin1Char(' ');
            }
        } else if (c == QLatin1Char('R') && next == QLatin1Char('"') &&
                   (i == 0 || !(text.at(i - 1).isLetterOrNumber() || text.at(i - 1) == QLatin1Char('_')))) {
            // A raw string: R"delimiter( ... )delimiter"
            const int open = text.indexOf(QLatin1Char('('), i + 2);
            if (open < 0) {
                i += 2;
                continue;
            }
            const QString close = QLatin1Char(')') + text.mid(i + 2, open - i - 2) + QLatin1Char('"');
            const int end = text.indexOf(close, open + 1);
            i = end < 0 ? n : end + close.size();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            ++i;
            while (i < n && text.at(i) != c && text.at(i) != QLatin1Char('\n')) {
                if (text.at(i) == QLatin1Char('\\'))
                    ++i;
                ++i;
            }
            ++i;
        } else {
            ++i;
        }
    }
    return out;
}

// Prints the problems one a line (Qt Test cuts a long failure message
// short) and gives the failure message that refers to them.
QString listed(QStringList problems, const QString &what)
{
    problems.sort();
    for (const QString &line : qAsConst(problems))
        qInfo().noquote() << line;
    return QStringLiteral("%1 %2 (listed above)").arg(problems.size()).arg(what);
}

int lineAt(const QString &text, int offset)
{
    return int(text.leftRef(offset).count(QLatin1Char('\n'))) + 1;
}

} // namespace

class TestTranslations : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void everyMarkedTextIsTranslated_data();
    void everyMarkedTextIsTranslated();
    void lupdateReadsEveryLookup();

private:
    QString m_sourceDir;
    QTemporaryDir m_scratchDir;
    QString m_lupdateOutput;
    QHash<QString, Message> m_marked;
};

void TestTranslations::initTestCase()
{
    m_sourceDir = qEnvironmentVariable("DESKLINE_SOURCE_DIR");
    QVERIFY2(QFileInfo(m_sourceDir + QStringLiteral("/src")).isDir(), "DESKLINE_SOURCE_DIR names no source tree");
    QVERIFY(m_scratchDir.isValid());
    const QString lupdate = QStringLiteral(DESKLINE_LUPDATE);
    QVERIFY2(QFileInfo(lupdate).isExecutable(),
             qPrintable(lupdate + QStringLiteral(" is missing (Debian: qttools5-dev-tools)")));
    // As the target `translations` runs it, with the places of the texts.
    const QString scratch = m_scratchDir.filePath(QStringLiteral("scratch.ts"));
    QProcess process;
    process.setWorkingDirectory(m_sourceDir);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(lupdate, {QStringLiteral("-locations"), QStringLiteral("absolute"), QStringLiteral("-no-obsolete"),
                            m_sourceDir + QStringLiteral("/src"), QStringLiteral("-ts"), scratch});
    QVERIFY2(process.waitForFinished(120000), qPrintable(process.errorString()));
    m_lupdateOutput = QString::fromLocal8Bit(process.readAll());
    QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0, qPrintable(m_lupdateOutput));
    QString error;
    m_marked = readTs(scratch, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY2(m_marked.size() > 100, qPrintable(m_lupdateOutput)); // the sources were read
}

void TestTranslations::everyMarkedTextIsTranslated_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("English") << QStringLiteral("resources/translations/deskline_en.ts");
    QTest::newRow("Spanish") << QStringLiteral("resources/translations/deskline_es.ts");
}

void TestTranslations::everyMarkedTextIsTranslated()
{
    QFETCH(QString, file);
    QString error;
    const QHash<QString, Message> translated = readTs(m_sourceDir + QLatin1Char('/') + file, &error);
    QVERIFY2(error.isEmpty(), qPrintable(file + QStringLiteral(": ") + error));
    QStringList problems;
    for (const Message &m : m_marked) {
        const auto it = translated.constFind(key(m.context, m.source, m.comment));
        QString what;
        if (it == translated.constEnd())
            what = QStringLiteral("missing");
        else if (!it->finished)
            what = QStringLiteral("not translated (empty, unfinished or obsolete)");
        else
            continue;
        QString where = m.locations.value(0);
        where.remove(QDir::cleanPath(m_sourceDir) + QLatin1Char('/'));
        QString entry = QStringLiteral("  context \"%1\", text \"%2\"").arg(m.context, m.source);
        if (!m.comment.isEmpty())
            entry += QStringLiteral(", comment \"%1\"").arg(m.comment);
        problems << entry + QStringLiteral(": %1 (%2)").arg(what, where);
    }
    QVERIFY2(
        problems.isEmpty(),
        qPrintable(listed(problems, QStringLiteral("texts marked for translation lack a translation in ") + file)));
}

void TestTranslations::lupdateReadsEveryLookup()
{
    QStringList problems;
    // lupdate's own complaints: "file:line: ..."
    static const QRegularExpression complaint(QStringLiteral("^(/.*:\\d+: .*)$"), QRegularExpression::MultilineOption);
    for (auto it = complaint.globalMatch(m_lupdateOutput); it.hasNext();)
        problems << QStringLiteral("  lupdate: %1 (a tr() outside a class that declares its tr functions: lupdate "
                                   "guesses its context; use a class with Q_DECLARE_TR_FUNCTIONS(Context))")
                        .arg(it.next().captured(1));

    QSet<QString> read; // "file:line" of every text lupdate read
    for (const Message &m : qAsConst(m_marked)) {
        for (const QString &place : m.locations)
            read.insert(place);
    }
    // A literal handed to a tr-like function, and a lookup with a context
    // and a text held elsewhere.
    static const QRegularExpression literalCall(
        QStringLiteral("\\b(tr|tr[A-Z]\\w*|QT_TR_NOOP|translate|QT_TRANSLATE_NOOP)\\s*\\(\\s*"
                       "(\"(?:[^\"\\\\\\n]|\\\\.)*\"\\s*,\\s*)?\""));
    static const QRegularExpression heldText(
        QStringLiteral("\\btranslate\\s*\\(\\s*\"((?:[^\"\\\\\\n]|\\\\.)*)\"\\s*,\\s*(?=[^\"\\s])"));
    static const QRegularExpression noop(
        QStringLiteral("\\bQT_TRANSLATE_NOOP\\s*\\(\\s*\"((?:[^\"\\\\\\n]|\\\\.)*)\""));
    QSet<QString> noopContexts;
    QList<QPair<QString, QString>> heldLookups; // context, place
    const QString srcDir = QDir::cleanPath(m_sourceDir + QStringLiteral("/src"));
    QDirIterator files(srcDir, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                       QDirIterator::Subdirectories);
    int scanned = 0;
    while (files.hasNext()) {
        const QString path = QDir::cleanPath(files.next());
        QFile file(path);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
        const QString code = withoutComments(QString::fromUtf8(file.readAll()));
        ++scanned;
        const QString shortPath = path.mid(m_sourceDir.size() + 1);
        for (auto it = literalCall.globalMatch(code); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const bool withContext =
                m.captured(1) == QLatin1String("translate") || m.captured(1) == QLatin1String("QT_TRANSLATE_NOOP");
            if (withContext && m.capturedRef(2).isEmpty())
                continue; // translate("Context", text held elsewhere): below
            const int line = lineAt(code, m.capturedStart(1));
            if (!read.contains(path + QLatin1Char(':') + QString::number(line)))
                problems << QStringLiteral("  %1:%2: %3(\"...\") is a lookup lupdate does not read (use tr() of a "
                                           "class with Q_OBJECT or Q_DECLARE_TR_FUNCTIONS, or translate() with "
                                           "the context)")
                                .arg(shortPath)
                                .arg(line)
                                .arg(m.captured(1));
        }
        for (auto it = heldText.globalMatch(code); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            heldLookups.append(
                {m.captured(1), shortPath + QLatin1Char(':') + QString::number(lineAt(code, m.capturedStart(0)))});
        }
        for (auto it = noop.globalMatch(code); it.hasNext();)
            noopContexts.insert(it.next().captured(1));
    }
    QVERIFY(scanned > 100);
    for (const auto &lookup : qAsConst(heldLookups)) {
        if (!noopContexts.contains(lookup.first))
            problems << QStringLiteral("  %1: translate(\"%2\", ...) looks up texts that no QT_TRANSLATE_NOOP(\"%2\", "
                                       "...) marks: lupdate files them under another context or not at all")
                            .arg(lookup.second, lookup.first);
    }
    QVERIFY2(problems.isEmpty(),
             qPrintable(listed(problems, QStringLiteral("lookups escape lupdate, so their texts are not checked"))));
}

DESKLINE_TEST_MAIN(TestTranslations)
#include "tst_translations.moc"
