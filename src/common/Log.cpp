#include "common/Log.h"

Q_LOGGING_CATEGORY(lcVovu, "vovu", QtInfoMsg)
