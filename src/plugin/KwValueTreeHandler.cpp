#include "KwValueTreeHandler.h"

KwValueTreeHandler::KwValueTreeHandler()
{
    paramProfile.makeMyParamProfiles();
}
