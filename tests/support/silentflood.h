// A local program that floods a TCP server on the loopback interface with
// connections that send nothing: each one the server closes is opened again
// at once, on a thread of its own, until stopped.
#pragma once

#include "rawflood.h"

class SilentFlood : public RawFlood
{
public:
    SilentFlood(quint16 port, int connections) : RawFlood(port, connections, QByteArray()) {}
};
