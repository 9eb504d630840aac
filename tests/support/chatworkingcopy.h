// What a running client has stored of its chat: the working copy of the
// chat history that it keeps in the temporary directory while it runs.
#pragma once

#include <QDirIterator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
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

} // namespace testsupport
