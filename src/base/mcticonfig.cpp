/*
 * Defaults: UDP transport, with microphone and speaker volume both 100.
 */
#include "mcticonfig.h"

MctiConfig::MctiConfig() : sipProtocol(QStringLiteral("UDP")), micVol(100), spkVol(100) {}
