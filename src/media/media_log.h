#pragma once

#include <QLoggingCategory>

// Log category of the media engine ("telvana.media", info and above by
// default). The engine sits below the application log and writes through
// Qt's logging.
Q_DECLARE_LOGGING_CATEGORY(lcMedia)
