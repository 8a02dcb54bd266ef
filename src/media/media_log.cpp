/*
 * Holds the single definition of the category that the engine's sources log through.
 */
#include "media/media_log.h"

Q_LOGGING_CATEGORY(lcMedia, "telvana.media", QtInfoMsg)
