/*
 * Reads the port from the environment; an empty, non-numeric or above-65535 value gives the fixed
 * port.
 */
#include "apiserverport.h"

#include <QByteArray>

quint16 localApiServerPort(quint16 fixedPort)
{
    const QByteArray value = qgetenv(ApiServerPortVariable).trimmed();
    if (value.isEmpty())
        return fixedPort;
    bool ok = false;
    const uint port = value.toUInt(&ok);
    return ok && port <= 0xFFFF ? quint16(port) : fixedPort;
}
