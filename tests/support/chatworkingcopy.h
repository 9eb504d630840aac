// What a client has stored of its chat: the working copy of the chat history
// that it keeps in the temporary directory while it runs, and the history
// file.
#pragma once

#include "framework/encryptedsqlitedbhandler.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUuid>
#include <QVariant>

namespace testsupport
{

// True when a chat working copy under `tempDir` holds a message with `body`:
// the running client has stored it (but not necessarily saved it).
inline bool workingCopyHolds(const QString &tempDir, const QString &body)
{
    QDirIterator it(tempDir, {QStringLiteral("chat.db-*.sqlite")}, QDir::Files, QDirIterator::Subdirectories);
    bool found = false;
    while (!found && it.hasNext()) {
        const QString path = it.next();
        const QString name = QStringLiteral("peek-") + QUuid::createUuid().toString();
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
            db.setDatabaseName(path);
            if (db.open()) {
                QSqlQuery q(db);
                q.prepare(QStringLiteral("SELECT count(*) FROM chat_table WHERE body = :body"));
                q.bindValue(QStringLiteral(":body"), body);
                found = q.exec() && q.next() && q.value(0).toInt() > 0;
                q.finish();
                db.close();
            }
        }
        QSqlDatabase::removeDatabase(name);
    }
    return found;
}

// The bodies of the messages the chat history file `scrambled` holds, in the
// order the history reads them (by time, then as stored), read without
// opening a store on it (which would write it back). The plain copy goes in
// `scratch` (the test's own, as the temporary folder may be full).
inline QStringList historyFileBodies(const QString &scrambled, const QString &scratch)
{
    QTemporaryDir dir(scratch + QStringLiteral("/inspect-XXXXXX"));
    const QString plain = dir.filePath(QStringLiteral("plain.db"));
    if (!dir.isValid() || !QFileInfo::exists(scrambled) ||
        !EncryptedSqliteDbHandler::encryptOrDecryptFile(scrambled, plain, false))
        return {};
    QStringList bodies;
    const QString name = QStringLiteral("inspect-") + QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(plain);
        if (db.open()) {
            QSqlQuery q(db);
            q.exec(QStringLiteral("SELECT body FROM chat_table ORDER BY datetime, rowid"));
            while (q.next())
                bodies << q.value(0).toString();
            q.finish();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return bodies;
}

} // namespace testsupport
