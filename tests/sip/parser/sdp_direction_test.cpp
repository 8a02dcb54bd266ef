/*
 * Checks that the audio direction can be read from SDP text and replaced in it, and which
 * direction answers a given offer.
 */
#include "sip/sdp_direction.h"
#include "sip/static_media_session.h"

#include <gtest/gtest.h>

using namespace telvana::sip;

TEST(SdpDirection, ReadsAndRewritesTheAudioDirection)
{
    const QByteArray offer = StaticMediaSession::sdpFor(MediaDirection::SendRecv);
    EXPECT_EQ(sdpAudioDirection(offer), MediaDirection::SendRecv);
    const QByteArray held = withSdpDirection(offer, MediaDirection::SendOnly);
    EXPECT_EQ(sdpAudioDirection(held), MediaDirection::SendOnly);
    // Exactly one sendonly and no sendrecv shows that the old attribute was replaced, not joined
    // by a second one.
    EXPECT_EQ(held.count("a=sendonly"), 1);
    EXPECT_FALSE(held.contains("a=sendrecv"));
    // No attribute at all means sendrecv; a session-level one applies to every stream.
    EXPECT_EQ(sdpAudioDirection("v=0\r\nm=audio 9 RTP/AVP 0\r\n"), MediaDirection::SendRecv);
    EXPECT_EQ(sdpAudioDirection("v=0\r\na=inactive\r\nm=audio 9 RTP/AVP 0\r\n"), MediaDirection::Inactive);
}

TEST(SdpDirection, AnswerDirectionFollowsTheOfferAndOurHold)
{
    // Without a local hold the answer mirrors the offer, because one side's sending is the other
    // side's receiving: sendonly is answered with recvonly, while sendrecv and inactive stay
    // unchanged.
    const struct {
        MediaDirection offered;
        bool localHold;
        MediaDirection expected;
    } cases[] = {
        { MediaDirection::SendRecv, false, MediaDirection::SendRecv },
        { MediaDirection::SendOnly, false, MediaDirection::RecvOnly },
        { MediaDirection::RecvOnly, false, MediaDirection::SendOnly },
        { MediaDirection::Inactive, false, MediaDirection::Inactive },
        { MediaDirection::SendRecv, true, MediaDirection::RecvOnly },
        { MediaDirection::SendOnly, true, MediaDirection::RecvOnly },
        { MediaDirection::RecvOnly, true, MediaDirection::Inactive },
    };
    for (const auto &c : cases)
        EXPECT_EQ(answerDirection(c.offered, c.localHold), c.expected);
}
