// The port the local API server listens on. It is the fixed port of the
// settings, unless the environment of a test or benchmark names another in
// QDTEST_API_SERVER_PORT (0: a free port that the system picks, read back
// from the server), so that the clients they start never meet the user's own
// client, which holds the fixed port, nor each other. A value that is not a
// port leaves the fixed one.
#pragma once

#include <QtGlobal>

constexpr char ApiServerPortVariable[] = "QDTEST_API_SERVER_PORT";

quint16 localApiServerPort(quint16 fixedPort);
