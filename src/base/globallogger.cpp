/*
 * The shared logger pointer, left null until something assigns it.
 */
#include "globallogger.h"

Logger *logger = nullptr;
