// Where Qt's network module finds OpenSSL's libraries. Qt is not linked with
// them: it opens them itself the first time a TLS object is used, and the
// program opens the very same file before it (tls/opensslstate.h), so that
// the process holds one copy of the library, set up once.
//
// Qt 5 on Linux tries, and keeps the first pair of which both files load:
//   1. "libcrypto.so" with "libssl.so", found by the dynamic loader's own
//      search (the development links);
//   2. each "libcrypto.*" file of the directories of searchDirectories(),
//      directory by directory and in each the highest version first
//      (newestFirst()), with the first "libssl.*" file of the same list whose
//      path ends in the same version ("so.3").
#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

namespace OpenSslFiles
{

// The directories of step 2, in order: those of `ldLibraryPath` (the value of
// LD_LIBRARY_PATH), /lib, /usr/lib and /usr/local/lib, the same three with
// lib64 and then lib32, and last the directories of `loadedLibraries` (the
// files of the libraries already loaded), each of these once.
QStringList searchDirectories(const QString &ldLibraryPath, const QStringList &loadedLibraries);

// Library file names of one directory in the order they are tried: by the
// parts after the first dot, compared one by one (two numbers by value, else
// as text), the higher first; a name that goes on where the other ends is
// the higher.
QStringList newestFirst(QStringList names);

// One crypto library file of step 2 with the TLS library files that may go
// with it, in the order they are tried.
struct Candidate {
    QString crypto;
    QStringList ssl;
    bool operator==(const Candidate &o) const { return crypto == o.crypto && ssl == o.ssl; }
};

// A directory of step 2 with the names of the files in it.
struct Directory {
    QString path;
    QStringList files;
};

// Step 2 for the given directories, in order: the crypto library files
// ("libcrypto.*"), each with the TLS library files ("libssl.*") whose path
// ends in its version.
QVector<Candidate> candidates(const QVector<Directory> &directories);

} // namespace OpenSslFiles
