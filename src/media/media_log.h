#pragma once

#include <QLoggingCategory>

// Log category of the media engine ("telvana.media"). The engine sits below
// the application log, so it writes through Qt's logging, which the
// application routes into its own log.
Q_DECLARE_LOGGING_CATEGORY(lcMedia)
