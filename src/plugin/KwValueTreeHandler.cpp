/*
 * Defines the default constructor out of line.
 */
#include "KwValueTreeHandler.h"

KwValueTreeHandler::KwValueTreeHandler() = default;
