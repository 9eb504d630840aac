/*
 * Orders OpenSSL library files from directory listings the caller supplies: searchDirectories
 * gives the directory order, filesOf picks each directory's matching names and sorts them with
 * newestFirst, and candidates pairs each crypto file with the TLS files of its version.
 */
#include "opensslfiles.h"

#include <QFileInfo>

#include <algorithm>

namespace OpenSslFiles
{

namespace
{

// -1, 0 or 1 as `a` is lower than, the same as or higher than `b`.
int comparePart(const QStringRef &a, const QStringRef &b)
{
    bool aNumber = false;
    bool bNumber = false;
    // A part counts as a number only when both parse: "10" against "9" gives 1, while "so" against
    // "3" falls to a case-sensitive text comparison.
    const int x = a.toInt(&aNumber);
    const int y = b.toInt(&bNumber);
    if (aNumber && bNumber)
        return x < y ? -1 : (x > y ? 1 : 0);
    const int text = a.compare(b);
    return text < 0 ? -1 : (text > 0 ? 1 : 0);
}

bool higher(const QString &a, const QString &b)
{
    const QVector<QStringRef> x = a.splitRef(QLatin1Char('.'));
    const QVector<QStringRef> y = b.splitRef(QLatin1Char('.'));
    // Starts at index 1, skipping the name before the first dot. Example: libcrypto.so.3 against
    // libcrypto.so.1.1 compares "so" as equal, then 3 above 1, so the first is higher.
    for (int i = 1; i < x.size() && i < y.size(); ++i) {
        const int c = comparePart(x.at(i), y.at(i));
        if (c != 0)
            return c > 0;
    }
    // When all shared parts are equal, the longer name is higher: libssl.so.1.1 comes before
    // libssl.so.1. Equal names give false both ways.
    return x.size() > y.size();
}

// The files of every directory whose name starts with `prefix` and a dot,
// each directory's highest version first.
QStringList filesOf(const QVector<Directory> &directories, const QString &prefix)
{
    QStringList found;
    for (const Directory &d : directories) {
        QStringList names;
        for (const QString &f : d.files) {
            // A dot must follow the prefix, so libcrypto.so.3 matches and libcrypto3.so does not.
            if (f.startsWith(prefix, Qt::CaseInsensitive) && f.size() > prefix.size() &&
                f.at(prefix.size()) == QLatin1Char('.'))
                names << f;
        }
        for (const QString &name : newestFirst(names))
            found << d.path + QLatin1Char('/') + name;
    }
    return found;
}

} // namespace

QStringList searchDirectories(const QString &ldLibraryPath, const QStringList &loadedLibraries)
{
    QStringList dirs = ldLibraryPath.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const char *fixed : {"/lib", "/usr/lib", "/usr/local/lib", "/lib64", "/usr/lib64", "/usr/local/lib64",
                              "/lib32", "/usr/lib32", "/usr/local/lib32"})
        dirs << QLatin1String(fixed);
    QStringList loadedDirs;
    for (const QString &library : loadedLibraries) {
        if (library.isEmpty())
            continue;
        const QString dir = QFileInfo(library).absolutePath();
        if (!dir.isEmpty() && !loadedDirs.contains(dir))
            loadedDirs << dir;
    }
    return dirs + loadedDirs;
}

QStringList newestFirst(QStringList names)
{
    std::stable_sort(names.begin(), names.end(), higher);
    return names;
}

QVector<Candidate> candidates(const QVector<Directory> &directories)
{
    const QStringList ssl = filesOf(directories, QStringLiteral("libssl"));
    QVector<Candidate> found;
    for (const QString &crypto : filesOf(directories, QStringLiteral("libcrypto"))) {
        // completeSuffix is everything after the file name's first dot: /usr/lib/libcrypto.so.3
        // gives "so.3".
        const QString version = QFileInfo(crypto).completeSuffix();
        Candidate c{crypto, {}};
        for (const QString &s : ssl) {
            if (s.endsWith(version))
                c.ssl << s;
        }
        // A crypto file with no matching TLS file is still listed, with an empty ssl list.
        found << c;
    }
    return found;
}

} // namespace OpenSslFiles
