/*
 * Checks how a media stream value derives its type from the text in its media row, and how
 * copyWith builds a new value from an old one plus the parts it is given. No server or event loop
 * is involved: each test fills a value in memory and reads it back.
 */
#include "data_providers/media_stream_value.h"

#include <gtest/gtest.h>

using namespace telvana;

namespace
{

MediaStreamValue valueOfType(const QString &type)
{
    MediaStreamValue value;
    value.files.media.mediaId = QStringLiteral("m-1");
    value.files.media.type = type;
    return value;
}

TEST(MediaStreamValue, TypeComesFromTheMediaRow)
{
    // The match is exact and case-sensitive, so "image" gives image while "Image" falls back to
    // file, just as "pdf" does.
    const std::pair<QString, MediaType> cases[] = {
        { "image", MediaType::image }, { "video", MediaType::video }, { "audio", MediaType::audio },
        { "text", MediaType::text }, { "pdf", MediaType::file }, { "Image", MediaType::file },
        { "", MediaType::file }, // no type read: logged, taken for a file
    };
    for (const auto &[text, type] : cases)
        EXPECT_EQ(valueOfType(text).type(), type) << text.toStdString();
}

TEST(MediaStreamValue, CopyWithReplacesGivenPartsKeepsTheRestAndTheFiles)
{
    MediaStreamValue running = valueOfType(QStringLiteral("image"));
    running.taskStatus = TransferStatus::running;
    running.progress = 0.25;

    // The arguments are positional: error type, progress, status. std::nullopt holds the place of
    // a part to keep, so only the progress moves here, from 0.25 to 0.5.
    const MediaStreamValue further = running.copyWith(std::nullopt, 0.5);
    EXPECT_EQ(further.progress, 0.5);
    EXPECT_EQ(further.taskStatus, TransferStatus::running);
    EXPECT_FALSE(further.errorType);
    EXPECT_EQ(further.files, running.files);

    const MediaStreamValue failed = further.copyWith(MediaErrorType::tooBigFile, std::nullopt, TransferStatus::failed);
    EXPECT_EQ(failed.errorType, MediaErrorType::tooBigFile);
    EXPECT_EQ(failed.taskStatus, TransferStatus::failed);
    EXPECT_EQ(failed.progress, 0.5); // left out: kept

    const MediaStreamValue same = failed.copyWith();
    EXPECT_EQ(same.errorType, MediaErrorType::tooBigFile); // nothing is cleared
    EXPECT_EQ(same.taskStatus, TransferStatus::failed);
    EXPECT_EQ(same.progress, 0.5);
}

} // namespace
