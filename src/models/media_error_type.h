#pragma once

namespace telvana
{

// Why a media transfer failed on this side.
enum class MediaErrorType { expiredUrl, unsupportedFileExtension, tooBigFile, unknown, canceled };

} // namespace telvana
